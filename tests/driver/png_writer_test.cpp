// The viewer's PNG files, read back by the PNG decoder that pcpconvert uses.
#include "driver/png_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/collecting_sink.h"
#include "support/ppm_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture of odd size whose colours come in any order, a few of them
// repeated far apart, so that palette indices and row filters both show.
TEST(PngWriter, ADecoderReadsBackEveryPixel) {
    std::mt19937 random(5);
    const std::uint32_t width = 37;
    const std::uint32_t height = 5;
    const Bytes colours = {0, 0, 0, 255, 255, 255, 12, 200, 7, 90, 91, 92};
    Bytes rgb;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        const std::size_t c = random() % (colours.size() / 3);
        rgb.insert(rgb.end(), colours.begin() + 3 * c, colours.begin() + 3 * c + 3);
    }
    const Bytes png = pcp::FormatPng(rgb.data(), width, height);
    ASSERT_FALSE(png.empty());
    const testing_support::TempDir dir;
    const std::string path = dir.Path("picture.png");
    testing_support::WriteFile(path, png);
    testing_support::PpmImage decoded;
    const pcp::Error error = testing_support::DecodeFileForTest(path, {}, decoded);
    ASSERT_FALSE(error) << error.Message();
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    EXPECT_EQ(decoded.rgb, rgb);
}

TEST(PngWriter, PicturesItCannotHoldGiveNoBytes) {
    Bytes many;
    for (std::uint32_t i = 0; i < 257; ++i) {
        many.insert(many.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0});
    }
    EXPECT_TRUE(pcp::FormatPng(many.data(), 257, 1).empty()) << "257 colours";
    EXPECT_FALSE(pcp::FormatPng(many.data(), 256, 1).empty()) << "256 colours";
    EXPECT_TRUE(pcp::FormatPng(nullptr, 2, 2).empty());
    EXPECT_TRUE(pcp::FormatPng(many.data(), 0, 1).empty());
}

}  // namespace
