/*
 * Checks on real files that an output reaches its name whole or not at all. The cases go through
 * OutputFile's Open, Write and Commit, or through WriteOutputFile in one call, then mostly read
 * the name back and list its folder, where a leftover temporary file would show. An Error counts
 * as true on failure, so !file.Open(...) means success, whereas Write itself returns true when it
 * worked. On POSIX systems the cases that need a signal, a resource limit or another user run in a
 * forked child, so that the test process keeps its own state.
 */
#include "util/output_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "util/output_target.h"

using namespace pcp;

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Names starting with a dot are listed too, so a hidden temporary file left behind makes a
// comparison fail. The sort is needed because a directory iterator gives its entries in no set
// order.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // i * 7 alone repeats every 256 bytes, so i >> 9 is added to tell neighbouring blocks of
        // 512 bytes apart. With seed 1, bytes 0 and 256 are both 1, but byte 512 is 1 + 3584 + 1 =
        // 3586, which is 2 after the cast.
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 9));
    }
    return bytes;
}

// Every case runs with both kinds of temporary file: anonymous where the
// system has them, and named.
class OutputFileTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { pcp::output_detail::AllowAnonymousTemporaryFiles(GetParam()); }
    // The switch belongs to no object and outlasts the test, so it is set back to true for
    // whatever runs next.
    void TearDown() override { pcp::output_detail::AllowAnonymousTemporaryFiles(true); }
};

INSTANTIATE_TEST_SUITE_P(TemporaryKinds, OutputFileTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Anonymous" : "Named";
                         });

TEST_P(OutputFileTest, NewAndExistingNamesGetEveryByteAndNothingBeside) {
    TempDir dir;
    // The old file is longer than the 1000 + 200000 + 10 = 201010 bytes written over it, so a tail
    // left from the old contents would make the comparison fail.
    WriteFile(dir.Path("old.bin"), Pattern(300000, 9));
    // Small writes gather in the buffer, large ones pass it by; the order
    // of the bytes must survive both.
    const Bytes small = Pattern(1000, 1);
    const Bytes large = Pattern(200000, 2);
    for (const char* name : {"new.bin", "old.bin"}) {
        pcp::OutputFile file;
        ASSERT_TRUE(!file.Open(dir.Path(name)));
        ASSERT_TRUE(file.Write(small.data(), small.size()));
        ASSERT_TRUE(file.Write(large.data(), large.size()));
        ASSERT_TRUE(file.Write(small.data(), 10));
        ASSERT_TRUE(!file.Commit());
        Bytes expected = small;
        expected.insert(expected.end(), large.begin(), large.end());
        expected.insert(expected.end(), small.begin(), small.begin() + 10);
        EXPECT_EQ(ReadFile(dir.Path(name)), expected) << name;
    }
    EXPECT_EQ(Entries(dir.Root()), (std::vector<std::string>{"new.bin", "old.bin"}));

    // A null pointer is accepted with a size of 0, and the result is an empty file, not an error.
    ASSERT_TRUE(!pcp::WriteOutputFile(dir.Path("empty.bin"), nullptr, 0));
    EXPECT_TRUE(ReadFile(dir.Path("empty.bin")).empty());
}

TEST_P(OutputFileTest, WhatIsNotCommittedNeverReachesTheName) {
    TempDir dir;
    const Bytes old = Pattern(5000, 3);
    WriteFile(dir.Path("out.bin"), old);
    const Bytes fresh = Pattern(100000, 4);
    {
        pcp::OutputFile abandoned;
        ASSERT_TRUE(!abandoned.Open(dir.Path("out.bin")));
        ASSERT_TRUE(abandoned.Write(fresh.data(), fresh.size()));
        // After Abandon the object takes no more: Write returns false and Commit returns an error,
        // so a caller that carries on cannot publish half a file.
        abandoned.Abandon();
        EXPECT_FALSE(abandoned.Write(fresh.data(), 1));
        EXPECT_FALSE(!abandoned.Commit());
    }
    {
        // Here nothing is called to give the file up; leaving the block destroys both objects, and
        // the destructor alone has to discard what was written.
        pcp::OutputFile dropped;
        ASSERT_TRUE(!dropped.Open(dir.Path("out.bin")));
        ASSERT_TRUE(dropped.Write(fresh.data(), fresh.size()));
        // Despite its name this one is opened, but it gets no bytes and no Commit, so new.bin must
        // not appear in the folder.
        pcp::OutputFile neverOpened;
        ASSERT_TRUE(!neverOpened.Open(dir.Path("new.bin")));
    }
    EXPECT_EQ(ReadFile(dir.Path("out.bin")), old);
    EXPECT_EQ(Entries(dir.Root()), std::vector<std::string>{"out.bin"});
}

