/*
 * The converter is run with output names that are directories or symbolic links, to check that
 * what already stands at the name survives. Each test prepares the name, converts a tiny picture
 * from Input, and then inspects the status, the message and the file system.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "support/bmp_builder.h"

// Output names beyond the ones the conversion tests try (a missing
// directory, a path below a regular file, /dev/full): a directory, and links
// to a file and to a device that fails every write.
namespace {

using testing_support::BmpBuilder;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kConverter = PCP_BMP2PCP;

// Two pixels at width 2 make a single row, with the height left at the builder's default.
std::string Input(const TempDir& dir) {
    BmpBuilder bmp;
    bmp.width = 2;
    bmp.pixels = {ColorItem{200, 10, 10, 0, 0}, ColorItem{10, 10, 200, 0, 0}};
    WriteFile(dir.Path("in.bmp"), bmp.Build());
    return dir.Path("in.bmp");
}

testing_support::CommandResult Convert(const std::string& input, const std::string& output) {
    return RunCommand(ShellQuote(kConverter) + " " + ShellQuote(input) + " " + ShellQuote(output) + " 2>&1");
}

TEST(ConverterOutputPaths, ADirectoryCannotBeCreatedAndStaysAsItWas) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path("out"));
    // A file inside makes the directory non-empty, and reading it back later shows that its
    // contents were not disturbed.
    WriteFile(dir.Path("out/kept"), {'k'});
    const auto result = Convert(Input(dir), dir.Path("out"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Error creating output file '" + dir.Path("out") + "'\n");
    EXPECT_EQ(ReadFile(dir.Path("out/kept")), std::vector<std::uint8_t>{'k'});
}

TEST(ConverterOutputPaths, LinksAreWrittenThroughAndNeverRemoved) {
    TempDir dir;
    const std::string input = Input(dir);
    // This conversion to an ordinary name gives the reference bytes for the linked one.
    ASSERT_EQ(Convert(input, dir.Path("plain.pcp")).status, 0);
    WriteFile(dir.Path("target.pcp"), {'o', 'l', 'd'});
    std::error_code linkError;
    // The error_code overload reports failure without throwing, so a system that doesn't permit
    // links skips the test instead of failing it.
    std::filesystem::create_symlink(dir.Path("target.pcp"), dir.Path("link.pcp"), linkError);
    if (linkError) {
        GTEST_SKIP() << "cannot make symbolic links here: " << linkError.message();
    }
    auto result = Convert(input, dir.Path("link.pcp"));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.pcp")));
    // The new bytes must arrive in the link's target; had the link been replaced by a file, the
    // target would still hold "old".
    EXPECT_EQ(ReadFile(dir.Path("target.pcp")), ReadFile(dir.Path("plain.pcp")));

    if (!std::filesystem::is_character_file("/dev/full")) {
        GTEST_SKIP() << "needs /dev/full";
    }
    // A failed write through a link removes neither the link nor the device.
    std::filesystem::create_symlink("/dev/full", dir.Path("full.pcp"));
    result = Convert(input, dir.Path("full.pcp"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Error writing output file '" + dir.Path("full.pcp") + "'\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("full.pcp")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
