#include <gtest/gtest.h>

#include <vector>

#include "driver/conversion_sequence.h"
#include "image/true_color_image.h"
#include "paircode/pair_dictionary.h"
#include "paircode/pair_tables.h"
#include "paircode/picture_encoder.h"
#include "planar/planar_image.h"
#include "quantize/color_histogram.h"
#include "quantize/nearest_color_finder.h"

namespace {

class PictureFileTest : public testing::Test {
protected:
    void SetUp() override { ResetPairTables(); }
    static ConversionBuffers buffers;  // 100 KiB: kept off the stack
    std::vector<std::uint8_t> file = std::vector<std::uint8_t>(kMaxPictureFileSize);
};
ConversionBuffers PictureFileTest::buffers;

TEST_F(PictureFileTest, WorkedExampleGivesA395ByteFile) {
    const std::vector<std::uint16_t> picture = {5, 5, 5, 3, 12, 9, 12, 9, 5, 5, 7, 7};
    ASSERT_TRUE(BuildPairDictionary(picture.data(), 6, 2));
    buffers.codeLength = EncodePicture(picture.data(), buffers.codes, kCodeBufferSize, 6, 2);
    for (std::uint16_t i = 0; i < 64; ++i) {
        buffers.paletteWords[i] = static_cast<std::uint16_t>(0x1100 + i);
    }
    buffers.paletteWords[0] = 0x7FFF;

    ASSERT_EQ(FormatPictureFile(buffers, file.data()), 395u);
    for (std::uint32_t i = 0; i < 64; ++i) {
        EXPECT_EQ(file[2 * i] | file[2 * i + 1] << 8, buffers.paletteWords[i]);
    }
    const std::vector<int> pairs(file.begin() + 128, file.begin() + 136);
    EXPECT_EQ(pairs, (std::vector<int>{0x09, 0x11, 0x0C, 0x11, 0x03, 0x11, 0x0C, 0x11}));
    for (std::uint32_t offset = 136; offset < 384; offset += 2) {
        ASSERT_EQ(file[offset], 0xFF) << offset;  // palette word 0, twice per empty entry
        ASSERT_EQ(file[offset + 1], 0x7F) << offset;
    }
    const std::vector<int> stream(file.begin() + 384, file.begin() + 395);
    EXPECT_EQ(stream, (std::vector<int>{0x04, 0x00, 0x02, 0x00, 0xC5, 0x00, 0x81, 0x09, 0x80, 0x45, 0x47}));
}

TEST(Rgb555, ChannelsScaleBy31Over255WithTruncation) {
    struct Case {
        ColorItem color;
        std::uint16_t word;
    };
    for (const Case& c : {Case{{255, 128, 0, 0, 0}, 0x7DE0}, Case{{255, 255, 255, 0, 0}, 0x7FFF},
                          Case{{254, 254, 254, 0, 0}, 0x7BDE}, Case{{8, 9, 0, 0, 0}, 0x0020}}) {
        EXPECT_EQ(Rgb555(c.color.r, c.color.g, c.color.b), c.word);
    }
}

TEST_F(PictureFileTest, OneColourPictureGivesThe488ByteFile) {
    TrueColorImage picture(37, 21, ColorItem{30, 60, 90, 0, 0});
    ColorHistogram histogram;
    NearestColorFinder finder;
    PlanarImage indexPicture;
    ConvertPicture(picture, histogram, finder, indexPicture, buffers);

    ASSERT_EQ(buffers.paletteCount, 1u);
    ASSERT_EQ(FormatPictureFile(buffers, file.data()), 488u);
    EXPECT_EQ(file[0] | file[1] << 8, Rgb555(30, 60, 90));
    for (std::uint32_t offset = 2; offset < 384; ++offset) {
        ASSERT_EQ(file[offset], offset < 128 ? 0 : file[offset % 2]) << offset;
    }
    EXPECT_EQ(file[384], 4);
    EXPECT_EQ(file[385], 0);
    for (std::uint32_t row = 0; row < 50; ++row) {
        ASSERT_EQ(file[388 + 2 * row], 0xC0) << row;
        ASSERT_EQ(file[389 + 2 * row], 97) << row;
    }
}

}  // namespace