TEST_P(OutputFileTest, NamesThatCannotBeWrittenAreRefusedBeforeAnythingIsMade) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path("folder"));
    WriteFile(dir.Path("plain"), {'p'});
    struct Case {
        std::string path;
        pcp::ErrorDetail failure;
        std::string description;
    };
    // Each path fails for a different reason, yet all share the code kCannotCreate; only the
    // detail and the message tell them apart. The path below "plain" fails because a regular file
    // stands where a folder is needed.
    const std::vector<Case> cases = {
        {"", pcp::ErrorDetail::kOutputEmptyName, "the file name is empty"},
        {dir.Path("folder"), pcp::ErrorDetail::kOutputIsFolder, "it is a directory"},
        {dir.Path("missing/out.bin"), pcp::ErrorDetail::kOutputNoFolder,
         "the folder '" + dir.Path("missing") + "' does not exist"},
#ifndef _WIN32
        // Windows says only that the path was not found.
        {dir.Path("plain/out.bin"), pcp::ErrorDetail::kOutputNotAFolder, std::string("'").append(dir.Path("plain")).append("' is not a folder")},
#endif
    };
    for (const Case& c : cases) {
        pcp::OutputFile file;
        const pcp::Error status = file.Open(c.path);
        EXPECT_EQ(status.Detail(), c.failure) << c.path;
        EXPECT_EQ(status.Code(), pcp::ErrorCode::kCannotCreate) << c.path;
        EXPECT_EQ(status.Message(), c.description) << c.path;
        // A failed Open leaves the object refusing data, so a caller that missed the error still
        // writes nowhere.
        EXPECT_FALSE(file.Write("x", 1));
    }
    EXPECT_EQ(Entries(dir.Root()), (std::vector<std::string>{"folder", "plain"}));
    EXPECT_TRUE(Entries(dir.Path("folder")).empty());
}

TEST(OutputFileNames, TemporaryNamesAreHiddenShortAndNeverRepeat) {
    std::vector<std::string> names;
    // 300 characters is more than common file systems allow in one name, so a temporary name that
    // carried the whole output name could not be created.
    const std::string longName(300, 'n');
    for (int i = 0; i < 1000; ++i) {
        names.push_back(pcp::output_detail::TemporaryNameFor(i % 2 == 0 ? "picture.pcp" : longName));
    }
    for (const std::string& name : names) {
        EXPECT_EQ(name.front(), '.');
        EXPECT_LT(name.size(), 100u);
        EXPECT_EQ(name.find('/'), std::string::npos);
    }
    // Sorting brings equal names together, so adjacent_find reaching the end proves that all 1000
    // differ.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

#ifndef _WIN32

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    return status.st_mode & 07777;
}

TEST_P(OutputFileTest, ReplacedFilesKeepTheirModeAndNewOnesFollowTheUmask) {
    TempDir dir;
    for (const mode_t mode : {0600, 0640, 0755, 0604}) {
        const std::string path = dir.Path("mode" + std::to_string(mode));
        WriteFile(path, {'o'});
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(!pcp::WriteOutputFile(path, "new", 3));
        EXPECT_EQ(ModeOf(path), mode) << path;
    }
    for (const mode_t mask : {022, 077, 027}) {
        // The umask belongs to the whole process. It is put back before the first ASSERT, which
        // would leave the function on failure and keep the changed mask for later tests.
        const mode_t previous = umask(mask);
        const std::string path = dir.Path("umask" + std::to_string(mask));
        const bool written = !pcp::WriteOutputFile(path, "new", 3);
        umask(previous);
        ASSERT_TRUE(written);
        // A new file starts from 0666 less the mask: 022 gives 0644, 077 gives 0600 and 027 gives
        // 0640.
        EXPECT_EQ(ModeOf(path), 0666 & ~mask) << path;
    }
}

TEST_P(OutputFileTest, LinksAreFollowedAndStayLinks) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path("real"));
    WriteFile(dir.Path("real/live.bin"), {'o', 'l', 'd'});
    struct Case {
        std::string link;
        std::string leadsTo;   // as stored in the link
        std::string endsAt;    // the file that receives the bytes
    };
    // A relative target is resolved from the folder the link stands in, not from the working
    // directory.
    const std::vector<Case> cases = {
        {dir.Path("absolute"), dir.Path("real/live.bin"), dir.Path("real/live.bin")},
        {dir.Path("relative"), "real/live.bin", dir.Path("real/live.bin")},
        {dir.Path("chain"), "relative", dir.Path("real/live.bin")},
        {dir.Path("dangling"), "real/new.bin", dir.Path("real/new.bin")},
        {dir.Path("dangling-absolute"), dir.Path("real/new2.bin"), dir.Path("real/new2.bin")},
        {dir.Path("dangling-chain"), "dangling-next", dir.Path("real/new3.bin")},
        {dir.Path("dangling-next"), "real/new3.bin", dir.Path("real/new3.bin")},
    };
    // All links are made before the first write, because some lead to others: "dangling-chain"
    // needs "dangling-next".
    for (const Case& c : cases) {
        std::filesystem::create_symlink(c.leadsTo, c.link);
    }
    std::uint8_t round = 0;
    for (const Case& c : cases) {
        // Several links end at the same file, so each round writes a new pattern; otherwise bytes
        // left by an earlier round could pass for this one's.
        const Bytes bytes = Pattern(700, ++round);
        ASSERT_TRUE(!pcp::WriteOutputFile(c.link, bytes.data(), bytes.size())) << c.link;
        EXPECT_TRUE(std::filesystem::is_symlink(c.link)) << c.link;
        EXPECT_EQ(std::filesystem::read_symlink(c.link).string(), c.leadsTo);
        // symlink_status does not follow links, so the end of the chain must itself be a regular
        // file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(c.endsAt))) << c.endsAt;
        EXPECT_EQ(ReadFile(c.endsAt), bytes) << c.link;
    }
    EXPECT_EQ(Entries(dir.Path("real")), (std::vector<std::string>{"live.bin", "new.bin", "new2.bin", "new3.bin"}));
}

