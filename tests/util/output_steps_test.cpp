// What the writer does between making its file and renaming it, which no
// end state shows: the named temporary's mode, the last look at the name
// before the rename, the access list taken off the new file, and the
// cleanup list's slots given back. The writer's step observer lets each
// test look, or change the folder, at the very step.
#include <gtest/gtest.h>

#ifdef __linux__

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/program_run.h"
#include "util/output_file.h"
#include "util/output_target.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace detail = pcp::output_detail;

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', '!'};

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// What the observers saw, and what the swap puts at the name.
struct Seen {
    int named = 0;
    int renaming = 0;
    mode_t temporaryMode = 0;
    std::string swapIn;  // a file renamed over the output at the first "renaming"
    std::string output;
};
Seen seen;

void Watch(const char* step, int folder, const std::string& temporary) {
    const std::string name = step;
    if (name == "named") {
        ++seen.named;
        struct stat status {};
        if (fstatat(folder, temporary.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            seen.temporaryMode = status.st_mode & 07777;
        }
    } else if (name == "renaming") {
        if (seen.renaming++ == 0 && !seen.swapIn.empty()) {
            std::rename(seen.swapIn.c_str(), seen.output.c_str());
        }
    }
}

class OutputSteps : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        seen = Seen();
        detail::AllowAnonymousTemporaryFiles(GetParam());
        detail::ObserveStepsForTesting(&Watch);
        previousMask = umask(0);
    }
    void TearDown() override {
        umask(previousMask);
        detail::ObserveStepsForTesting(nullptr);
        detail::AllowAnonymousTemporaryFiles(true);
    }
    mode_t previousMask = 0;
};

INSTANTIATE_TEST_SUITE_P(TemporaryKinds, OutputSteps, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "Anonymous" : "Named";
});

// A temporary name beside a file being replaced is the owner's alone until
// the file is complete, whatever the umask: the old file may be private.
TEST_P(OutputSteps, ANamedTemporaryIsPrivateWhileItIsWritten) {
    if (GetParam()) {
        GTEST_SKIP() << "an anonymous file has no name to be reached by";
    }
    const TempDir dir;
    const std::string output = dir.Path("picture");
    WriteFile(output, kOld);
    ASSERT_EQ(chmod(output.c_str(), 0600), 0);
    ASSERT_TRUE(!pcp::WriteOutputFile(output, kNew.data(), kNew.size()));
    ASSERT_EQ(seen.named, 1);
    EXPECT_EQ(seen.temporaryMode, 0600u);
    EXPECT_EQ(ReadFile(output), kNew);
    EXPECT_EQ(ModeOf(output), 0600u);
}

// Another file put at the name after the writer read the old one's mode
// and before the rename: the writer looks again, and the new file gets the
// mode of the file it actually replaces.
TEST_P(OutputSteps, AFileSwappedInJustBeforeTheRenameGivesTheNewFileItsMode) {
    const TempDir dir;
    seen.output = dir.Path("picture");
    seen.swapIn = dir.Path("swapped");
    WriteFile(seen.output, kOld);
    ASSERT_EQ(chmod(seen.output.c_str(), 0640), 0);
    WriteFile(seen.swapIn, kOld);
    ASSERT_EQ(chmod(seen.swapIn.c_str(), 0604), 0);
    ASSERT_TRUE(!pcp::WriteOutputFile(seen.output, kNew.data(), kNew.size()));
    EXPECT_GE(seen.renaming, 2) << "the name was not looked at again";
    EXPECT_FALSE(std::filesystem::exists(seen.swapIn));
    EXPECT_EQ(ReadFile(seen.output), kNew);
    EXPECT_EQ(ModeOf(seen.output), 0604u) << "the mode of the file first found, not the one replaced";
}

// A new file takes its folder's default access list; the file it replaces
// had none, so neither has the replacement.
TEST_P(OutputSteps, AnAccessListTheOldFileLacksIsTakenOffTheNewOne) {
    const TempDir dir;
    const std::string folder = dir.Path("listed");
    std::filesystem::create_directory(folder);
    const std::string output = folder + "/picture";
    WriteFile(output, kOld);
    ASSERT_EQ(chmod(output.c_str(), 0640), 0);
    const auto listOf = [](const std::string& path) {
        const auto result = RunCommand("getfacl -cp " + ShellQuote(path) + " 2>/dev/null");
        return result.status == 0 ? result.output : std::string("(getfacl failed)");
    };
    const std::string before = listOf(output);
    if (RunCommand("setfacl -d -m u:nobody:rw " + ShellQuote(folder) + " 2>&1").status != 0) {
        GTEST_SKIP() << "needs setfacl and a file system with access lists";
    }
    // The default list reaches files made from now on.
    WriteFile(folder + "/probe", kOld);
    ASSERT_NE(listOf(folder + "/probe").find("user:nobody:"), std::string::npos);
    std::filesystem::remove(folder + "/probe");

    ASSERT_TRUE(!pcp::WriteOutputFile(output, kNew.data(), kNew.size()));
    EXPECT_EQ(ReadFile(output), kNew);
    EXPECT_EQ(listOf(output), before);
    EXPECT_EQ(ModeOf(output), 0640u);
}

// The list that an ending signal empties has room for a few names at once;
// each slot is given back when its name goes, so that however many files a
// process writes, the name of the one being written is on the list.
TEST(OutputCleanupList, SlotsAreGivenBackAndOnlyNamesStillListedAreRemoved) {
    const TempDir dir;
    const int folder = open(dir.Root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int i = 0; i < 200; ++i) {
        detail::CleanupRegistration passing;
        passing.Register(folder, "passing" + std::to_string(i));
    }
    WriteFile(dir.Path("released"), kOld);
    {
        detail::CleanupRegistration released;
        released.Register(folder, "released");
        released.Unregister();
    }
    WriteFile(dir.Path("listed"), kOld);
    {
        detail::CleanupRegistration listed;
        listed.Register(folder, "listed");
        detail::RemoveRegisteredNames();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path("listed"))) << "a name written after many others went unguarded";
    EXPECT_TRUE(std::filesystem::exists(dir.Path("released"))) << "a name given back was removed";
    close(folder);
}

}  // namespace

#endif  // __linux__
