#include <gtest/gtest.h>

// What a hostile local user can try on the output writer: swapping the
// output's name between a file and a link while it is written, planting
// links in shared folders; and what a replacement keeps, what a kill at any
// step leaves, a folder deeper than the longest path, a file system out of
// files. Most need the administrator, who acts as the other users here.
#if defined(__linux__) && defined(PCP_PCPVIEW)

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "planar/planar_image.h"
#include "support/bmp_builder.h"
#include "support/program_run.h"
#include "util/output_file.h"
#include "util/output_target.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::BmpBuilder;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr uid_t kUser = 4242;       // an ordinary user who runs the writer
constexpr uid_t kAttacker = 65534;  // nobody, who attacks it

// What setpriv does, without a program of its own to start each time.
bool BecomeUser(uid_t user) {
    return setgroups(0, nullptr) == 0 && setresgid(user, user, user) == 0 && setresuid(user, user, user) == 0;
}

// Whether `user` may open `path` for reading.
bool MayRead(uid_t user, const std::string& path) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        _exit(BecomeUser(user) && open(path.c_str(), O_RDONLY) >= 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a program with both output streams discarded, as `user` unless 0,
// in the folder `folder` unless -1; returns the wait status.
int Spawn(const std::vector<std::string>& arguments, uid_t user = 0, int folder = -1) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet < 0 || dup2(quiet, STDOUT_FILENO) < 0 || dup2(quiet, STDERR_FILENO) < 0 ||
            (folder >= 0 && fchdir(folder) != 0) || (user != 0 && !BecomeUser(user))) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = -1;
    if (child > 0) {
        waitpid(child, &status, 0);
    }
    return status;
}

bool ExitedZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Removes the writer's output when it is the runner's own file, so that
// the next run meets a new name again.
void RemoveOwnOutput(const std::string& path, uid_t owner) {
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == owner) {
        unlink(path.c_str());
    }
}

struct Runs {
    int times = 1;
    uid_t user = 0;     // 0: as the test runs
    int folder = -1;    // the working folder; -1: the test's
    bool removeOwnOutput = false;
    std::function<bool()> stopWhen = [] { return false; };  // looked at after each run
};

// Every test runs with each writer: both programs, the library's PCX
// writer, and the writer itself with named temporary files.
enum class Writer { kConverter, kViewer, kPcxLibrary, kNamedTemporaries };

const char* NameOf(Writer writer) {
    const char* names[] = {"bmp2pcp", "pcpview", "SavePcx", "NamedTemporaries"};
    return names[static_cast<int>(writer)];
}

void PrintTo(Writer writer, std::ostream* out) { *out << NameOf(writer); }

const std::vector<Writer> kWriters = {Writer::kConverter, Writer::kViewer, Writer::kPcxLibrary,
                                      Writer::kNamedTemporaries};

class WriterTest : public testing::Test {
protected:
    explicit WriterTest(Writer writer) : writer(writer) {}

    void SetUp() override {
        ASSERT_EQ(chmod(dir.Root().c_str(), 0755), 0);
        BmpBuilder bmp;
        bmp.width = 4;
        bmp.height = 3;
        for (int i = 0; i < 12; ++i) {
            bmp.pixels.push_back({static_cast<std::uint8_t>(i * 20), 40, static_cast<std::uint8_t>(250 - i * 9), 0, 0});
        }
        WriteFile(dir.Path("in.bmp"), bmp.Build());
        ASSERT_TRUE(ExitedZero(Spawn({PCP_BMP2PCP, dir.Path("in.bmp"), dir.Path("in.pcp")})));
        ASSERT_EQ(chmod(dir.Path("in.bmp").c_str(), 0644), 0);
        ASSERT_EQ(chmod(dir.Path("in.pcp").c_str(), 0644), 0);
        ASSERT_TRUE(picture.Create(5, 4, 1));
        for (std::uint32_t i = 0; i < picture.DataSize(); ++i) {
            *picture.Pixel(i) = static_cast<std::uint8_t>(i * 37);
        }
        pcp::output_detail::AllowAnonymousTemporaryFiles(writer != Writer::kNamedTemporaries);
    }
    void TearDown() override { pcp::output_detail::AllowAnonymousTemporaryFiles(true); }

