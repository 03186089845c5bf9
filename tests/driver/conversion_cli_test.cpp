/*
 * The converter program is run through the shell as a user would run it, and its exit status,
 * printed text and output file are checked. Convert builds the command line, and SmallBmp supplies
 * a small input for the tests that don't need a particular picture. ExpectWellFormedPicture walks
 * an output file by its structure alone, so it holds for whatever colours the encoder picks; the
 * sample test adds a byte-for-byte comparison with stored results. Other tests cover outputs that
 * cannot be created or written, and input arriving through a pipe.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/bmp_builder.h"
#include "support/program_run.h"

using namespace pcp;

namespace {

using testing_support::BmpBuilder;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kConverter = PCP_BMP2PCP;
const std::string kSamples = std::string(PCP_SOURCE_DIR) + "/samples/";

// The prefix goes in unquoted, so it can hold shell statements that set up the same shell before
// the converter starts. Error output is merged into the captured text, which lets an empty result
// prove that neither stream was used.
testing_support::CommandResult Convert(const std::string& input, const std::string& output,
                                       const std::string& prefix = "") {
    return RunCommand(prefix + ShellQuote(kConverter) + " " + ShellQuote(input) + " " + ShellQuote(output) +
                      " 2>&1");
}

// The file name is fixed, so a second call with the same directory rewrites the same file and
// returns the same path.
std::string SmallBmp(const TempDir& dir) {
    BmpBuilder bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.pixels = {{10, 20, 30, 0, 0}, {200, 20, 30, 0, 0}, {10, 220, 30, 0, 0},
                  {10, 20, 230, 0, 0}, {90, 90, 90, 0, 0}, {10, 20, 30, 0, 0}};
    const std::string path = dir.Path("small.bmp");
    WriteFile(path, bmp.Build());
    return path;
}

// Checks what the file format itself promises, without the encoder's rules:
// the length, k, every row decoding to exactly 100 pixels of 50 rows, and a
// pair table made of the file's palette words.
void ExpectWellFormedPicture(const std::vector<std::uint8_t>& file) {
    // 384 bytes of tables plus the smallest block of 4 bytes make 388. Checking this first keeps
    // the fixed offsets below within the file.
    ASSERT_GE(file.size(), 388u);
    // k is a little-endian 16-bit count of the bytes from offset 384 up to the first row code, its
    // own two bytes included.
    const std::uint32_t k = file[384] | file[385] << 8;
    ASSERT_EQ(k % 4, 0u);
    ASSERT_GE(k, 4u);
    ASSERT_LE(384u + k, file.size());
    std::set<int> words;
    for (std::uint32_t i = 0; i < 64; ++i) {
        words.insert(file[2 * i] | file[2 * i + 1] << 8);
    }
    std::uint32_t position = 384 + k;
    std::uint32_t references = 0;
    for (int row = 0; row < 50; ++row) {
        std::uint32_t pixels = 0;
        while (pixels < 100) {
            ASSERT_LT(position, file.size()) << "row " << row;
            const std::uint8_t code = file[position++];
            // The top two bits choose the kind of code. Kinds 0 and 1 cover one and two pixels,
            // kind 2 covers two and is counted as a reference, and kind 3 takes a further byte for
            // a run of 3 to 258 pixels.
            switch (code >> 6) {
                case 0: pixels += 1; break;
                case 1: pixels += 2; break;
                case 2:
                    pixels += 2;
                    ++references;
                    break;
                default:
                    ASSERT_LT(position, file.size());
                    pixels += file[position++] + 3;
            }
        }
        // The loop stops at 100 or more, so a code that crosses the row's end, such as two pixels
        // at position 99, is caught here.
        ASSERT_EQ(pixels, 100u) << "row " << row;
    }
    EXPECT_EQ(position, file.size());
    // k is two bytes for itself plus one bit per reference, rounded up to a multiple of 4. With 17
    // references that is 2 + 3 = 5, so k is 8; with none it is 4.
    EXPECT_EQ(k, (2 + (references + 7) / 8 + 3) / 4 * 4);
    for (std::uint32_t offset = 128; offset < 384; offset += 2) {
        EXPECT_EQ(words.count(file[offset] | file[offset + 1] << 8), 1u) << offset;
    }
}

TEST(ConversionCli, SuccessPrintsNothingAndReplacesTheOutput) {
    TempDir dir;
    const std::string output = dir.Path("out.pcp");
    // The old file is far longer than the new picture. Had its tail survived, the check that the
    // last row ends at the end of the file would fail.
    WriteFile(output, std::vector<std::uint8_t>(100000, 0xAB));
    auto result = Convert(SmallBmp(dir), output);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    ExpectWellFormedPicture(ReadFile(output));
}

TEST(ConversionCli, OutputInAMissingDirectoryIsReported) {
    TempDir dir;
    const std::string output = dir.Path("no/such/dir/out.pcp");
    auto result = Convert(SmallBmp(dir), output);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Error creating output file '" + output + "'\n");
    EXPECT_FALSE(std::filesystem::exists(output));

    // Here the parent of the output name is a regular file, so creation fails for a different
    // reason than a missing directory but must give the same message.
    const std::string underFile = SmallBmp(dir) + "/out.pcp";
    result = Convert(SmallBmp(dir), underFile);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Error creating output file '" + underFile + "'\n");
}

TEST(ConversionCli, FailedWritesAreReportedAndLeaveNoFile) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a POSIX shell's file size limit (ulimit -f) or /dev/full to make writes fail";
#endif
    TempDir dir;
    const std::string input = SmallBmp(dir);
    // Not every POSIX system has this device, so this half is conditional and the file size limit
    // below covers the rest.
    if (std::filesystem::exists("/dev/full")) {
        auto result = Convert(input, "/dev/full");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "Error writing output file '/dev/full'\n");
        // Cleaning up after a failed write must not delete a device node.
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
    // A file size limit of 0 makes every write fail (EFBIG once SIGXFSZ is
    // ignored): the name is never taken.
    const std::string output = dir.Path("limited.pcp");
    // An ignored signal stays ignored in programs the shell starts, so the converter sees a failed
    // write and can report it instead of being killed. The input was written earlier, outside this
    // limited shell.
    auto result = Convert(input, output, "trap '' XFSZ; ulimit -f 0; ");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Error writing output file '" + output + "'\n");
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(ConversionCli, BundledSamplesConvertToWellFormedPictures) {
    TempDir dir;
    for (const char* name : {"coffee", "astronaut"}) {
        const std::string output = dir.Path(std::string(name) + ".pcp");
        auto result = Convert(kSamples + name + ".bmp", output);
        ASSERT_EQ(result.status, 0) << result.output;
        const std::vector<std::uint8_t> file = ReadFile(output);
        ExpectWellFormedPicture(file);
        // Recorded conversions: any change to the bytes is a change of
        // behaviour and must be deliberate.
        EXPECT_EQ(file, ReadFile(std::string(PCP_SOURCE_DIR) + "/tests/data/" + name + ".pcp")) << name;
    }
}

TEST(ConversionCli, PipedInputConvertsLikeAFile) {
    // A pipe cannot seek: the reader reads past what it skips instead.
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file name for standard input, such as /dev/stdin";
#endif
    TempDir dir;
    BmpBuilder bmp;
    bmp.width = 300;
    bmp.height = 200;
    for (std::uint32_t i = 0; i < 300 * 200; ++i) {
        // The casts keep the low 8 bits: red repeats every 256 pixels, green is the row number 0
        // to 199, and blue steps by 7.
        bmp.pixels.push_back(ColorItem{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 300),
                                       static_cast<std::uint8_t>(i * 7), 0, 0});
    }
    bmp.gap.assign(70000, 0);
    bmp.dataOffset = 54 + 70000;
    const std::string input = dir.Path("gap.bmp");
    WriteFile(input, bmp.Build());
    ASSERT_EQ(Convert(input, dir.Path("file.pcp")).status, 0);
    // A pipeline's status is that of its last command, so the status checked next is the
    // converter's and not that of cat.
    auto piped = RunCommand("cat " + ShellQuote(input) + " | " + ShellQuote(kConverter) + " /dev/stdin " +
                            ShellQuote(dir.Path("pipe.pcp")) + " 2>&1");
    ASSERT_EQ(piped.status, 0) << piped.output;
    EXPECT_EQ(ReadFile(dir.Path("pipe.pcp")), ReadFile(dir.Path("file.pcp")));
}

}  // namespace
