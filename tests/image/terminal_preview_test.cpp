#include "image/terminal_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "paircode/rgb555.h"
#include "support/bmp_builder.h"
#include "support/picture_file_builder.h"
#include "support/program_run.h"

using namespace pcp;

namespace {

using viewer_testing::Word555;

const std::string kBlock = "\xE2\x96\x80";
const std::string kReset = "\x1B[0m";

TEST(TerminalPreview, RepeatsAColourOnlyWhereItChanges) {
    const std::uint16_t red = Word555(31, 0, 0);
    const std::uint16_t green = Word555(0, 31, 0);
    const std::uint16_t blue = Word555(0, 0, 31);
    const std::uint16_t mixed = Word555(1, 30, 16);
    // 4 x 3: the last line has no lower row.
    const std::vector<std::uint16_t> words = {red, red, green, green,
                                              blue, blue, blue, mixed,
                                              red, green, green, green};
    std::vector<std::uint8_t> rgb(words.size() * 3);
    WidenRgb555Words(words.data(), words.size(), rgb.data());

    const std::string expected =
        "\x1B[38;2;255;0;0m\x1B[48;2;0;0;255m" + kBlock + kBlock + "\x1B[38;2;0;255;0m" + kBlock +
        "\x1B[48;2;9;247;132m" + kBlock + kReset + "\n" +
        "\x1B[38;2;255;0;0m\x1B[48;2;255;0;0m" + kBlock + "\x1B[38;2;0;255;0m\x1B[48;2;0;255;0m" + kBlock + kBlock +
        kBlock + kReset + "\n";
    EXPECT_EQ(RenderTerminalPreview(rgb.data(), 4, 3), expected);
}

TEST(TerminalPreview, NoPixelsGiveNoText) {
    const std::uint8_t pixel[3] = {1, 2, 3};
    EXPECT_EQ(RenderTerminalPreview(nullptr, 100, 50), "");
    EXPECT_EQ(RenderTerminalPreview(pixel, 0, 1), "");
    EXPECT_EQ(RenderTerminalPreview(pixel, 1, 0), "");
}

#ifdef PCP_PCPVIEW
TEST(TerminalPreview, ViewerPrintsTwentyFiveLinesOfAHundredCells) {
    // Even rows one colour; odd rows a single pixel of another, then a third.
    viewer_testing::PictureFileBuilder file;
    file.palette[1] = Word555(31, 31, 31);
    file.palette[2] = Word555(0, 0, 0);
    file.palette[3] = Word555(2, 4, 8);
    for (int pair = 0; pair < 25; ++pair) {
        file.codes.insert(file.codes.end(), {0xC1, 97, 0x02, 0xC3, 96});
    }
    testing_support::TempDir dir;
    testing_support::WriteFile(dir.Path("in.pcp"), file.Build());

    // Through a file, so that the bytes are compared as written: no line end
    // may become "\r\n".
    const auto run = testing_support::RunCommand(testing_support::ShellQuote(PCP_PCPVIEW) + " " +
                                                 testing_support::ShellQuote(dir.Path("in.pcp")) + " 2>" +
                                                 testing_support::kNullDevice + " >" +
                                                 testing_support::ShellQuote(dir.Path("out.txt")));
    const std::vector<std::uint8_t> output = testing_support::ReadFile(dir.Path("out.txt"));
    std::string line = "\x1B[38;2;255;255;255m\x1B[48;2;0;0;0m" + kBlock + "\x1B[48;2;17;33;66m";
    for (int x = 1; x < 100; ++x) {
        line += kBlock;
    }
    line += kReset + "\n";
    std::string expected;
    for (int i = 0; i < 25; ++i) {
        expected += line;
    }
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(std::string(output.begin(), output.end()), expected);
}
#endif

}  // namespace

namespace {

// The size of a preview in a given room: the whole picture where it fits,
// otherwise as wide as the room allows with its lines a quarter of its
// columns (a 100 x 50 picture in cells twice as high as wide).
TEST(TerminalPreview, FitsTheRoomAndKeepsTheShape) {
    struct Case {
        std::uint32_t columns, lines, wantColumns, wantPixelRows;
    };
    for (const Case& c : std::vector<Case>{
             {200, 60, 100, 50},  // never larger than the picture
             {100, 25, 100, 50},
             {80, 23, 80, 40},    // the width decides
             {99, 30, 99, 50},    // 24.75 lines round to 25
             {100, 10, 40, 20},   // the lines decide
             {97, 24, 96, 48},    // as wide as 24 lines allow
             {3, 25, 3, 2},       // at least one line
             {0, 25, 1, 2},       // at least one column
         }) {
        const pcp::PreviewSize size = pcp::FitPreview(100, 50, c.columns, c.lines);
        EXPECT_EQ(size.columns, c.wantColumns) << c.columns << " x " << c.lines;
        EXPECT_EQ(size.pixelRows, c.wantPixelRows) << c.columns << " x " << c.lines;
        EXPECT_LE(size.pixelRows / 2, std::max(c.lines, 1u));
    }
    // Other shapes: a square picture takes half as many lines as columns.
    EXPECT_EQ(pcp::FitPreview(60, 60, 80, 24).columns, 48u);
    EXPECT_EQ(pcp::FitPreview(60, 60, 80, 24).pixelRows, 48u);
    EXPECT_EQ(pcp::PreviewSizeForColumns(100, 50, 10).pixelRows, 6u);  // 2.5 lines round up to 3
    EXPECT_EQ(pcp::PreviewSizeForColumns(100, 50, 0).columns, 0u);
}

}  // namespace
