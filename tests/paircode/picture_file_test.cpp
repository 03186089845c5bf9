/*
 * Follows pictures from indices or true colour to the finished file bytes, and checks the 15-bit
 * colour conversion on which they rest. The worked example runs the stages by hand: build the
 * dictionary, encode against it, then lay out palette, pairs and stream with the same tables. The
 * one-colour test runs the whole conversion in a single call and inspects the resulting file. The
 * last test covers how content is placed on the 100 x 50 picture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "driver/conversion_sequence.h"
#include "support/in_process_conversion.h"
#include "image/true_color_image.h"
#include "paircode/pair_dictionary.h"
#include "paircode/picture_encoder.h"
#include "paircode/picture_format.h"
#include "paircode/picture_writer.h"
#include "paircode/rgb555.h"

using namespace pcp;

namespace {

TEST(PictureFile, WorkedExampleGivesA395ByteFile) {
    const std::vector<std::uint16_t> picture = {5, 5, 5, 3, 12, 9, 12, 9, 5, 5, 7, 7};
    PairCodingTables tables;
    ASSERT_TRUE(BuildPairDictionary(tables, picture.data(), 6, 2));
    std::vector<std::uint8_t> codes(EncoderOutputSize(picture.size()));
    const std::uint32_t codeLength = EncodePicture(tables, picture.data(), codes.data(), codes.size(), 6, 2);
    std::uint16_t paletteWords[64];
    for (std::uint16_t i = 0; i < 64; ++i) {
        // Every index gets its own word with a nonzero high byte, so a swapped byte order or a
        // wrong index shows in the file.
        paletteWords[i] = static_cast<std::uint16_t>(0x1100 + i);
    }
    // Entry 0 breaks the pattern so that the filler in unused pair entries is easy to recognise.
    paletteWords[0] = 0x7FFF;

    std::vector<std::uint8_t> file(picture_format::kLargestFileSize);
    ASSERT_EQ(LayOutPictureFile(tables, paletteWords, codes.data(), codeLength, file.data(), file.size()), 395u);
    for (std::uint32_t i = 0; i < 64; ++i) {
        EXPECT_EQ(file[2 * i] | file[2 * i + 1] << 8, paletteWords[i]);
    }
    const std::vector<int> pairs(file.begin() + 128, file.begin() + 136);
    // The layout turns the dictionary's indices into palette words, low byte first: {9, 12}
    // becomes 0x1109 0x110C and {3, 12} becomes 0x1103 0x110C.
    EXPECT_EQ(pairs, (std::vector<int>{0x09, 0x11, 0x0C, 0x11, 0x03, 0x11, 0x0C, 0x11}));
    for (std::uint32_t offset = 136; offset < 384; offset += 2) {
        ASSERT_EQ(file[offset], 0xFF) << offset;  // palette word 0, twice per empty entry
        ASSERT_EQ(file[offset + 1], 0x7F) << offset;
    }
    const std::vector<int> stream(file.begin() + 384, file.begin() + 395);
    EXPECT_EQ(stream, (std::vector<int>{0x04, 0x00, 0x02, 0x00, 0xC5, 0x00, 0x81, 0x09, 0x80, 0x45, 0x47}));

    // A file that does not fit is not laid out at all.
    EXPECT_EQ(LayOutPictureFile(tables, paletteWords, codes.data(), codeLength, file.data(), 394), 0u);
}

TEST(Rgb555, ChannelsScaleBy31Over255WithTruncation) {
    struct Case {
        ColorItem color;
        std::uint16_t word;
    };
    // 128 * 31 / 255 is 15.56 and gives 15, so 255, 128, 0 packs to 0x7DE0. 254 gives 30, which
    // keeps near-white apart from white; 8 gives 0 and 9 is the first value to give 1.
    for (const Case& c : {Case{{255, 128, 0, 0, 0}, 0x7DE0}, Case{{255, 255, 255, 0, 0}, 0x7FFF},
                          Case{{254, 254, 254, 0, 0}, 0x7BDE}, Case{{8, 9, 0, 0, 0}, 0x0020}}) {
        EXPECT_EQ(Rgb555(c.color.r, c.color.g, c.color.b), c.word);
    }
}

TEST(Rgb555, WideningAndNarrowingAreEachOthersInverse) {
    // Every 15-bit word survives widening and narrowing; a grey that the
    // viewer shows and the converter reads again keeps its level.
    for (std::uint32_t word = 0; word < 0x8000; ++word) {
        const Rgb8 wide = WidenRgb555(static_cast<std::uint16_t>(word));
        // As narrowing truncates, widening must not fall below c * 255 / 31. Level 15 lies at
        // 123.4: 123 would narrow back to 14, while 124 returns 15.
        ASSERT_EQ(Rgb555(wide.r, wide.g, wide.b), word);
    }
    EXPECT_EQ(WidenRgb555(0x8000 | 0x7FFF), (Rgb8{255, 255, 255}));  // bit 15 carries no colour
    EXPECT_EQ(WidenRgb555(0), (Rgb8{0, 0, 0}));
    std::uint8_t grey = 131;
    for (int pass = 0; pass < 4; ++pass) {
        // The first pass may move 131 to the value of its level; the later passes must then leave
        // it alone.
        grey = WidenRgb555(Rgb555(grey, grey, grey)).r;
    }
    EXPECT_EQ(grey, WidenChannel(NarrowChannel(131)));
}

TEST(PictureFile, OneColourPictureGivesThe488ByteFile) {
    const testing_support::WholeConversion conversion =
        testing_support::ConvertWholePicture(TrueColorImage(37, 21, ColorItem{30, 60, 90, 0, 0}));
    ASSERT_EQ(conversion.picture.paletteCount, 1u);
    ASSERT_EQ(conversion.file.size(), 488u);
    const std::uint8_t* file = conversion.file.data();
    EXPECT_EQ(file[0] | file[1] << 8, Rgb555(30, 60, 90));
    for (std::uint32_t offset = 2; offset < 384; ++offset) {
        // The 63 unused palette words are 0, but from byte 128 on each unused pair repeats palette
        // word 0, so the two bytes of the picture's colour alternate.
        ASSERT_EQ(file[offset], offset < 128 ? 0 : file[offset % 2]) << offset;
    }
    EXPECT_EQ(file[384], 4);
    EXPECT_EQ(file[385], 0);
    for (std::uint32_t row = 0; row < 50; ++row) {
        // Runs end with the row, so each of the 50 rows has its own code: index 0 with length 97 +
        // 3 = 100. That gives 384 + 4 + 50 * 2 = 488 bytes.
        ASSERT_EQ(file[388 + 2 * row], 0xC0) << row;
        ASSERT_EQ(file[389 + 2 * row], 97) << row;
    }
}

TEST(PictureFile, TheConversionSequenceRefusesContentThatDoesNotFitItsPlace) {
    IndexedPicture picture;
    // The image is 99 pixels wide but its place is 100; it is refused rather than stretched.
    EXPECT_FALSE(BuildReferencePicture(TrueColorImage(99, 50, ColorItem{0, 0, 0, 0, 0}), PixelRect{0, 0, 100, 50},
                                       std::nullopt, picture));
    // Here the size matches the place, but 50 + 60 reaches past column 100.
    EXPECT_FALSE(BuildReferencePicture(TrueColorImage(60, 50, ColorItem{0, 0, 0, 0, 0}), PixelRect{50, 0, 60, 50},
                                       ColorItem{0, 0, 0, 0, 0}, picture));
    // 40 + 60 ends exactly at the right edge. Columns 0 to 39 keep the background, which takes
    // palette index 0, and the content gets index 1.
    EXPECT_TRUE(BuildReferencePicture(TrueColorImage(60, 50, ColorItem{9, 9, 9, 0, 0}), PixelRect{40, 0, 60, 50},
                                      ColorItem{0, 0, 0, 0, 0}, picture));
    EXPECT_EQ(picture.paletteCount, 2u);
    EXPECT_EQ(picture.indices[0], 0u);
    EXPECT_EQ(picture.indices[99], 1u);
}

}  // namespace
