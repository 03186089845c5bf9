/*
 * Checks the viewer's BMP output at two levels. The first tests call pcpview::FormatBmp on
 * pictures held in memory and compare header fields, row order, padding and widened channels byte
 * by byte. Where the viewer program is built, a further test runs it on a hand-built picture file,
 * reads the BMP back with ReadBmp, and converts that BMP again. Its steps share one temporary
 * directory and feed each other: in.pcp gives out.bmp, which gives again.pcp, so their order
 * matters.
 */
#include "pcpview/bmp_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "driver/bmp_reader.h"
#include "paircode/picture_decoder.h"
#include "support/bmp_builder.h"
#include "util/little_endian.h"
#include "support/picture_file_builder.h"
#include "support/program_run.h"

using namespace pcp;

namespace {

using viewer_testing::Word555;

// Reads without a bounds check, so a test must assert the size of the vector before it looks at
// fixed offsets.
std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) { return ReadLe32(bytes.data() + at); }

std::uint32_t Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) { return ReadLe16(bytes.data() + at); }

TEST(BmpWriter, WritesBottomUpPaddedRowsWithWidenedChannels) {
    pcp::DecodedPicture picture;
    picture.width = 3;
    picture.height = 2;
    // Pixels run from the top row down, three to a row, so the second line here is row 1 and comes
    // first in the file.
    picture.pixels = {Word555(31, 0, 1), Word555(30, 16, 2), Word555(0, 31, 15),
                      Word555(1, 2, 3), Word555(4, 5, 6), Word555(7, 8, 9)};
    const std::vector<std::uint8_t> bmp = pcpview::FormatBmp(picture);

    // Three pixels take 9 bytes and are padded to 12, a multiple of four, so the file is 54 + 24 =
    // 78 bytes.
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
    // c * 255 / 31 rounded up: 1 -> 9, 2 -> 17, 15 -> 124, 16 -> 132, 30 -> 247.
    const std::vector<std::uint8_t> pixels(bmp.begin() + 54, bmp.end());
    // Pixel (1, 2, 3) opens row 1: blue 3 gives 24.7 and so 25, green 2 gives 17, red 1 gives 9.
    const std::vector<std::uint8_t> expected = {
        25, 17, 9,   50, 42, 33,   75, 66, 58,   0, 0, 0,     // row 1, blue green red, padding
        9, 0, 255,   17, 132, 247, 124, 255, 0,  0, 0, 0};    // row 0
    EXPECT_EQ(pixels, expected);
}

TEST(BmpWriter, RowsOfAHundredPixelsNeedNoPadding) {
    pcp::DecodedPicture picture;
    picture.width = 100;
    picture.height = 50;
    picture.pixels.assign(5000, Word555(31, 31, 31));
    const std::vector<std::uint8_t> bmp = pcpview::FormatBmp(picture);
    // 100 pixels take 300 bytes, already a multiple of four, so 50 rows make exactly 15000.
    ASSERT_EQ(bmp.size(), 54u + 15000);
    EXPECT_EQ(Le32(bmp, 34), 15000u);
    EXPECT_EQ(std::count(bmp.begin() + 54, bmp.end(), 255), 15000);

    // 4999 pixels cannot fill 100 x 50; the mismatch must give an empty result rather than a
    // partial file.
    picture.pixels.pop_back();  // no longer 100 x 50
    EXPECT_TRUE(pcpview::FormatBmp(picture).empty());
}

#ifdef PCP_PCPVIEW
TEST(BmpWriter, ViewerOutputReadsBackThroughTheConverter) {
    // Row y holds palette entry y % 64 ... as long runs, and its last pixel a
    // single of entry (y + 1) % 64, so every row differs from its neighbours.
    viewer_testing::PictureFileBuilder file;
    for (std::uint32_t i = 0; i < 64; ++i) {
        // Entries i and i + 32 get the same colour, since 7 * 32 is a multiple of 32. Neighbouring
        // entries still differ, which is what the rows rely on.
        file.palette[i] = Word555(i % 32, (i * 7) % 32, 31 - i % 32);
    }
    for (std::uint32_t y = 0; y < 50; ++y) {
        // The count byte 96 stands for a run of 99 pixels, and the single after it completes the
        // row of 100. The entry y stays below 50 and so fits the low six bits under 0xC0.
        file.codes.insert(file.codes.end(),
                          {static_cast<std::uint8_t>(0xC0 | y), 96, static_cast<std::uint8_t>((y + 1) % 64)});
    }
    testing_support::TempDir dir;
    testing_support::WriteFile(dir.Path("in.pcp"), file.Build());
    testing_support::WriteFile(dir.Path("out.bmp"), {'o', 'l', 'd'});  // replaced as a whole

    const auto run = testing_support::RunCommand(
        testing_support::ShellQuote(PCP_PCPVIEW) + " " + testing_support::ShellQuote(dir.Path("in.pcp")) + " " +
        testing_support::ShellQuote(dir.Path("out.bmp")) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    // Just in.pcp and out.bmp may remain, so a leftover temporary file would fail here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), std::filesystem::directory_iterator()),
              2);

    std::FILE* bmp = std::fopen(dir.Path("out.bmp").c_str(), "rb");
    ASSERT_NE(bmp, nullptr);
    TrueColorImage picture;
    const bool read = ReadBmp(bmp, picture).Succeeded();
    // Closed before the assertion, because a failing ASSERT returns from the test at once.
    std::fclose(bmp);
    ASSERT_TRUE(read);
    ASSERT_EQ(picture.Width(), 100u);
    ASSERT_EQ(picture.Height(), 50u);
    for (std::uint32_t y = 0; y < 50; ++y) {
        for (std::uint32_t x = 0; x < 100; ++x) {
            // For x = 99, y = 49 the entry is 50, giving r 18, g 30, b 13, which widen to 149, 247
            // and 107.
            const std::uint32_t entry = x < 99 ? y : (y + 1) % 64;
            const std::uint32_t r = entry % 32;
            const std::uint32_t g = (entry * 7) % 32;
            const std::uint32_t b = 31 - entry % 32;
            const ColorItem& p = *picture.Pixel(y * 100 + x);
            ASSERT_EQ(p.r, (r * 255 + 30) / 31) << x << "," << y;
            ASSERT_EQ(p.g, (g * 255 + 30) / 31) << x << "," << y;
            ASSERT_EQ(p.b, (b * 255 + 30) / 31) << x << "," << y;
        }
    }

    // Shown and converted again, the picture keeps its colours: widening
    // and narrowing undo each other.
    const auto convert = testing_support::RunCommand(
        testing_support::ShellQuote(PCP_BMP2PCP) + " " + testing_support::ShellQuote(dir.Path("out.bmp")) + " " +
        testing_support::ShellQuote(dir.Path("again.pcp")));
    ASSERT_EQ(convert.status, 0) << convert.output;
    const std::vector<std::uint8_t> original = file.Build();
    const std::vector<std::uint8_t> again = testing_support::ReadFile(dir.Path("again.pcp"));
    DecodedPicture before;
    DecodedPicture after;
    DecodeFault fault;
    ASSERT_TRUE(DecodePictureFile(original.data(), original.size(), before, fault)) << fault.message;
    ASSERT_TRUE(DecodePictureFile(again.data(), again.size(), after, fault)) << fault.message;
    // Pixels are compared, not file bytes, so the two files may differ in palette order or codes.
    EXPECT_EQ(after.pixels, before.pixels);
}
#endif

}  // namespace