    bool IsProgram() const { return writer == Writer::kConverter || writer == Writer::kViewer; }

    std::vector<std::string> Command(const std::string& output) const {
        if (writer == Writer::kConverter) {
            return {PCP_BMP2PCP, dir.Path("in.bmp"), output};
        }
        // Any name: the format is given.
        return {PCP_PCPVIEW, "--format=bmp", dir.Path("in.pcp"), output};
    }

    // The library's writers, in this process.
    bool WriteHere(const std::string& output) const {
        if (writer == Writer::kPcxLibrary) {
            return picture.SavePcx(output.c_str()) == pcp::PcxSaveResult::kOk;
        }
        static const Bytes bytes(3000, 0x5a);
        return !pcp::WriteOutputFile(output, bytes.data(), bytes.size());
    }

    // Writes `output` as `runs` asks; returns how many runs failed.
    int Write(const std::string& output, const Runs& runs = Runs()) const {
        if (IsProgram()) {
            int failed = 0;
            for (int run = 0; run < runs.times; ++run) {
                failed += ExitedZero(Spawn(Command(output), runs.user, runs.folder)) ? 0 : 1;
                if (runs.removeOwnOutput) {
                    RemoveOwnOutput(output, runs.user);
                }
                if (runs.stopWhen()) {
                    break;
                }
            }
            return failed;
        }
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if ((runs.folder >= 0 && fchdir(runs.folder) != 0) || (runs.user != 0 && !BecomeUser(runs.user))) {
                _exit(255);
            }
            int failed = 0;
            for (int run = 0; run < runs.times; ++run) {
                failed += WriteHere(output) ? 0 : 1;
                if (runs.removeOwnOutput) {
                    RemoveOwnOutput(output, runs.user);
                }
                if (runs.stopWhen()) {
                    break;
                }
            }
            _exit(std::min(failed, 254));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : runs.times;
    }

    // What the writer writes to a plain new file.
    Bytes Expected() const {
        const std::string path = dir.Path("expected");
        EXPECT_EQ(Write(path), 0);
        Bytes bytes = ReadFile(path);
        std::filesystem::remove(path);
        EXPECT_FALSE(bytes.empty());
        return bytes;
    }

    // Runs of a program take a process each; the library's run in one.
    // Under the sanitizers a run is slower by far, and the races only show
    // that nothing goes wrong in memory while the name is attacked.
    int RacingRuns() const {
#ifdef __SANITIZE_ADDRESS__
        return IsProgram() ? 4 : 60;
#else
        return IsProgram() ? 60 : 800;
#endif
    }

    const Writer writer;
    TempDir dir;
    pcp::PlanarImage picture;
};

class OutputAttacks : public WriterTest, public testing::WithParamInterface<Writer> {
protected:
    OutputAttacks() : WriterTest(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(EveryWriter, OutputAttacks, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<Writer>& info) { return NameOf(info.param); });

// The races run the writer as the administrator and as an ordinary user.
class OutputRaces : public WriterTest, public testing::WithParamInterface<std::tuple<Writer, uid_t>> {
protected:
    OutputRaces() : WriterTest(std::get<0>(GetParam())), runner(std::get<1>(GetParam())) {}
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs the administrator to act as other users";
        }
        WriterTest::SetUp();
    }
    const uid_t runner;
};

INSTANTIATE_TEST_SUITE_P(EveryWriterAndRunner, OutputRaces,
                         testing::Combine(testing::ValuesIn(kWriters), testing::Values(uid_t{0}, kUser)),
                         [](const testing::TestParamInfo<std::tuple<Writer, uid_t>>& info) {
                             return std::string(NameOf(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) == 0 ? "AsAdministrator" : "AsUser");
                         });

// ---- A helper process that attacks the output name --------------------------

enum class Attack {
    kSwap,            // the name is the attacker's own file, then a link to the victim, in turn
    kPlantAndRemove,  // a link to the victim appears at the name and goes again
};

