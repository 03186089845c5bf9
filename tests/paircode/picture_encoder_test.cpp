/*
 * Checks the encoder's exact output for small pictures of palette indices, and its refusals.
 * Encode first derives the pair dictionary from the picture, then runs EncodeOnly; tests that need
 * a particular dictionary write entries into the shared tables and call EncodeOnly or
 * EncodePicture directly. The expected vectors show the whole stream: two bytes of k, flag bytes,
 * zero padding up to a multiple of 4, then the codes. A refused picture is recognised by a
 * returned length of 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "paircode/pair_dictionary.h"
#include "paircode/picture_encoder.h"

using namespace pcp;

namespace {

// GoogleTest creates a new fixture object for each test, so dictionary entries written by one test
// do not reach the next; calls within one test share the tables.
class PictureEncoderTest : public testing::Test {
protected:
    // Builds the dictionary from the picture itself and encodes it.
    std::vector<int> Encode(const std::vector<std::uint16_t>& picture, std::uint32_t width) {
        const std::uint32_t height = static_cast<std::uint32_t>(picture.size()) / width;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(BuildPairDictionary(tables, picture.data(), width, height));
        return EncodeOnly(picture, width);
    }

    std::vector<int> EncodeOnly(const std::vector<std::uint16_t>& picture, std::uint32_t width) const {
        const std::uint32_t height = static_cast<std::uint32_t>(picture.size()) / width;
        // The 0xEE filler would show up in the comparison if the encoder left a padding byte or an
        // empty flag byte unwritten.
        std::vector<std::uint8_t> output(EncoderOutputSize(picture.size()), 0xEE);
        const std::uint32_t length = EncodePicture(tables, picture.data(), output.data(), output.size(), width, height);
        return std::vector<int>(output.begin(), output.begin() + length);
    }

    PairCodingTables tables;
};

TEST_F(PictureEncoderTest, WorkedExample) {
    const std::vector<int> stream = Encode({5, 5, 5, 3, 12, 9, 12, 9, 5, 5, 7, 7}, 6);
    EXPECT_EQ(stream, (std::vector<int>{0x04, 0x00, 0x02, 0x00, 0xC5, 0x00, 0x81, 0x09, 0x80, 0x45, 0x47}));
}

TEST_F(PictureEncoderTest, WithoutReferencesTheCodesStartAtElement4) {
    EXPECT_EQ(Encode({1, 1, 2, 2}, 4), (std::vector<int>{4, 0, 0, 0, 0x41, 0x42}));
}

TEST_F(PictureEncoderTest, FlagBitsAreGatheredEightToAByteOverTheWholePicture) {
    // One pair per row; odd rows hold it in reversed order.
    std::vector<std::uint16_t> picture;
    for (int row = 0; row < 9; ++row) {
        // Rows 0, 2, 4 and 6 hold 1 2. Row 8 is made reversed as well, so that the ninth flag bit
        // is a 1 and the second flag byte cannot be mistaken for padding.
        if (row % 2 == 0 && row != 8) {
            picture.insert(picture.end(), {1, 2});
        } else {
            picture.insert(picture.end(), {2, 1});
        }
    }
    // Bits 1, 3, 5 and 7 give 0xAA and reference 8 gives 0x01. Two bytes of k and two flag bytes
    // already end at 4, so no padding follows.
    std::vector<int> expected = {4, 0, 0xAA, 0x01};
    expected.insert(expected.end(), 9, 0x80);
    EXPECT_EQ(Encode(picture, 2), expected);

    // Eight references: one flag byte, one alignment element.
    picture.resize(16);
    expected = {4, 0, 0xAA, 0};
    expected.insert(expected.end(), 8, 0x80);
    EXPECT_EQ(Encode(picture, 2), expected);
}

TEST_F(PictureEncoderTest, LongRuns) {
    struct Case {
        std::uint32_t length;
        std::vector<int> codes;
    };
    // The length byte holds 0 to 255 for runs of 3 to 258. At 259 the one pixel left over becomes
    // a single; at 262 the four left over form another long run, with byte 4 - 3 = 1.
    for (const Case& c : {Case{3, {0xC7, 0}}, Case{258, {0xC7, 255}}, Case{259, {0xC7, 255, 0x07}},
                          Case{262, {0xC7, 255, 0xC7, 1}}}) {
        std::vector<int> expected = {4, 0, 0, 0};
        expected.insert(expected.end(), c.codes.begin(), c.codes.end());
        EXPECT_EQ(Encode(std::vector<std::uint16_t>(c.length, 7), c.length), expected) << c.length;
    }
}

// In the second picture 2 and 3 are neighbours in memory but lie in different rows, so the known
// pair {2, 3} must not be used there.
TEST_F(PictureEncoderTest, AnUnknownPairGivesASingleAndRescansItsSecondPixel) {
    tables.PairDictionary[0] = PairEntry{2, 3};
    // (1, 2) is unknown: 1 is a single, then 2 opens the known pair (2, 3).
    EXPECT_EQ(EncodeOnly({1, 2, 3}, 3), (std::vector<int>{4, 0, 0, 0, 0x01, 0x80}));
    // Runs and pairs stop at the row end; the last single of a row stays single.
    EXPECT_EQ(EncodeOnly({1, 2, 3, 3}, 2), (std::vector<int>{4, 0, 0, 0, 0x01, 0x02, 0x43}));
}

TEST_F(PictureEncoderTest, RefusesWhatItCannotEncode) {
    std::vector<std::uint8_t> output(EncoderOutputSize(8));
    // Single codes have six bits for the index, so 63 is the largest and 64 must be refused.
    const std::vector<std::uint16_t> large = {1, 2, 64, 3};
    EXPECT_EQ(EncodePicture(tables, large.data(), output.data(), output.size(), 4, 1), 0u);

    const std::vector<std::uint16_t> fine = {1, 2, 3, 3};
    // The capacity limit is exact: one element less than EncoderOutputSize is refused, while the
    // size itself is accepted on the next line.
    EXPECT_EQ(EncodePicture(tables, fine.data(), output.data(), EncoderOutputSize(4) - 1, 4, 1), 0u);
    EXPECT_NE(EncodePicture(tables, fine.data(), output.data(), EncoderOutputSize(4), 4, 1), 0u);
    // The buffers are far smaller than the sizes claimed here, so the refusal has to come before
    // any pixel is read or output written.
    EXPECT_EQ(EncodePicture(tables, fine.data(), output.data(), UINT32_MAX, kMaxEncodablePixels + 1, 1), 0u);

    // A dictionary holding one pair twice would break the flag bits.
    tables.PairDictionary[0] = PairEntry{1, 2};
    // The same two indices in the other order count as the same pair: pixels 1 2 could be entry 0
    // in order or entry 5 reversed.
    tables.PairDictionary[5] = PairEntry{2, 1};
    EXPECT_EQ(EncodePicture(tables, fine.data(), output.data(), output.size(), 4, 1), 0u);
}

TEST_F(PictureEncoderTest, AlternatingPixelsUseTheWholeFlagArea) {
    // The densest picture: 50,000 alternating pixels of one pair.
    std::vector<std::uint16_t> picture(50000);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<std::uint16_t>(i % 2);
    }
    const std::vector<int> stream = Encode(picture, 500);
    const std::uint32_t references = 25000;
    const std::uint32_t flagBytes = (references + 7) / 8;
    // 25,000 references need 3125 flag bytes; 2 + 3125 = 3127 rounds up to k = 3128. The width of
    // 500 is even, so every row starts with 0 and splits into whole pairs.
    const std::uint32_t k = (2 + flagBytes + 3) / 4 * 4;
    ASSERT_EQ(stream.size(), k + references);
    EXPECT_EQ(stream[0] | stream[1] << 8, static_cast<int>(k));
    for (std::uint32_t i = 0; i < flagBytes; ++i) {
        ASSERT_EQ(stream[2 + i], 0);  // 0 then 1: always in table order
    }
}

}  // namespace
