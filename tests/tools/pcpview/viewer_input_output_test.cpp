// What the viewer reads and writes besides the plain cases: standard input,
// the names of the files it writes, the width of a preview, and other
// formats' files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/program_run.h"

#ifdef PCP_PCPVIEW

namespace {

using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

const std::string kViewer = ShellQuote(PCP_PCPVIEW);
const std::string kData = std::string(PCP_SOURCE_DIR) + "/tests/data/";
const std::string kBlock = "\xE2\x96\x80";

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The preview's size: its lines, and the blocks of each.
std::vector<std::size_t> BlocksPerLine(const std::string& text) {
    std::vector<std::size_t> blocks;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        std::size_t count = 0;
        for (std::size_t at = text.find(kBlock, start); at < end; at = text.find(kBlock, at + kBlock.size())) {
            ++count;
        }
        blocks.push_back(count);
    }
    return blocks;
}

TEST(ViewerInput, StandardInputIsReadFromAFileOrAPipe) {
#ifdef _WIN32
    GTEST_SKIP() << "pipes of the POSIX shell";
#else
    const std::string picture = ShellQuote(kData + "coffee.pcp");
    const std::string preview = Text(ReadFile(kData + "coffee.preview.txt"));
    EXPECT_EQ(RunCommand(kViewer + " - < " + picture).output, preview);
    EXPECT_EQ(RunCommand("cat " + picture + " | " + kViewer + " -").output, preview);
    EXPECT_EQ(RunCommand("cat " + picture + " | " + kViewer + " --info -").output,
              Text(ReadFile(kData + "coffee.info.txt")));
    const TempDir dir;
    const auto written = RunCommand("cat " + picture + " | " + kViewer + " - " + ShellQuote(dir.Path("v.bmp")));
    EXPECT_EQ(written.status, 0);
    EXPECT_TRUE(ReadFile(dir.Path("v.bmp")) == ReadFile(kData + "coffee.view.bmp"));

    // Faults name standard input; an endless input is read no further than
    // the largest picture and one byte.
    struct Case {
        std::string command;
        std::string message;
    };
    for (const Case& fault : std::vector<Case>{
             {"printf ''", "offset 0: the file is 0 bytes long; the smallest picture takes 388"},
             {"head -c 400 " + picture, "offset 384: k = 72 puts the codes at offset 456, past the end of the file"},
             {"yes", "offset 5700: the file is longer than the largest picture, 5700 bytes"},
             {"cat " + ShellQuote(std::string(PCP_SOURCE_DIR) + "/samples/coffee.jpg"),
              "offset 0: not a pair-coded picture (it looks like a JPEG picture)"},
         }) {
        const auto run = RunCommand(fault.command + " | " + kViewer + " - 2>&1 >/dev/null; echo \"status $?\"");
        EXPECT_EQ(run.output, "pcpview: standard input: " + fault.message + "\nstatus 1\n") << fault.command;
    }
#endif
}

// Other formats are named, whatever the file's size; the peers' files are
// made here by ImageMagick and gzip.
TEST(ViewerInput, OtherFormatsFilesAreNamed) {
#ifdef _WIN32
    GTEST_SKIP() << "ImageMagick and gzip are run as Linux programs";
#else
    const TempDir dir;
    const std::string source = ShellQuote(kData + "coffee.view.bmp");
    struct Case {
        std::string make;  // a command that writes the file "made"
        std::string looksLike;
    };
    for (const Case& made : std::vector<Case>{
             {"convert " + source + " png:made", "a PNG picture"},
             {"convert " + source + " jpeg:made", "a JPEG picture"},
             {"convert " + source + " gif:made", "a GIF picture"},
             {"convert " + source + " tiff:made", "a TIFF picture"},
             {"convert " + source + " BMP3:made", "a BMP picture"},
             {"cp " + source + " made", "a BMP picture"},
             {"gzip -c " + ShellQuote(kData + "coffee.pcp") + " > made", "a gzip file"},
         }) {
        const auto make = RunCommand("cd " + ShellQuote(dir.Root()) + " && " + made.make + " 2>&1");
        ASSERT_EQ(make.status, 0) << made.make << ": " << make.output;
        const auto run = RunCommand(kViewer + " " + ShellQuote(dir.Path("made")) + " 2>&1");
        EXPECT_EQ(run.status, 1) << made.make;
        EXPECT_EQ(run.output, "pcpview: " + dir.Path("made") + ": offset 0: not a pair-coded picture (it looks like " +
                                  made.looksLike + ")\n")
            << made.make;
    }
#endif
}

