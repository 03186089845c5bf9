#pragma once

#include <cstdint>

namespace pcpview {

struct Rgb8 {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;

    friend constexpr bool operator==(const Rgb8&, const Rgb8&) = default;
};

// A 5-bit channel c becomes c * 255 / 31, truncated: 0 stays 0 and 31 becomes
// 255, so black and white survive the widening exactly.
constexpr std::uint8_t ExpandChannel(std::uint32_t c) { return static_cast<std::uint8_t>((c & 0x1Fu) * 255u / 31u); }

// Red in bits 14-10, green in 9-5, blue in 4-0; bit 15 carries no colour.
constexpr Rgb8 ExpandRgb555(std::uint16_t word) {
    return Rgb8{ExpandChannel(word >> 10u), ExpandChannel(word >> 5u), ExpandChannel(word)};
}

}  // namespace pcpview
