// The preview in real terminals of three sizes, run inside tmux: it must fit
// (no line wider than the terminal, no more lines than it has) and keep the
// picture's shape (four columns to a line, and the picture's quarters where
// they belong).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/bmp_builder.h"
#include "support/picture_file_builder.h"
#include "support/program_run.h"

#if defined(PCP_PCPVIEW) && !defined(_WIN32)

#include <unistd.h>

namespace {

using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using viewer_testing::PictureFileBuilder;
using viewer_testing::Word555;

using Color = std::array<int, 3>;

// One character cell as the terminal shows it.
struct Cell {
    Color upper{};  // the foreground of the upper-half block
    Color lower{};  // its background
};

const std::string kBlock = "\xE2\x96\x80";

// The cells of each captured line: colours follow the SGR sequences
// (38;2;R;G;B and 48;2;R;G;B, 0 resets), and every upper-half block is a
// cell. Any other printed character is a cell too, so that nothing that
// takes room on the screen is missed.
std::vector<std::vector<Cell>> ParseScreen(const std::string& text) {
    std::vector<std::vector<Cell>> lines(1);
    Cell pen;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            lines.emplace_back();
            ++i;
        } else if (text[i] == '\x1B' && i + 1 < text.size() && text[i + 1] == '[') {
            const std::size_t end = text.find('m', i);
            std::vector<int> values;
            std::string number;
            for (std::size_t j = i + 2; j <= end; ++j) {
                if (j == end || text[j] == ';' || text[j] == ':') {
                    values.push_back(number.empty() ? 0 : std::stoi(number));
                    number.clear();
                } else {
                    number += text[j];
                }
            }
            for (std::size_t v = 0; v < values.size(); ++v) {
                if ((values[v] == 38 || values[v] == 48) && v + 4 < values.size() && values[v + 1] == 2) {
                    (values[v] == 38 ? pen.upper : pen.lower) = {values[v + 2], values[v + 3], values[v + 4]};
                    v += 4;
                } else if (values[v] == 0) {
                    pen = Cell{};
                }
            }
            i = end + 1;
        } else if (text.compare(i, kBlock.size(), kBlock) == 0) {
            lines.back().push_back(pen);
            i += kBlock.size();
        } else {
            if (text[i] != ' ') {
                lines.back().push_back(Cell{});
            }
            ++i;
        }
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// Four quarters of distinct colours, split at column 50 and row 25.
const std::array<std::uint16_t, 4> kQuarterWords = {Word555(31, 0, 0), Word555(0, 31, 0), Word555(0, 0, 31),
                                                     Word555(31, 31, 0)};
const std::array<Color, 4> kQuarterColors = {Color{255, 0, 0}, Color{0, 255, 0}, Color{0, 0, 255},
                                             Color{255, 255, 0}};

std::vector<std::uint8_t> QuartersPicture() {
    PictureFileBuilder file;
    for (std::size_t i = 0; i < kQuarterWords.size(); ++i) {
        file.palette[i] = kQuarterWords[i];
    }
    for (std::uint8_t y = 0; y < 50; ++y) {
        const std::uint8_t left = y < 25 ? 0 : 2;
        file.codes.insert(file.codes.end(), {static_cast<std::uint8_t>(0xC0 | left), 47,
                                             static_cast<std::uint8_t>(0xC0 | (left + 1)), 47});
    }
    return file.Build();
}

// The screen of a `columns` x `lines` terminal after the viewer showed the
// picture in it.
std::string ScreenAfterViewing(const TempDir& dir, const std::string& picture, int columns, int lines) {
    const std::string server = "pcpview-test-" + std::to_string(getpid()) + "-" + std::to_string(columns);
    const std::string tmux = "tmux -L " + server + " -f " + ShellQuote(dir.Path("tmux.conf"));
    // No status line: the pane is the whole terminal.
    const std::string configuration = "set -g status off\nset -g default-shell /bin/sh\n";
    testing_support::WriteFile(dir.Path("tmux.conf"), {configuration.begin(), configuration.end()});
    const std::string status = dir.Path("status-" + std::to_string(columns));
    const std::string command =
        ShellQuote(PCP_PCPVIEW) + " " + ShellQuote(picture) + "; echo $? > " + ShellQuote(status) + "; exec sleep 600";
    const auto started = RunCommand(tmux + " new-session -d -x " + std::to_string(columns) + " -y " +
                                    std::to_string(lines) + " " + ShellQuote(command) + " 2>&1");
    EXPECT_EQ(started.status, 0) << started.output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(status) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The status file appears once the viewer has ended; tmux may take a
    // moment more to draw what it wrote.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto screen = RunCommand(tmux + " capture-pane -p -e");
    RunCommand(tmux + " kill-server 2>&1");
    const std::vector<std::uint8_t> exit = ReadFile(status);
    EXPECT_EQ(std::string(exit.begin(), exit.end()), "0\n");
    return screen.output;
}

TEST(ViewerTerminal, ThePictureFitsAndKeepsItsShape) {
    ASSERT_EQ(RunCommand("tmux -V 2>&1").status, 0) << "the test needs tmux";
    const TempDir dir;
    const std::string picture = dir.Path("quarters.pcp");
    testing_support::WriteFile(picture, QuartersPicture());
    struct Case {
        int columns, lines;
        std::size_t shownColumns, shownLines;
    };
    for (const Case& terminal : std::vector<Case>{{80, 24, 80, 20}, {100, 30, 100, 25}, {200, 60, 100, 25}}) {
        SCOPED_TRACE(std::to_string(terminal.columns) + " x " + std::to_string(terminal.lines));
        const std::vector<std::vector<Cell>> screen =
            ParseScreen(ScreenAfterViewing(dir, picture, terminal.columns, terminal.lines));
        // Fits: the picture from the top line, every line the same width and
        // no wider than the terminal, the top never scrolled away.
        ASSERT_LE(screen.size(), static_cast<std::size_t>(terminal.lines));
        ASSERT_EQ(screen.size(), terminal.shownLines);
        for (const std::vector<Cell>& line : screen) {
            EXPECT_EQ(line.size(), terminal.shownColumns);
            EXPECT_LE(line.size(), static_cast<std::size_t>(terminal.columns));
        }
        // Keeps its shape: 100 x 50 pixels are four columns to a line...
        EXPECT_EQ(terminal.shownColumns, 4 * terminal.shownLines);
        // ... and each quarter fills its own quarter of the cells.
        const std::size_t w = terminal.shownColumns;
        const std::size_t h = terminal.shownLines;
        for (std::size_t y = 0; y < h; ++y) {
            for (std::size_t x : {std::size_t{0}, w / 2 - 1, w / 2, w - 1}) {
                const Cell& cell = screen[y][x];
                const std::size_t side = x < w / 2 ? 0 : 1;
                // A line that straddles row 25 (an odd number of lines) shows
                // the top quarters above and the bottom ones below.
                const std::size_t upperRow = 2 * y * 50 / (2 * h);
                const std::size_t lowerRow = (2 * y + 1) * 50 / (2 * h);
                EXPECT_EQ(cell.upper, kQuarterColors[(upperRow < 25 ? 0 : 2) + side]) << x << ", " << y;
                EXPECT_EQ(cell.lower, kQuarterColors[(lowerRow < 25 ? 0 : 2) + side]) << x << ", " << y;
            }
        }
    }
}

}  // namespace

#endif