// Renaming a finished file over a device's name would put a plain file in the device's place, so
// the name must still be a character device afterwards.
TEST_P(OutputFileTest, DevicesAreWrittenInPlace) {
    pcp::OutputFile file;
    ASSERT_TRUE(!file.Open("/dev/null"));
    ASSERT_TRUE(file.Write("abc", 3));
    ASSERT_TRUE(!file.Commit());
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    if (!std::filesystem::is_character_file("/dev/full")) {
        GTEST_SKIP() << "needs /dev/full";
    }
    // /dev/full fails every write with ENOSPC, which tests a full disk without filling one.
    const pcp::Error full = pcp::WriteOutputFile("/dev/full", "abc", 3);
    EXPECT_EQ(full.Detail(), pcp::ErrorDetail::kOutputWriteFailed);
    EXPECT_EQ(full.SystemError(), ENOSPC);
    EXPECT_EQ(full.Code(), pcp::ErrorCode::kCannotWrite);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int InChild(Body body) {
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // _exit skips the exit handlers and the test framework's own shutdown. A failed EXPECT in
        // the child would not reach the parent, so the bodies report through their exit status.
        _exit(body());
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return status;
}

TEST_P(OutputFileTest, AnInterruptedWriteLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const Bytes old = Pattern(4000, 5);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string path = dir.Path("out" + std::to_string(signal));
        WriteFile(path, old);
        const int status = InChild([&] {
            pcp::OutputFile file;
            const Bytes fresh = Pattern(300000, 6);
            if (!!file.Open(path) || !file.Write(fresh.data(), fresh.size())) {
                return 2;
            }
            // The signal ends the process with the file still open and uncommitted. No destructor
            // runs, so the temporary file has to go by some other way.
            raise(signal);
            return 3;  // not reached: the signal ends the process
        });
        // The process must still die of the signal itself, so that its parent sees an interruption
        // and not an ordinary exit.
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ", status " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(ReadFile(path), old);
    }
    // The names sort as text, so 15 (SIGTERM) comes between 1 (SIGHUP) and 2 (SIGINT).
    EXPECT_EQ(Entries(dir.Root()), (std::vector<std::string>{"out1", "out15", "out2"}));
}

TEST_P(OutputFileTest, AFileSizeLimitIsAFailedWriteNotTheEndOfTheProcess) {
    TempDir dir;
    const std::string path = dir.Path("out.bin");
    const Bytes old = Pattern(100, 7);
    WriteFile(path, old);
    const int status = InChild([&] {
        // By default SIGXFSZ kills a process that writes past its limit. Setting that action here
        // keeps an inherited "ignore" from making the test pass by itself.
        signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered, to 4096 bytes, so the 100000 bytes written below must
        // run into it.
        limit.rlim_cur = 4096;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        const Bytes fresh = Pattern(100000, 8);
        const pcp::Error result = pcp::WriteOutputFile(path, fresh.data(), fresh.size());
        return result.Detail() == pcp::ErrorDetail::kOutputWriteFailed && result.SystemError() == EFBIG ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(Entries(dir.Root()), std::vector<std::string>{"out.bin"});
}

TEST_P(OutputFileTest, FilesThatMayNotBeWrittenAreRefused) {
    TempDir dir;
    const std::string path = dir.Path("read-only.bin");
    WriteFile(path, {'o'});
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Anyone may create and rename files in this folder, so the refusal can come only from the
    // mode of the file. Replacing by rename needs no write permission on the old file, so the
    // writer has to check for it.
    ASSERT_EQ(chmod(dir.Root().c_str(), 0777), 0);
    // The group is dropped before the user, since after setuid the process no longer has the right
    // to change its group. Status 2 means the set-up failed, 1 a wrong result.
    const int status = InChild([&] {
        // The administrator may write any file: the check runs as nobody.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            return 2;
        }
        const pcp::Error result = pcp::WriteOutputFile(path, "new", 3);
        return result.Detail() == pcp::ErrorDetail::kOutputFileNotWritable && result.SystemError() == EACCES ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(path), Bytes{'o'});
    EXPECT_EQ(Entries(dir.Root()), std::vector<std::string>{"read-only.bin"});
}

#endif  // !_WIN32

}  // namespace
