#include "driver/bmp_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/in_process_conversion.h"
#include "util/little_endian.h"

using namespace pcp;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Le32(const Bytes& bytes, std::size_t at) { return ReadLe32(bytes.data() + at); }

std::uint32_t Le16(const Bytes& bytes, std::size_t at) { return ReadLe16(bytes.data() + at); }

TEST(BmpWriter, WritesBottomUpPaddedRowsInBlueGreenRed) {
    const Bytes rgb = {1, 2, 3,    4, 5, 6,    7, 8, 9,      // top row
                       10, 11, 12, 13, 14, 15, 16, 17, 18};  // bottom row
    const Bytes bmp = FormatBmp(rgb.data(), 3, 2);

    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), 78u);   // file size
    EXPECT_EQ(Le32(bmp, 6), 0u);    // reserved
    EXPECT_EQ(Le32(bmp, 10), 54u);  // pixel data offset
    EXPECT_EQ(Le32(bmp, 14), 40u);  // information header size
    EXPECT_EQ(Le32(bmp, 18), 3u);
    EXPECT_EQ(Le32(bmp, 22), 2u);   // positive: bottom row first
    EXPECT_EQ(Le16(bmp, 26), 1u);   // planes
    EXPECT_EQ(Le16(bmp, 28), 24u);  // bits per pixel
    EXPECT_EQ(Le32(bmp, 30), 0u);   // no compression
    EXPECT_EQ(Le32(bmp, 34), 24u);  // pixel bytes
    for (std::size_t at = 38; at < 54; ++at) {
        EXPECT_EQ(bmp[at], 0u) << "resolution or colour count byte " << at;
    }
    const Bytes pixels(bmp.begin() + 54, bmp.end());
    const Bytes expected = {12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,   // bottom row, then padding
                            3, 2, 1,    6, 5, 4,    9, 8, 7,    0, 0, 0};  // top row
    EXPECT_EQ(pixels, expected);
}

// Every padding (widths 1 to 4 and a hundred) and a one-row picture: what the
// reader takes back is the picture written.
TEST(BmpWriter, TheReaderTakesBackWhatWasWritten) {
    std::mt19937 random(3);
    for (auto [width, height] : {std::pair{1u, 1u}, {2u, 3u}, {3u, 2u}, {4u, 5u}, {5u, 1u}, {100u, 50u}}) {
        Bytes rgb(3 * width * height);
        for (std::uint8_t& byte : rgb) {
            byte = static_cast<std::uint8_t>(random());
        }
        const Bytes bmp = FormatBmp(rgb.data(), width, height);
        ASSERT_EQ(bmp.size(), 54 + (3 * width + 3) / 4 * 4 * height) << width << " x " << height;
        TrueColorImage picture;
        ASSERT_TRUE(testing_support::ReadReferenceBmp(bmp, picture)) << width << " x " << height;
        ASSERT_EQ(picture.Width(), width);
        ASSERT_EQ(picture.Height(), height);
        for (std::uint32_t i = 0; i < width * height; ++i) {
            const ColorItem& p = *picture.Pixel(i);
            ASSERT_TRUE(p.r == rgb[3 * i] && p.g == rgb[3 * i + 1] && p.b == rgb[3 * i + 2])
                << width << " x " << height << ", pixel " << i;
        }
    }
}

// The file and pixel sizes are 32-bit fields, and a height of 2^31 or more
// would read as a top-down file; such pictures give no bytes, without a
// pixel read.
TEST(BmpWriter, PicturesBeyondTheFormatsFieldsGiveNoBytes) {
    const std::uint8_t pixel[3] = {1, 2, 3};
    EXPECT_TRUE(FormatBmp(pixel, 0x80000000u, 1).empty());
    EXPECT_TRUE(FormatBmp(pixel, 1, 0x80000000u).empty());
    EXPECT_TRUE(FormatBmp(pixel, 0x7FFFFFFFu, 2).empty());      // rows of 6 GiB
    EXPECT_TRUE(FormatBmp(pixel, 1, 0x40000000u).empty());      // 4 bytes a row
    EXPECT_TRUE(FormatBmp(nullptr, 1, 1).empty());
    EXPECT_EQ(FormatBmp(nullptr, 0, 7).size(), 54u);            // no pixels to read
    EXPECT_EQ(FormatBmp(pixel, 1, 1).size(), 58u);
}

}  // namespace