// Runs an attack as nobody until destroyed.
class Attacker {
public:
    Attacker(Attack attack, const std::string& folder, const std::string& victim) {
        const std::string output = folder + "/out";
        const std::string own = folder + "/own";
        const std::string link = folder + "/link";
        std::fflush(nullptr);
        child = fork();
        if (child != 0) {
            return;
        }
        if (!BecomeUser(kAttacker)) {
            _exit(1);
        }
        for (;;) {
            if (attack == Attack::kSwap) {
                const int fd = open(own.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0666);
                if (fd >= 0) {
                    fchmod(fd, 0666);
                    close(fd);
                }
                rename(own.c_str(), output.c_str());
                symlink(victim.c_str(), link.c_str());
                rename(link.c_str(), output.c_str());
            } else {
                symlink(victim.c_str(), output.c_str());
                unlink(output.c_str());
            }
        }
    }
    ~Attacker() {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    Attacker(const Attacker&) = delete;
    Attacker& operator=(const Attacker&) = delete;

private:
    pid_t child = -1;
};

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct FileState {
    uid_t owner;
    gid_t group;
    mode_t mode;
    Bytes content;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return {status.st_uid, status.st_gid, static_cast<mode_t>(status.st_mode & 07777), ReadFile(path)};
}

std::string Describe(const FileState& state) {
    char text[96];
    std::snprintf(text, sizeof text, "owner %u, group %u, mode %04o, %zu bytes", static_cast<unsigned>(state.owner),
                  static_cast<unsigned>(state.group), static_cast<unsigned>(state.mode), state.content.size());
    return text;
}

// A victim file of `owner`, private to them, in a folder of theirs.
std::string MakeVictim(const TempDir& dir, uid_t owner) {
    const std::string folder = dir.Path("victims");
    std::filesystem::create_directory(folder);
    const std::string victim = folder + "/victim";
    WriteFile(victim, {'s', 'e', 'c', 'r', 'e', 't'});
    EXPECT_EQ(chown(folder.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(chown(victim.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(victim.c_str(), 0600), 0);
    return victim;
}

// Sets a switch under /proc/sys for the lifetime of the object. The switch
// is the whole system's: tests that run side by side take turns, each
// holding a lock on the switch's file, so that each puts back the value it
// found and not another test's.
class KernelSetting {
public:
    KernelSetting(const std::string& path, const std::string& value) : fd(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        if (fd < 0 || flock(fd, LOCK_EX) != 0) {
            return;
        }
        previous = Load();
        set = !previous.empty() && Store(value) && Load() == value;
        wanted = value;
    }
    ~KernelSetting() {
        if (!previous.empty()) {
            Store(previous);
        }
        if (fd >= 0) {
            close(fd);  // and the lock with it
        }
    }
    KernelSetting(const KernelSetting&) = delete;
    KernelSetting& operator=(const KernelSetting&) = delete;
    bool Set() const { return set; }
    // Still as set: a program that changes the switch without taking the
    // lock would void what the test saw meanwhile.
    bool StillSet() const { return set && Load() == wanted; }

private:
    bool Store(const std::string& value) const {
        const std::string line = value + "\n";
        return pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
    }
    std::string Load() const {
        char text[64];
        const ssize_t length = pread(fd, text, sizeof text, 0);
        std::string value(text, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
        value.erase(std::find(value.begin(), value.end(), '\n'), value.end());
        return value;
    }
    int fd;
    std::string previous;
    std::string wanted;
    bool set = false;
};

// The name is swapped between the attacker's own 0666 file and a link to the
// victim while the writer runs. The folder is no sticky one, so the link
// may be followed and the victim get the picture; never the attacker's
// owner or mode.
TEST_P(OutputRaces, ANameSwappedDuringTheRunNeverPassesOneFilesOwnerToAnother) {
    const Bytes picture = Expected();
    const std::string shared = dir.Path("shared");
    std::filesystem::create_directory(shared);
    ASSERT_EQ(chown(shared.c_str(), kAttacker, kAttacker), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    const std::string victim = MakeVictim(dir, runner);
    const FileState before = StateOf(victim);
    const auto damaged = [&] {
        FileState now = StateOf(victim);
        const bool pictureOrOld = now.content == before.content || now.content == picture;
        now.content = before.content;
        return !pictureOrOld || !(now == before);
    };
    {
        const Attacker attacker(Attack::kSwap, shared, victim);
        Runs runs;
        runs.times = RacingRuns();
        runs.user = runner;
        runs.stopWhen = damaged;
        Write(shared + "/out", runs);
    }
    EXPECT_FALSE(damaged()) << "the victim has " << Describe(StateOf(victim)) << ", had " << Describe(before);
    EXPECT_EQ(Entries(dir.Path("victims")), std::vector<std::string>{"victim"});
}

// In a sticky folder with the kernel's link protection on, a link that
// another user planted is never followed: not one that is there before the
// run and leads to no file yet, nor one that comes and goes at the new name
// that the writer is about to make.
TEST_P(OutputRaces, LinksPlantedInAStickyFolderAreNeverFollowed) {
    const KernelSetting protection("/proc/sys/fs/protected_symlinks", "1");
    if (!protection.Set()) {
        GTEST_SKIP() << "cannot switch the kernel's link protection on";
    }
    const std::string sticky = dir.Path("sticky");
    std::filesystem::create_directory(sticky);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    const std::string output = sticky + "/out";
    const std::string victim = MakeVictim(dir, runner);
    const FileState before = StateOf(victim);

    const std::string unmade = dir.Path("victims/unmade");
    ASSERT_EQ(symlink(unmade.c_str(), output.c_str()), 0);
    ASSERT_EQ(lchown(output.c_str(), kAttacker, kAttacker), 0);
    Runs once;
    once.user = runner;
    const int status = Write(output, once);
    if (!protection.StillSet()) {
        GTEST_SKIP() << "another program switched the kernel's link protection off during the run";
    }
    EXPECT_EQ(status, 1) << "written through a planted link";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(unmade)));
    ASSERT_EQ(unlink(output.c_str()), 0);

    {
        const Attacker attacker(Attack::kPlantAndRemove, sticky, victim);
        Runs runs;
        runs.times = RacingRuns();
        runs.user = runner;
        runs.removeOwnOutput = true;
        runs.stopWhen = [&] { return !(StateOf(victim) == before); };
        Write(output, runs);
    }
    if (!protection.StillSet()) {
        GTEST_SKIP() << "another program switched the kernel's link protection off during the attack";
    }
    const FileState after = StateOf(victim);
    EXPECT_EQ(after, before) << "the victim has " << Describe(after) << ", had " << Describe(before);
    EXPECT_EQ(Entries(dir.Path("victims")), std::vector<std::string>{"victim"});
}

// ---- What a replacement keeps ------------------------------------------------

// The text of a command's standard output, or "" when it fails.
std::string Output(const std::string& command) {
    const auto result = RunCommand(command + " 2>/dev/null");
    return result.status == 0 ? result.output : std::string();
}

// The runners of the tests below: the administrator, who also acts as an
// ordinary user when the test runs as the administrator, or just the user
// the test runs as.
std::vector<uid_t> Runners() {
    return geteuid() == 0 ? std::vector<uid_t>{0, kUser} : std::vector<uid_t>{geteuid()};
}

// A file whose access list keeps nobody out although nobody's group may
// read it: lost, the list would let nobody in. Written as the
// administrator and as the file's owner, in a folder of theirs.
TEST_P(OutputAttacks, AccessListsAndAttributesAreKept) {
    const Bytes picture = Expected();
    for (const uid_t runner : Runners()) {
        const std::string folder = dir.Path("by" + std::to_string(runner));
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/listed";
        WriteFile(path, {'o', 'l', 'd'});
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(folder.c_str(), runner, runner), 0);
            ASSERT_EQ(chown(path.c_str(), runner, runner == 0 ? kAttacker : runner), 0);
        }
        const std::string quoted = ShellQuote(path);
        if (RunCommand("setfacl -m u:nobody:--- " + quoted + " 2>&1").status != 0 ||
            RunCommand("setfattr -n user.origin -v kept " + quoted + " 2>&1").status != 0) {
            GTEST_SKIP() << "needs setfacl and setfattr, and a file system with access lists and user attributes";
        }
        const std::string listed = Output("getfacl -cp " + quoted);
        ASSERT_NE(listed.find("user:nobody:---"), std::string::npos) << listed;
        const FileState before = StateOf(path);

        Runs runs;
        runs.user = geteuid() == runner ? 0 : runner;
        ASSERT_EQ(Write(path, runs), 0) << "runner " << runner;
        EXPECT_EQ(ReadFile(path), picture);
        EXPECT_EQ(Output("getfacl -cp " + quoted), listed) << "runner " << runner;
        EXPECT_EQ(Output("getfattr --only-values -n user.origin " + quoted), "kept") << "runner " << runner;
        FileState after = StateOf(path);
        after.content = before.content;
        EXPECT_EQ(after, before) << "runner " << runner << ": " << Describe(after) << " instead of "
                                 << Describe(before);
        if (runner == 0) {
            EXPECT_FALSE(MayRead(kAttacker, path)) << "nobody can read the file";
        }
    }

    // A new file gets its folder's default list, as any new file does.
    const std::string inheriting = dir.Path("inheriting");
    std::filesystem::create_directory(inheriting);
    ASSERT_EQ(RunCommand("setfacl -d -m u:nobody:--- " + ShellQuote(inheriting)).status, 0);
    ASSERT_EQ(Write(inheriting + "/new"), 0);
    const std::string inherited = Output("getfacl -cp " + ShellQuote(inheriting + "/new"));
    EXPECT_NE(inherited.find("user:nobody:---"), std::string::npos) << inherited;
    WriteFile(inheriting + "/plain", {});
    EXPECT_EQ(inherited, Output("getfacl -cp " + ShellQuote(inheriting + "/plain")));
}

// ---- Deeper than the longest path --------------------------------------------

// A chain of folders whose path is longer than the system's longest, made
// and removed one step at a time.
class DeepFolder {
public:
    explicit DeepFolder(const std::string& base) : base(base) {
        int folder = open(base.c_str(), O_PATH | O_DIRECTORY);
        for (int level = 0; level < kLevels && folder >= 0; ++level) {
            mkdirat(folder, kName.c_str(), 0755);
            const int next = openat(folder, kName.c_str(), O_PATH | O_DIRECTORY);
            close(folder);
            folder = next;
        }
        fd = folder;
    }
    ~DeepFolder() {
        if (fd >= 0) {
            close(fd);
        }
        const int folder = open(base.c_str(), O_RDONLY | O_DIRECTORY);
        RemoveTree(folder, kName);
        close(folder);
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    int Fd() const { return fd; }
    static constexpr int kLevels = 24;
    static inline const std::string kName = std::string(200, 'd');

private:
    static void RemoveTree(int parent, const std::string& name) {
        const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (DIR* entries = folder >= 0 ? fdopendir(folder) : nullptr) {
            while (const dirent* entry = readdir(entries)) {
                const std::string entryName = entry->d_name;
                if (entryName != "." && entryName != ".." && unlinkat(folder, entryName.c_str(), 0) != 0) {
                    RemoveTree(folder, entryName);
                }
            }
            closedir(entries);
        }
        unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    }

    std::string base;
    int fd = -1;
};

TEST_P(OutputAttacks, FilesInAFolderDeeperThanTheLongestPathAreReplacedAndMade) {
    const Bytes picture = Expected();
    const DeepFolder deep(dir.Root());
    ASSERT_GE(deep.Fd(), 0);
    ASSERT_GT(DeepFolder::kLevels * (DeepFolder::kName.size() + 1), static_cast<std::size_t>(PATH_MAX));
    for (const uid_t runner : Runners()) {
        ASSERT_EQ(fchownat(deep.Fd(), "", runner, runner, AT_EMPTY_PATH), 0);
        const std::string old = "old" + std::to_string(runner);
        const std::string fresh = "new" + std::to_string(runner);
        const int file = openat(deep.Fd(), old.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0640);
        ASSERT_GE(file, 0);
        ASSERT_EQ(write(file, "old", 3), 3);
        ASSERT_EQ(fchown(file, runner, runner), 0);
        close(file);

        Runs runs;
        runs.folder = deep.Fd();
        runs.user = geteuid() == runner ? 0 : runner;
        for (const std::string& name : {old, fresh}) {
            EXPECT_EQ(Write(name, runs), 0) << name;
            const int written = openat(deep.Fd(), name.c_str(), O_RDONLY);
            ASSERT_GE(written, 0) << name;
            Bytes content(picture.size() + 1);
            const ssize_t length = read(written, content.data(), content.size());
            content.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
            struct stat status {};
            fstat(written, &status);
            close(written);
            EXPECT_EQ(content, picture) << name;
            EXPECT_EQ(status.st_uid, runner) << name;
            if (name == old) {
                EXPECT_EQ(status.st_mode & 07777, 0640u);
            }
        }
    }
}

// ---- A process killed or interrupted at each step ---------------------------

// strace stops the program at the first call of one system call and sends
// it a signal there. SIGKILL may leave at most the whole new file under a
// hidden name beside an existing output, and nothing beside a new one;
// SIGTERM leaves nothing, and the output holds the old content before the
// last step and the new one after it.
TEST_P(OutputAttacks, AProcessKilledAtAnyStepLeavesAtMostWhatIsPromised) {
    if (!IsProgram()) {
        GTEST_SKIP() << "strace runs programs";
    }
    if (access("/usr/bin/strace", X_OK) != 0 || RunCommand("strace -o /dev/null true 2>&1").status != 0) {
        GTEST_SKIP() << "needs strace, allowed to trace";
    }
    const Bytes picture = Expected();
    const Bytes old = {'o', 'l', 'd'};
    const std::string folder = dir.Path("out");
    const std::string output = folder + "/picture";
    // The writer's steps: the bytes, the mode, the name given, the rename.
    for (const char* step : {"write", "fchmod", "linkat", "renameat"}) {
        bool reached = false;
        for (const int signal : {SIGKILL, SIGTERM}) {
            for (const bool existing : {true, false}) {
                std::filesystem::remove_all(folder);
                std::filesystem::create_directory(folder);
                if (existing) {
                    WriteFile(output, old);
                }
                // The leak check at the end of a sanitized program cannot trace
                // a program that is traced already.
                const char* sanitizer = std::getenv("ASAN_OPTIONS");
                std::vector<std::string> command = {
                    "/usr/bin/strace", "-f", "-o", "/dev/null", "-E",
                    std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0", "-e",
                    std::string("inject=") + step + ":signal=" + (signal == SIGKILL ? "KILL" : "TERM") + ":when=1"};
                const std::vector<std::string> program = Command(output);
                command.insert(command.end(), program.begin(), program.end());
                const int status = Spawn(command);
                const std::string where = std::string(step) + ", signal " + std::to_string(signal) +
                                          (existing ? ", existing output" : ", new output");
                // strace ends itself with the signal that ended the program.
                const bool signalled = WIFSIGNALED(status) && WTERMSIG(status) == signal;
                EXPECT_TRUE(ExitedZero(status) || signalled) << where << ": status " << status;
                reached = reached || signalled;

                const bool present = std::filesystem::exists(output);
                const Bytes now = present ? ReadFile(output) : Bytes();
                EXPECT_TRUE(now == picture || (existing ? now == old : !present)) << where;
                std::vector<std::string> left = Entries(folder);
                left.erase(std::remove(left.begin(), left.end(), "picture"), left.end());
                if (existing && signal == SIGKILL && left.size() == 1) {
                    EXPECT_EQ(left.front().rfind(".picture.", 0), 0u) << where << ": " << left.front();
                    EXPECT_EQ(ReadFile(folder + "/" + left.front()), picture) << where << ": a part was left";
                } else {
                    EXPECT_TRUE(left.empty()) << where << ": " << left.size() << " files left, first "
                                              << (left.empty() ? "" : left.front());
                }
            }
        }
        EXPECT_TRUE(reached) << step << " is no step of the writer any more";
    }
}

// An access list that cannot be given to the new file (the system refuses
// here at strace's bidding) stops the run: the old file stays, list and
// all, rather than be replaced by a more open one.
TEST_P(OutputAttacks, AnAccessListThatCannotBeCarriedOverStopsTheRun) {
    if (!IsProgram()) {
        GTEST_SKIP() << "strace runs programs";
    }
    if (access("/usr/bin/strace", X_OK) != 0 || RunCommand("strace -o /dev/null true 2>&1").status != 0) {
        GTEST_SKIP() << "needs strace, allowed to trace";
    }
    const std::string path = dir.Path("listed");
    WriteFile(path, {'o', 'l', 'd'});
    const std::string quoted = ShellQuote(path);
    if (RunCommand("setfacl -m u:nobody:--- " + quoted + " 2>&1").status != 0) {
        GTEST_SKIP() << "needs setfacl and a file system with access lists";
    }
    const std::string listed = Output("getfacl -cp " + quoted);
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::string command = "strace -f -o /dev/null -E " +
                          ShellQuote(std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") +
                                     ":detect_leaks=0") +
                          " -e inject=fsetxattr:error=EOPNOTSUPP";
    for (const std::string& argument : Command(path)) {
        command.append(" ").append(ShellQuote(argument));
    }
    const auto result = RunCommand(command + " 2>&1");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, writer == Writer::kConverter
                                 ? "Error writing output file '" + path + "'\n"
                                 : "pcpview: " + path +
                                       ": cannot give the new file the old one's access list and attributes: "
                                       "Operation not supported\n");
    EXPECT_EQ(ReadFile(path), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(Output("getfacl -cp " + quoted), listed);
    EXPECT_EQ(Entries(dir.Root()), (std::vector<std::string>{"in.bmp", "in.pcp", "listed"}));
}

// ---- A file system out of files ----------------------------------------------

// In a mount namespace of its own, a file system that holds two files.
TEST_P(OutputAttacks, AFileSystemOutOfFilesIsAWriteError) {
    if (geteuid() != 0 || RunCommand("unshare -m true 2>&1").status != 0) {
        GTEST_SKIP() << "needs the administrator and unshare to mount a small file system";
    }
    const std::string mount = dir.Path("small");
    std::filesystem::create_directory(mount);
    for (const bool existing : {true, false}) {
        const std::string output = mount + (existing ? "/old" : "/new");
        std::string command;
        if (IsProgram()) {
            for (const std::string& argument : Command(output)) {
                command.append(" ").append(ShellQuote(argument));
            }
        }
        const std::string script = "mount -t tmpfs -o size=1m,nr_inodes=2 none " + ShellQuote(mount) +
                                   " && echo old > " + ShellQuote(mount + "/old") + " && cd / &&" + command +
                                   "; echo status $?; cat " + ShellQuote(mount + "/old") + "; ls -A " +
                                   ShellQuote(mount);
        if (IsProgram()) {
            const auto result = RunCommand("unshare -m sh -c " + ShellQuote(script) + " 2>&1");
            const std::string message = writer == Writer::kConverter
                                            ? "Error writing output file '" + output + "'\n"
                                            : "pcpview: " + output + ": cannot write the file: No space left on device\n";
            EXPECT_EQ(result.output, message + "status 1\nold\nold\n") << (existing ? "existing" : "new");
            continue;
        }
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if (unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("none", mount.c_str(), "tmpfs", 0, "size=1m,nr_inodes=2") != 0) {
                _exit(2);
            }
            WriteFile(mount + "/old", {'o', 'l', 'd'});
            // The PCX writer's results say only that the file was not made.
            bool failedAsPromised = false;
            if (writer == Writer::kPcxLibrary) {
                failedAsPromised = picture.SavePcx(output.c_str()) != pcp::PcxSaveResult::kOk;
            } else {
                const pcp::Error status = pcp::WriteOutputFile(output, "new", 3);
                failedAsPromised = status.Detail() == pcp::ErrorDetail::kOutputWriteFailed && status.SystemError() == ENOSPC;
            }
            const bool kept = ReadFile(mount + "/old") == Bytes{'o', 'l', 'd'} && Entries(mount).size() == 1;
            _exit(failedAsPromised && kept ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(ExitedZero(status)) << (existing ? "existing" : "new") << ": status " << status;
    }
}

}  // namespace

#endif  // __linux__ && PCP_PCPVIEW
