#pragma once

// The file's 15-bit colour word: red in bits 14-10, green in 9-5, blue in
// 4-0, bit 15 clear. Narrowing (the converter) and widening (the viewer)
// live together so that they stay each other's inverse.

#include <cstddef>
#include <cstdint>

namespace pcp {

// c * 31 / 255, truncated: 255 gives 31, 8 gives 0, 9 gives 1.
constexpr std::uint32_t NarrowChannel(std::uint8_t c) { return c * 31u / 255u; }

// c * 255 / 31 rounded up, so that narrowing gives c back for every level
// (with truncation 30 of the 32 levels would darken by one on each pass).
// 0 stays 0 and 31 becomes 255.
constexpr std::uint8_t WidenChannel(std::uint32_t c) {
    return static_cast<std::uint8_t>(((c & 0x1Fu) * 255u + 30u) / 31u);
}

constexpr std::uint16_t Rgb555(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>(NarrowChannel(r) * 1024u + NarrowChannel(g) * 32u + NarrowChannel(b));
}

struct Rgb8 {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;

    friend constexpr bool operator==(const Rgb8&, const Rgb8&) = default;
};

// Bit 15 carries no colour and is ignored.
constexpr Rgb8 WidenRgb555(std::uint16_t word) {
    return Rgb8{WidenChannel(word >> 10u), WidenChannel(word >> 5u), WidenChannel(word)};
}

// `count` words as 3 bytes each (red, green, blue) at `rgb`.
inline void WidenRgb555Words(const std::uint16_t* words, std::size_t count, std::uint8_t* rgb) {
    for (std::size_t i = 0; i < count; ++i, rgb += 3) {
        const Rgb8 color = WidenRgb555(words[i]);
        rgb[0] = color.r;
        rgb[1] = color.g;
        rgb[2] = color.b;
    }
}

namespace rgb555_detail {
constexpr bool NarrowingUndoesWidening() {
    for (std::uint32_t c = 0; c < 32; ++c) {
        if (NarrowChannel(WidenChannel(c)) != c) {
            return false;
        }
    }
    return true;
}
}  // namespace rgb555_detail

static_assert(rgb555_detail::NarrowingUndoesWidening());
static_assert(WidenChannel(0) == 0 && WidenChannel(31) == 255 && WidenChannel(16) == 132);

}  // namespace pcp
