/*
 * Gives tests a repeatable way to fill planar images and to compare two of them. Values depend on
 * position and seed, so a sample or palette byte that moves tends to disagree with its neighbour's
 * expected value.
 */
#include "support/planar_checks.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pcp;

namespace testing_support {

void FillPattern(PlanarImage& image, std::uint8_t seed) {
    // Arithmetic wraps at 256; with seed 10 the first samples are 10, 13, 16, and palette entry 2
    // is 12, 80, 8.
    for (std::uint32_t i = 0; i < image.DataSize(); ++i) {
        *image.Pixel(i) = static_cast<std::uint8_t>(seed + 3 * i);
    }
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint8_t* entry = image.PaletteEntry(i);
        entry[0] = static_cast<std::uint8_t>(seed + i);
        entry[1] = static_cast<std::uint8_t>(seed * 7 + 5 * i);
        entry[2] = static_cast<std::uint8_t>(seed ^ i);
    }
}

bool PaletteIsZero(const PlanarImage& image) {
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint8_t* entry = image.PaletteEntry(i);
        if (entry[0] != 0 || entry[1] != 0 || entry[2] != 0) {
            return false;
        }
    }
    return true;
}

void ExpectSameImage(const PlanarImage& actual, const PlanarImage& expected) {
    EXPECT_EQ(actual.Width(), expected.Width());
    EXPECT_EQ(actual.Height(), expected.Height());
    EXPECT_EQ(actual.Planes(), expected.Planes());
    EXPECT_EQ(actual.BitsPerPixel(), expected.BitsPerPixel());
    // Fatal, because the memcmp below reads expected.DataSize() bytes from both images.
    ASSERT_EQ(actual.DataSize(), expected.DataSize());
    EXPECT_EQ(actual.Data() == nullptr, expected.Data() == nullptr);
    if (expected.DataSize() != 0 && actual.Data() != nullptr && expected.Data() != nullptr) {
        EXPECT_EQ(std::memcmp(actual.Data(), expected.Data(), expected.DataSize()), 0) << "samples differ";
    }
    // 256 entries of three bytes, read as one run from entry 0.
    EXPECT_EQ(std::memcmp(actual.PaletteEntry(0), expected.PaletteEntry(0), 768), 0) << "palettes differ";
}

}  // namespace testing_support