// The output's ending chooses its format, in any case; any other ending is
// refused before the picture is read, and nothing is written.
TEST(ViewerOutput, TheNamesEndingChoosesBmpOrPng) {
    const std::string picture = ShellQuote(kData + "coffee.pcp");
    struct Case {
        const char* name;
        const char* format;  // "BMP", "PNG" or "" for a refused name
        const char* option = "";
    };
    for (const Case& output : std::vector<Case>{
             {"v.bmp", "BMP"}, {"V.BMP", "BMP"}, {"v.Bmp", "BMP"}, {"v.png", "PNG"}, {"V.PNG", "PNG"},
             {"v.pNg", "PNG"}, {"v.png.bmp", "BMP"}, {"v.jpg", ""}, {"v.bmp.txt", ""}, {"vpng", ""},
             {"v", ""}, {"v.", ""}, {"v.bm", ""},
             // A given format writes any name, the other ending too.
             {"v.out", "PNG", "--format png "}, {"v", "BMP", "--format=bmp "}, {"v.png", "BMP", "--format bmp "},
         }) {
        SCOPED_TRACE(std::string(output.option) + output.name);
        const TempDir dir;
        const auto run = RunCommand(kViewer + " " + output.option + picture + " " + ShellQuote(dir.Path(output.name)) +
                                    " 2>&1");
        const std::vector<std::uint8_t> bytes = ReadFile(dir.Path(output.name));
        if (std::string(output.format).empty()) {
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.output.rfind("pcpview: '" + dir.Path(output.name) +
                                           "': the output's name must end in .bmp (a BMP file) or .png (a PNG file); "
                                           "--format bmp or --format png writes any name\n",
                                       0),
                      0u)
                << run.output;
            EXPECT_TRUE(std::filesystem::is_empty(dir.Root()));
        } else {
            EXPECT_EQ(run.status, 0) << run.output;
            ASSERT_GE(bytes.size(), 8u);
            const std::string head = Text(bytes).substr(0, 4);
            const std::string bmpHead = Text(ReadFile(kData + "coffee.view.bmp")).substr(0, 4);
            EXPECT_EQ(head, std::string(output.format) == "PNG" ? "\x89PNG" : bmpHead);
        }
    }
}

// Written to a file or a pipe, the preview is the whole picture whatever the
// environment says of a terminal; --width asks for a size, and the lines
// follow the picture's shape.
TEST(ViewerOutput, APreviewIsAsWideAsAsked) {
#ifdef _WIN32
    GTEST_SKIP() << "environment settings of the POSIX shell";
#else
    const std::string picture = ShellQuote(kData + "coffee.pcp");
    EXPECT_EQ(RunCommand("COLUMNS=40 LINES=10 " + kViewer + " " + picture).output,
              Text(ReadFile(kData + "coffee.preview.txt")));
    struct Case {
        const char* width;
        std::size_t lines;
    };
    for (const Case& asked :
         std::vector<Case>{{"100", 25}, {"80", 20}, {"41", 10}, {"1", 1}, {"10", 3}, {"400", 100}}) {
        const auto run = RunCommand(kViewer + " --width " + asked.width + " " + picture);
        EXPECT_EQ(run.status, 0);
        const std::vector<std::size_t> blocks = BlocksPerLine(run.output);
        EXPECT_EQ(blocks, std::vector<std::size_t>(asked.lines, std::stoul(asked.width))) << asked.width;
    }
    // At its own size the picture is the recorded preview, not resampled.
    EXPECT_EQ(RunCommand(kViewer + " --width=100 " + picture).output, Text(ReadFile(kData + "coffee.preview.txt")));
#endif
}

}  // namespace

#endif  // PCP_PCPVIEW
