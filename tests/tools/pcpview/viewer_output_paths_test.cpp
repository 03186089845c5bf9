#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "tools/pcpview/picture_file_builder.h"

// Links, named pipes and devices as outputs are POSIX matters.
#if defined(PCP_PCPVIEW) && !defined(_WIN32)

// Output names that are not plain files in a writable directory: below a
// regular file, a symbolic link, a named pipe and a device that fails every
// write. The cases the viewer's own tests cover (a missing directory, a
// directory as output) are not repeated here.
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kViewer = PCP_PCPVIEW;

std::string ValidPicture(const TempDir& dir) {
    viewer_testing::PictureFileBuilder file;
    file.palette[2] = viewer_testing::Word555(31, 0, 9);
    file.codes = viewer_testing::OneColorRows(2, 50);
    const std::string path = dir.Path("in.pcp");
    WriteFile(path, file.Build());
    return path;
}

testing_support::CommandResult View(const std::string& input, const std::string& output,
                                    const std::string& prefix = "", const std::string& suffix = "") {
    return RunCommand(prefix + ShellQuote(kViewer) + " " + ShellQuote(input) + " " + ShellQuote(output) + " 2>&1" +
                      suffix);
}

// What the viewer writes to a regular file, for comparison.
Bytes ExpectedBmp(const TempDir& dir, const std::string& input) {
    const std::string path = dir.Path("expected.bmp");
    EXPECT_EQ(View(input, path).status, 0);
    Bytes bytes = ReadFile(path);
    std::filesystem::remove(path);
    return bytes;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ViewerOutputPaths, APathBelowARegularFileIsReported) {
    TempDir dir;
    const std::string input = ValidPicture(dir);
    const std::string output = input + "/out.bmp";
    const auto result = View(input, output);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "pcpview: " + output + ": cannot create " + output + ".partial\n");
    EXPECT_EQ(Entries(dir.Root()), std::vector<std::string>{"in.pcp"});
}

TEST(ViewerOutputPaths, ALinkStaysAndTheFileItLeadsToIsReplaced) {
    TempDir dir;
    const std::string input = ValidPicture(dir);
    std::filesystem::create_directory(dir.Path("real"));
    WriteFile(dir.Path("real/picture.bmp"), {'o', 'l', 'd'});
    std::filesystem::create_symlink("real/picture.bmp", dir.Path("link.bmp"));

    const auto result = View(input, dir.Path("link.bmp"));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.bmp")));
    EXPECT_EQ(ReadFile(dir.Path("real/picture.bmp")), ExpectedBmp(dir, input));
    EXPECT_EQ(Entries(dir.Path("real")), std::vector<std::string>{"picture.bmp"});
    EXPECT_EQ(Entries(dir.Root()), (std::vector<std::string>{"in.pcp", "link.bmp", "real"}));
}

TEST(ViewerOutputPaths, ANamedPipeIsWrittenNotReplaced) {
    TempDir dir;
    const std::string input = ValidPicture(dir);
    const std::string pipe = dir.Path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The reader gives up after a while, so a viewer that never opens the
    // pipe fails the test instead of hanging it.
    const auto result = View(input, pipe, "timeout 20 cat " + ShellQuote(pipe) + " > " +
                                              ShellQuote(dir.Path("received.bmp")) + " & ",
                             "; status=$?; wait; exit $status");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(ReadFile(dir.Path("received.bmp")), ExpectedBmp(dir, input));
    EXPECT_EQ(Entries(dir.Root()), (std::vector<std::string>{"in.pcp", "pipe", "received.bmp"}));
}

TEST(ViewerOutputPaths, AFullDeviceIsAFailedWriteAndStaysADevice) {
    if (!std::filesystem::is_character_file("/dev/full")) {
        GTEST_SKIP() << "needs /dev/full";
    }
    TempDir dir;
    const std::string input = ValidPicture(dir);
    // Through a link first: should the device ever be replaced, only the
    // link in the test's own folder is lost.
    std::filesystem::create_symlink("/dev/full", dir.Path("full"));
    auto result = View(input, dir.Path("full"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "pcpview: " + dir.Path("full") + ": cannot write /dev/full\n");
    ASSERT_TRUE(std::filesystem::is_symlink(dir.Path("full")));
    ASSERT_TRUE(std::filesystem::is_character_file("/dev/full"));

    result = View(input, "/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "pcpview: /dev/full: cannot write /dev/full\n");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_FALSE(std::filesystem::exists("/dev/full.partial"));
}

}  // namespace

#endif  // PCP_PCPVIEW && !_WIN32
