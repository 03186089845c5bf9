// The front door's previews at other widths, in C++ and C, as pcpview shows
// them.
#include <gtest/gtest.h>
#include <paircoded/paircoded.h>

#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/program_run.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kRecorded = std::string(PCP_SOURCE_DIR) + "/tests/data/";

// Checks the decode with EXPECT, since gtest's ASSERT macros cannot be used in a function that
// returns a value; a caller has to check the picture itself.
pcp::RgbPicture Coffee() {
    const Bytes file = testing_support::ReadFile(kRecorded + "coffee.pcp");
    pcp::RgbPicture picture;
    EXPECT_FALSE(pcp::Decode(file.data(), file.size(), picture));
    return picture;
}

// Asks for the size with a null buffer first, then renders. The size counts the terminating null
// while the second call returns the length without it, hence needed - 1. A size of 0 means the
// arguments were refused.
std::string CPreview(const pcp::RgbPicture& picture, std::uint32_t columns) {
    const std::size_t needed = pcp_render_ansi_columns(picture.pixels.data(), columns, nullptr, 0);
    if (needed == 0) {
        return "";
    }
    std::vector<char> text(needed);
    EXPECT_EQ(pcp_render_ansi_columns(picture.pixels.data(), columns, text.data(), text.size()), needed - 1);
    return std::string(text.data());
}

TEST(FrontDoorPreview, OtherWidthsKeepTheShapeInBothInterfaces) {
    const pcp::RgbPicture picture = Coffee();
    ASSERT_EQ(picture.width, 100u);
    // The picture's own width is the preview of old.
    EXPECT_EQ(pcp::RenderTerminalPreview(picture, 100), pcp::RenderTerminalPreview(picture));
    EXPECT_EQ(CPreview(picture, 100), pcp::RenderTerminalPreview(picture));
    for (std::uint32_t columns : {1u, 37u, 80u, 250u}) {
        const std::string text = pcp::RenderTerminalPreview(picture, columns);
        EXPECT_EQ(CPreview(picture, columns), text) << columns;
        std::size_t lines = 0;
        for (std::size_t start = 0, end = text.find('\n'); end != std::string::npos;
             start = end + 1, end = text.find('\n', start), ++lines) {
            std::size_t blocks = 0;
            // Stepping by 3 skips the whole three-byte block character. When no block is left,
            // find gives npos, which is not below end, so the loop stops.
            for (std::size_t at = text.find("\xE2\x96\x80", start); at < end; at = text.find("\xE2\x96\x80", at + 3)) {
                ++blocks;
            }
            EXPECT_EQ(blocks, columns) << columns;
        }
        // One line per four columns, rounded to the nearest and at least one: 37 gives 9, 80 gives
        // 20, 250 gives 63, and 1 would give 0 but is raised to 1.
        EXPECT_EQ(lines, std::max<std::size_t>(1, (columns + 2) / 4)) << columns;
    }
#if defined(PCP_PCPVIEW) && !defined(_WIN32)
    // The viewer shows the very same text.
    const auto viewed = testing_support::RunCommand(testing_support::ShellQuote(PCP_PCPVIEW) + " --width 37 " +
                                                    testing_support::ShellQuote(kRecorded + "coffee.pcp"));
    EXPECT_EQ(viewed.output, pcp::RenderTerminalPreview(picture, 37));
#endif
    // Widths out of range give nothing; a short buffer gets nothing.
    for (std::uint32_t columns : {0u, 401u}) {
        EXPECT_EQ(pcp::RenderTerminalPreview(picture, columns), "");
        EXPECT_EQ(pcp_render_ansi_columns(picture.pixels.data(), columns, nullptr, 0), 0u);
    }
    EXPECT_EQ(pcp_render_ansi_columns(nullptr, 80, nullptr, 0), 0u);
    char small[8] = {'x'};
    // A result larger than the buffer is the size needed, not a length written.
    const std::size_t needed = pcp_render_ansi_columns(picture.pixels.data(), 80, small, sizeof small);
    EXPECT_GT(needed, sizeof small);
    EXPECT_EQ(small[0], 'x');
}

TEST(FrontDoorPreview, TheWidthThatFitsATerminal) {
    struct Case {
        std::uint32_t columns, lines, fit;
    };
    // With four columns to a line, 80 columns take 20 of 23 lines and fit, while 10 lines allow
    // only 40. A roomy terminal stops at the picture's own 100, and an empty one still gets 1.
    for (const Case& c : std::vector<Case>{{80, 23, 80}, {200, 60, 100}, {100, 25, 100}, {100, 10, 40}, {0, 0, 1}}) {
        EXPECT_EQ(pcp::PreviewColumnsToFit(c.columns, c.lines), c.fit) << c.columns << " x " << c.lines;
        EXPECT_EQ(pcp_preview_columns_to_fit(c.columns, c.lines), c.fit) << c.columns << " x " << c.lines;
    }
}

}  // namespace
