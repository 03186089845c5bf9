#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace viewer_testing {

// Lays out a pair-coded picture file from its parts, so that each test can
// bend one of them.
struct PictureFileBuilder {
    std::array<std::uint16_t, 64> palette{};
    std::array<std::array<std::uint16_t, 2>, 64> pairs{};
    std::vector<std::uint8_t> flags;
    // Offset of the codes from the stream header; 0 picks the smallest
    // multiple of 4 that holds the header and the flag bytes.
    std::uint32_t k = 0;
    std::uint8_t alignmentFill = 0;
    std::vector<std::uint8_t> codes;

    std::vector<std::uint8_t> Build() const;
};

// Codes for `rows` rows of 100 pixels of palette entry `value`, each one
// long run.
std::vector<std::uint8_t> OneColorRows(std::uint8_t value, std::uint32_t rows);

// An Rgb555 word from 5-bit channels.
constexpr std::uint16_t Word555(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
}

}  // namespace viewer_testing
