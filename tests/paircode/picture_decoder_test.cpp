/*
 * Feeds hand-built picture files to the decoder and checks pixels, statistics and acceptance. A
 * file holds 64 palette words, 64 pairs of colour words and, from byte 384, a stream: the codes'
 * offset k, the flag bits and the codes. Each test fills a PictureFileBuilder, builds the bytes
 * and decodes them, beside which it keeps the expected pixels as colour words. DecodePicture takes
 * the dimensions from its caller, while DecodePictureFile expects 100 x 50. The returned Error
 * tests true on failure, hence the EXPECT_FALSE around successful calls.
 */
#include "paircode/picture_decoder.h"

#include <gtest/gtest.h>

#include "support/picture_file_builder.h"

using namespace pcp;

namespace {

using pcp::DecodedPicture;
using pcp::Error;
using viewer_testing::PictureFileBuilder;

// Distinct colour words for palette entries, none of them 0.
std::uint16_t WordOf(std::uint32_t index) { return static_cast<std::uint16_t>(0x0421 + index * 37); }

TEST(PictureDecoder, DecodesTheSixByTwoExample) {
    // Rows 5 5 5 3 12 9 / 12 9 5 5 7 7 with the pairs {9, 12} and {3, 12}.
    PictureFileBuilder file;
    for (std::uint32_t i = 0; i < 64; ++i) {
        file.palette[i] = WordOf(i);
    }
    file.palette[5] |= 0x8000;  // carries no colour
    // Pairs store colour words rather than palette indices, so a 12 taken from a pair and a 12
    // taken from the palette must give the same word.
    file.pairs[0] = {WordOf(9), WordOf(12)};
    file.pairs[1] = {WordOf(3), WordOf(12)};
    // Flag bits follow the order of the references, lowest bit first. The first reference, 0x81,
    // shows 3 12 as stored and leaves bit 0 clear; the second, 0x80, shows {9, 12} as 12 9 and
    // sets bit 1.
    file.flags = {0x02};
    file.alignmentFill = 0xAA;  // skipped by means of k
    // Row 0 is 0xC5 0x00 (index 5, 0 + 3 pixels), 0x81 (pair 1) and the single 0x09. Row 1 is 0x80
    // (pair 0), 0x45 (two of 5) and 0x47 (two of 7).
    file.codes = {0xC5, 0x00, 0x81, 0x09, 0x80, 0x45, 0x47};
    const std::vector<std::uint8_t> bytes = file.Build();
    // 384 bytes of tables, k = 4 and 7 codes make 395.
    ASSERT_EQ(bytes.size(), 395u);
    ASSERT_EQ(bytes[384], 0x04);

    DecodedPicture picture;
    Error fault;
    ASSERT_FALSE(fault = pcp::DecodePicture(bytes.data(), bytes.size(), 6, 2, picture)) << fault.Message();

    std::vector<std::uint16_t> expected;
    for (std::uint32_t index : {5, 5, 5, 3, 12, 9, 12, 9, 5, 5, 7, 7}) {
        expected.push_back(WordOf(index));
    }
    // WordOf(5) has bit 15 clear, so equality also demands that the decoder drops the bit set in
    // palette entry 5.
    EXPECT_EQ(picture.pixels, expected);
    EXPECT_EQ(picture.width, 6u);
    EXPECT_EQ(picture.height, 2u);
    EXPECT_EQ(picture.fileSize, 395u);
    EXPECT_EQ(picture.k, 4u);
    EXPECT_EQ(picture.flagBytes, 1u);
    EXPECT_EQ(picture.counts.singles, 1u);
    EXPECT_EQ(picture.counts.runsOfTwo, 2u);
    EXPECT_EQ(picture.counts.pairReferences, 2u);
    EXPECT_EQ(picture.counts.longRuns, 1u);
    EXPECT_EQ(picture.counts.reversedReferences, 1u);
    EXPECT_EQ(picture.counts.dictionaryEntriesUsed, 2u);
    EXPECT_EQ(pcp::CountDistinctColors(picture), 5u);

    // The same stream is not a 100 x 50 picture.
    EXPECT_TRUE(fault = pcp::DecodePictureFile(bytes.data(), bytes.size(), picture));
}

TEST(PictureDecoder, FlagBitsRunOnAcrossRowsAndBytes) {
    // 17 references, spread over three rows, need 3 flag bytes and k = 8.
    // Reference r is reversed when r is a multiple of 3.
    PictureFileBuilder file;
    file.palette[1] = 0x1111;
    file.palette[2] = 0x2222;
    file.pairs[0] = {0x0AAA, 0x0BBB};
    file.pairs[7] = {0x0CCC, 0x0DDD};
    file.flags = {0, 0, 0};
    std::vector<std::uint16_t> expected;
    std::uint32_t reference = 0;
    for (std::uint32_t row = 0; row < 50; ++row) {
        // References 0 to 7 fall in row 0, 8 in row 1 and 9 to 16 in row 49; the rows between have
        // none and must not disturb the count.
        const std::uint32_t references = row == 0 ? 8 : row == 1 ? 1 : row == 49 ? 8 : 0;
        for (std::uint32_t i = 0; i < references; ++i, ++reference) {
            const std::uint32_t entry = reference % 2 == 0 ? 0 : 7;
            const bool reversed = reference % 3 == 0;
            file.codes.push_back(static_cast<std::uint8_t>(0x80 | entry));
            if (reversed) {
                // Reference 9 opens row 49 yet uses bit 1 of byte 1, because neither a new row nor
                // a new flag byte restarts the numbering.
                file.flags[reference / 8] |= static_cast<std::uint8_t>(1u << (reference % 8));
            }
            expected.push_back(file.pairs[entry][reversed ? 1 : 0]);
            expected.push_back(file.pairs[entry][reversed ? 0 : 1]);
        }
        // Fill the row: a single, a run of two, then a long run.
        const std::uint32_t rest = 100 - 2 * references;
        // The long run stores its length less 3, and the single and the run of two take 3 more
        // pixels, hence rest - 6. Without references rest is 100: the byte is 94 and the run 97
        // pixels.
        file.codes.insert(file.codes.end(), {0x01, 0x42, 0xC1, static_cast<std::uint8_t>(rest - 6)});
        expected.push_back(0x1111);
        expected.insert(expected.end(), 2, 0x2222);
        expected.insert(expected.end(), rest - 3, 0x1111);
    }
    ASSERT_EQ(reference, 17u);
    const std::vector<std::uint8_t> bytes = file.Build();
    // 2 bytes of k and 3 flag bytes end at 5, rounded up to the next multiple of 4.
    ASSERT_EQ(bytes[384], 8);

    DecodedPicture picture;
    Error fault;
    ASSERT_FALSE(fault = pcp::DecodePictureFile(bytes.data(), bytes.size(), picture))
        << fault.Offset() << ": " << fault.Message();
    EXPECT_EQ(picture.pixels, expected);
    EXPECT_EQ(picture.flagBytes, 3u);
    EXPECT_EQ(picture.counts.pairReferences, 17u);
    EXPECT_EQ(picture.counts.reversedReferences, 6u);
    EXPECT_EQ(picture.counts.dictionaryEntriesUsed, 2u);
    EXPECT_EQ(picture.counts.singles, 50u);
    EXPECT_EQ(picture.counts.runsOfTwo, 50u);
    EXPECT_EQ(picture.counts.longRuns, 50u);
}

TEST(PictureDecoder, AcceptsTheLongestRunsAndTheLargestFile) {
    // A row of 100 single pixels is the longest stream a row can have; with
    // every row made of 50 references the flag area is at its largest.
    PictureFileBuilder singles;
    for (std::uint32_t i = 0; i < 5000; ++i) {
        // Values below 64 leave the top two bits clear, which makes each code a single.
        singles.codes.push_back(static_cast<std::uint8_t>(i % 64));
    }
    PictureFileBuilder references;
    // 312 full bytes cover 2496 references, so the last 4 need byte 313.
    references.flags.assign(313, 0);
    references.flags.back() = 0x0F;  // 2500 references: 4 bits in the last byte
    references.codes.assign(2500, 0x80);

    DecodedPicture picture;
    Error fault;
    const std::vector<std::uint8_t> singleBytes = singles.Build();
    EXPECT_FALSE(fault = pcp::DecodePictureFile(singleBytes.data(), singleBytes.size(), picture))
        << fault.Message();
    const std::vector<std::uint8_t> referenceBytes = references.Build();
    // 2 + 313 = 315 rounds up to 316, which no longer fits in one byte, so the high byte of k is
    // tested too.
    ASSERT_EQ(referenceBytes[384] | referenceBytes[385] << 8, 316);
    EXPECT_FALSE(fault = pcp::DecodePictureFile(referenceBytes.data(), referenceBytes.size(), picture))
        << fault.Message();
    EXPECT_EQ(picture.counts.reversedReferences, 4u);
    EXPECT_LE(singleBytes.size(), picture_format::kLargestFileSize);
}

}  // namespace
