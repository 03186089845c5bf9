/*
 * Runs the two programs as real processes and checks what a caller can observe: exit status, the
 * whole message, the bytes at the output name and what else lies in the folder. Each test takes a
 * Program as its parameter, has it write an input into the fixture's own folder, and runs it
 * through the shell, except the race, which spawns directly. The reference bytes come from the
 * same program writing to a plain new file, so these tests judge where and how the output arrives,
 * not whether the conversion is right. Listing the folder afterwards is what exposes leftover
 * temporary files.
 */
#include <gtest/gtest.h>

// Links, pipes, devices, file size limits, other users and concurrent
// processes are POSIX matters here; the replacement itself is also tested
// on Windows in output_file_test.cpp.
#if !defined(_WIN32) && defined(PCP_PCPVIEW)

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/picture_file_builder.h"
#include "support/program_run.h"

using namespace pcp;

// POSIX leaves this declaration to the program; the spawned children get the test's own
// environment through it.
extern char** environ;

// What both programs promise about their output name, checked on each.
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::BmpBuilder;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

// The test parameter. Everything in which the two programs differ is held here, so the test bodies
// need no branch on the program's name.
struct Program {
    std::string name;
    std::string executable;
    // Goes into shell commands unquoted, so it must be a single word without characters special to
    // the shell.
    std::string option;  // before the input, if not empty: the viewer writes any name given its format
    // Writes input number `variant` into `dir` and returns its path; every
    // variant converts to a different output.
    std::function<std::string(const TempDir& dir, int variant)> makeInput;
    // The program's whole message for an output it could not create, and
    // for one it could not write; `cause` is the viewer's explanation.
    std::function<std::string(const std::string& output, const std::string& cause)> createFailure;
    std::function<std::string(const std::string& output, const std::string& cause)> writeFailure;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the object's raw bytes.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

std::string BmpInput(const TempDir& dir, int variant) {
    BmpBuilder bmp;
    bmp.width = 3;
    bmp.height = 2;
    // Variants 0 to 7 give 0, 29, 58 and so on up to 203, all distinct and within a byte. The
    // value goes into five of the six pixels.
    const auto v = static_cast<std::uint8_t>(variant * 29);
    bmp.pixels = {{v, 20, 30, 0, 0}, {200, v, 30, 0, 0}, {10, 220, v, 0, 0},
                  {10, 20, 230, 0, 0}, {90, 90, v, 0, 0}, {v, v, 30, 0, 0}};
    const std::string path = dir.Path("in" + std::to_string(variant) + ".bmp");
    WriteFile(path, bmp.Build());
    return path;
}

std::string PictureInput(const TempDir& dir, int variant) {
    viewer_testing::PictureFileBuilder file;
    // This palette entry is all that varies; the picture's codes are the same for every variant.
    file.palette[2] = viewer_testing::Word555(31, static_cast<std::uint32_t>(variant), 9);
    file.codes = viewer_testing::OneColorRows(2, 50);
    const std::string path = dir.Path("in" + std::to_string(variant) + ".pcp");
    WriteFile(path, file.Build());
    return path;
}

std::vector<Program> Programs() {
    return {
        {"bmp2pcp", PCP_BMP2PCP, "", BmpInput,
         [](const std::string& output, const std::string&) {
             // The cause is ignored: this program names only the file, whatever went wrong.
             return "Error creating output file '" + output + "'\n";
         },
         [](const std::string& output, const std::string&) {
             return "Error writing output file '" + output + "'\n";
         }},
        {"pcpview", PCP_PCPVIEW, "--format=bmp", PictureInput,
         [](const std::string& output, const std::string& cause) {
             // With an empty output name the name and its colon are left out, giving "pcpview: the
             // file name is empty" rather than a message with a gap in it.
             return "pcpview: " + (output.empty() ? cause : output + ": " + cause) + "\n";
         },
         [](const std::string& output, const std::string& cause) { return "pcpview: " + output + ": " + cause + "\n"; }},
    };
}

class OutputPaths : public testing::TestWithParam<Program> {
protected:
    // Runs the program with both output streams in the result.
    testing_support::CommandResult Run(const std::string& input, const std::string& output,
                                       const std::string& prefix = "", const std::string& suffix = "") const {
        // The prefix and suffix are pasted in as shell text, so each must bring its own
        // separators, as in "umask 022; ". The redirection stands before the suffix and so applies
        // to the program alone.
        return RunCommand(prefix + Executable() + " " + ShellQuote(input) + " " +
                          ShellQuote(output) + " 2>&1" + suffix);
    }

    // A variant has one fixed path, such as in0.bmp, so asking for the same variant twice rewrites
    // the same file and adds no folder entry.
    std::string Input(int variant = 0) const { return GetParam().makeInput(dir, variant); }
    // The program and its option, quoted for the shell.
    std::string Executable() const {
        const Program& program = GetParam();
        return ShellQuote(program.executable) + (program.option.empty() ? "" : " " + program.option);
    }

    // What the program writes for this input to a plain new file.
    Bytes Expected(const std::string& input) const {
        // The name is reused for each call and must not be the output under test, which would be
        // removed below.
        const std::string path = dir.Path("expected.out");
        const auto result = Run(input, path);
        // An ASSERT would not compile here, since it returns without a value; a failed run is
        // recorded and the test goes on.
        EXPECT_EQ(result.status, 0) << result.output;
        Bytes bytes = ReadFile(path);
        // Removed so that the tests that count or list the folder's entries see only their own
        // files.
        std::filesystem::remove(path);
        return bytes;
    }

    // Lists names beginning with a dot too, so a hidden temporary cannot slip past. The order of
    // directory iteration is unspecified, hence the sort; an empty argument means the test's root
    // folder.
    std::vector<std::string> Entries(const std::string& folder = "") const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? dir.Root() : folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // GoogleTest builds a new fixture for each test, so no test sees another's files.
    TempDir dir;
};

// The returned name becomes the end of the test's name, so program names must be unique and keep
// to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothPrograms, OutputPaths, testing::ValuesIn(Programs()),
                         [](const testing::TestParamInfo<Program>& info) { return info.param.name; });

// Eight runs of different pictures to one name at once, over and over:
// every run succeeds and the name always holds one whole picture.
TEST_P(OutputPaths, RacingRunsEachLeaveOneWholePicture) {
    constexpr int kWriters = 8;
    constexpr int kRounds = 100;
    std::vector<std::string> inputs;
    std::vector<Bytes> pictures;
    for (int i = 0; i < kWriters; ++i) {
        inputs.push_back(Input(i));
        const Bytes picture = Expected(inputs.back());
        // The pictures must differ from each other: the check after each round looks for exactly
        // one match, and two equal pictures would make it fail on correct output.
        ASSERT_EQ(std::count(pictures.begin(), pictures.end(), picture), 0) << "input " << inputs.size();
        pictures.push_back(picture);
    }
    const std::string output = dir.Path("shared.out");

    // One set of file actions serves all the children and silences both streams. Spawning
    // directly, without a shell for each run, starts the eight close together so that they
    // overlap.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int failedRounds = 0;
    // Three failed rounds are enough to show a fault; stopping there keeps the log short and saves
    // the remaining rounds.
    for (int round = 0; round < kRounds && failedRounds < 3; ++round) {
        std::vector<pid_t> children;
        for (const std::string& input : inputs) {
            // The casts only satisfy the signature of posix_spawn. The pointers refer to strings
            // that outlive the call, the path is used as given without a PATH search, and the
            // array must end in a null pointer.
            std::vector<char*> argv = {const_cast<char*>(GetParam().executable.c_str())};
            if (!GetParam().option.empty()) {
                argv.push_back(const_cast<char*>(GetParam().option.c_str()));
            }
            argv.insert(argv.end(), {const_cast<char*>(input.c_str()), const_cast<char*>(output.c_str()), nullptr});
            pid_t child = 0;
            ASSERT_EQ(posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ), 0);
            children.push_back(child);
        }
        int failedRuns = 0;
        // All eight are waited for before the file is read, so the read sees the state the last
        // rename left, and no child runs on into the next round.
        for (const pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            // WEXITSTATUS means something only after a normal exit, so a child ended by a signal
            // is counted as failed first.
            failedRuns += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
        }
        // A mixture of two pictures or a truncated one equals none of them and gives a count of 0.
        const bool whole = std::count(pictures.begin(), pictures.end(), ReadFile(output)) == 1;
        EXPECT_EQ(failedRuns, 0) << "round " << round;
        EXPECT_TRUE(whole) << "round " << round << ": the output is none of the pictures";
        // A round counts once, however many of its runs failed.
        failedRounds += failedRuns != 0 || !whole ? 1 : 0;
    }
    posix_spawn_file_actions_destroy(&quiet);
    EXPECT_EQ(Entries().size(), static_cast<std::size_t>(kWriters + 1));  // the inputs and the output
}

TEST_P(OutputPaths, AFileSizeLimitIsReportedAndKeepsTheOldFile) {
    const std::string input = Input();
    const std::string output = dir.Path("limited.out");
    const Bytes old(300, 'o');
    WriteFile(output, old);
    // No trap: the program itself must keep the signal from ending it.
    for (const char* limit : {"0", "1"}) {
        // The shell sets the limit on itself and the program inherits it. Limit 0 refuses the
        // first byte, while limit 1 admits one block and fails beyond it, so part of the new data
        // may already be on disk when the error comes. The input's output must therefore be larger
        // than one block.
        const auto result = Run(input, output, std::string("ulimit -f ") + limit + "; ");
        EXPECT_EQ(result.status, 1) << "limit " << limit;
        // This is the text of EFBIG, which a write returns only if SIGXFSZ does not end the
        // process first.
        EXPECT_EQ(result.output, GetParam().writeFailure(output, "cannot write the file: File too large"));
        EXPECT_EQ(ReadFile(output), old);
        EXPECT_EQ(Entries(), (std::vector<std::string>{std::filesystem::path(input).filename().string(), "limited.out"}));
    }
}

// The temporary file's name cannot be guessed, and a name planted where an
// older version put its temporary file is never written through.
TEST_P(OutputPaths, PlantedLinksBesideTheOutputAreNeverFollowed) {
    const std::string input = Input();
    const Bytes expected = Expected(input);
    std::filesystem::create_directory(dir.Path("other"));
    const Bytes victim = {'s', 'e', 'c', 'r', 'e', 't'};
    WriteFile(dir.Path("other/victim"), victim);
    const std::string output = dir.Path("out.bin");
    std::filesystem::create_symlink(dir.Path("other/victim"), output + ".partial");
    // Numbers 1 to 99, together with the name without a number, make the 100 links counted at the
    // end.
    for (int i = 1; i < 100; ++i) {
        std::filesystem::create_symlink(dir.Path("other/victim"), output + ".partial" + std::to_string(i));
    }
    const auto result = Run(input, output);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(ReadFile(output), expected);
    // Needed beside the comparison of bytes: if the output were itself a link to a file holding
    // the picture, reading it would give the same bytes.
    EXPECT_FALSE(std::filesystem::is_symlink(output));
    EXPECT_EQ(ReadFile(dir.Path("other/victim")), victim);
    EXPECT_EQ(Entries(dir.Path("other")), std::vector<std::string>{"victim"});
    EXPECT_TRUE(std::filesystem::is_symlink(output + ".partial"));
    EXPECT_EQ(Entries().size(), 1u + 1u + 1u + 100u);  // input, other/, output, the planted links
}

// Follows links and masks off the file type, keeping the permission, set-id and sticky bits. If
// stat fails, the zeroed structure yields mode 0 along with the recorded failure.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST_P(OutputPaths, ReplacedFilesKeepTheirModeAndNewFilesFollowTheUmask) {
    const std::string input = Input();
    for (const mode_t mode : {0600, 0640, 0664}) {
        const std::string output = dir.Path("existing" + std::to_string(mode));
        WriteFile(output, {'o'});
        // The mode is set by chmod because a mode given at creation would be cut down by the
        // test's own umask.
        ASSERT_EQ(chmod(output.c_str(), mode), 0);
        const auto result = Run(input, output, "umask 022; ");
        EXPECT_EQ(result.status, 0) << result.output;
        // 0664 is the telling case: creating the file under umask 022 would leave 0644, so the old
        // mode must be applied explicitly.
        EXPECT_EQ(ModeOf(output), mode);
        EXPECT_EQ(ReadFile(output), Expected(input));
    }
    for (const mode_t mask : {022, 077}) {
        const std::string output = dir.Path("new" + std::to_string(mask));
        char prefix[32];
        // The shell reads the mask as octal, so it is printed as octal: 022 becomes "umask 022; ".
        std::snprintf(prefix, sizeof prefix, "umask %03o; ", static_cast<unsigned>(mask));
        EXPECT_EQ(Run(input, output, prefix).status, 0);
        // Mask 022 gives 0644 and mask 077 gives 0600.
        EXPECT_EQ(ModeOf(output), 0666 & ~mask);
    }
}

// The administrator may write any file and search any folder, so such runs
// drop to an unprivileged user. Returns the command's prefix, or nothing
// when the checks can run as the current user.
bool Unprivileged(std::string& prefix) {
    prefix.clear();
    if (geteuid() != 0) {
        return true;
    }
    // Supplementary groups are dropped as well, or a group permission could still let the run
    // through.
    prefix = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
    return access("/usr/bin/setpriv", X_OK) == 0;
}

TEST_P(OutputPaths, AFileTheUserMayNotWriteIsRefused) {
    const std::string input = Input();
    const std::string folder = dir.Path("shared");
    std::filesystem::create_directory(folder);
    const std::string output = folder + "/taken.out";
    WriteFile(output, {'o', 'l', 'd'});
    std::string prefix;
    if (!Unprivileged(prefix)) {
        GTEST_SKIP() << "running as the administrator without setpriv to drop privileges";
    }
    // The folder is the user's; the file is not the user's to write.
    ASSERT_EQ(chown(folder.c_str(), geteuid() == 0 ? 65534 : geteuid(), static_cast<gid_t>(-1)), 0);
    // The dropped user has to search the root folder and read the input; otherwise the run would
    // fail for a reason other than the one tested.
    ASSERT_EQ(chmod(dir.Root().c_str(), 0755), 0);
    ASSERT_EQ(chmod(input.c_str(), 0644), 0);
    // Run as the administrator, the file belongs to someone else and 0644 lets the program only
    // read it; otherwise the file is the user's own and 0444 takes the write permission away.
    ASSERT_EQ(chmod(output.c_str(), geteuid() == 0 ? 0644 : 0444), 0);
    const auto result = Run(input, output, prefix);
    EXPECT_EQ(result.status, 1);
    // A rename needs permission on the folder only and would succeed here, so the refusal has to
    // come from a check of the file itself.
    EXPECT_EQ(result.output, GetParam().createFailure(output, "the file may not be written: Permission denied"));
    EXPECT_EQ(ReadFile(output), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"taken.out"});
}

TEST_P(OutputPaths, LinksAreFollowedAndStay) {
    const std::string input = Input();
    const Bytes expected = Expected(input);
    std::filesystem::create_directory(dir.Path("real"));
    WriteFile(dir.Path("real/live.out"), {'o', 'l', 'd'});
    // The targets are relative and count from the link's folder, so a program that resolved them
    // from its working directory would miss them.
    std::filesystem::create_symlink("real/live.out", dir.Path("live-link"));
    std::filesystem::create_symlink("real/created.out", dir.Path("dangling-link"));

    for (const char* link : {"live-link", "dangling-link"}) {
        const auto result = Run(input, dir.Path(link));
        EXPECT_EQ(result.status, 0) << link << ": " << result.output;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.Path(link))) << link;
    }
    // Read by their real names, which shows that the data went through the links; the second file
    // did not exist before the run.
    EXPECT_EQ(ReadFile(dir.Path("real/live.out")), expected);
    EXPECT_EQ(ReadFile(dir.Path("real/created.out")), expected);
    EXPECT_EQ(Entries(dir.Path("real")), (std::vector<std::string>{"created.out", "live.out"}));
}

// What the shell wrote to the same file before and after stays.
TEST_P(OutputPaths, StandardOutputIsWrittenWhereItStands) {
    const std::string input = Input();
    const Bytes expected = Expected(input);
    // Error output is not merged in here, since any message would land among the picture's bytes.
    const std::string program = Executable() + " " + ShellQuote(input) + " /dev/stdout";
    const std::string text = dir.Path("grouped.out");
    // The three commands share one file offset: the header takes bytes 0 to 6 and the picture must
    // begin at 7. Opening the file anew with truncation would lose the header.
    auto result = RunCommand("{ echo header; " + program + "; echo trailer; } > " + ShellQuote(text));
    // This is the status of the last echo, so a failure of the program shows up in the bytes
    // instead.
    EXPECT_EQ(result.status, 0);
    Bytes grouped = {'h', 'e', 'a', 'd', 'e', 'r', '\n'};
    grouped.insert(grouped.end(), expected.begin(), expected.end());
    grouped.insert(grouped.end(), {'t', 'r', 'a', 'i', 'l', 'e', 'r', '\n'});
    EXPECT_EQ(ReadFile(text), grouped);

    const std::string log = dir.Path("appended.log");
    WriteFile(log, {'l', 'o', 'g', '\n'});
    result = RunCommand(program + " >> " + ShellQuote(log));
    EXPECT_EQ(result.status, 0);
    Bytes appended = {'l', 'o', 'g', '\n'};
    appended.insert(appended.end(), expected.begin(), expected.end());
    EXPECT_EQ(ReadFile(log), appended);

    const std::string piped = dir.Path("piped.out");
    // A pipe cannot be seeked or renamed over. The status is that of cat, so again the comparison
    // of bytes is what judges the program.
    result = RunCommand(program + " | cat > " + ShellQuote(piped));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile(piped), expected);
}

TEST_P(OutputPaths, ANamedPipeIsWrittenNotReplaced) {
    const std::string input = Input();
    const Bytes expected = Expected(input);
    const std::string pipe = dir.Path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The reader gives up after a while, so a program that never opens the
    // pipe fails the test instead of hanging it.
    const auto result = Run(input, pipe,
                            "timeout 20 cat " + ShellQuote(pipe) + " > " + ShellQuote(dir.Path("received")) + " & ",
                            "; status=$?; wait; exit $status");
    // The suffix saves the program's status before wait can overwrite it, and wait lets cat finish
    // the received file before it is read below.
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(ReadFile(dir.Path("received")), expected);
}

TEST_P(OutputPaths, AFailingDeviceIsAFailedWriteAndStaysADevice) {
    // Every write to this Linux device fails with ENOSPC, which gives a full disk without filling
    // one.
    if (!std::filesystem::is_character_file("/dev/full")) {
        GTEST_SKIP() << "needs /dev/full";
    }
    const std::string input = Input();
    // Through a link first: should the device ever be replaced, only the
    // link in the test's own folder is lost.
    std::filesystem::create_symlink("/dev/full", dir.Path("full"));
    for (const std::string& output : {dir.Path("full"), std::string("/dev/full")}) {
        const auto result = Run(input, output);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, GetParam().writeFailure(output, "cannot write the file: No space left on device"));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("full")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_FALSE(std::filesystem::exists("/dev/full.partial"));
}

TEST_P(OutputPaths, NamesThatCannotBeCreatedAreReportedAndChangeNothing) {
    const std::string input = Input();
    std::filesystem::create_directory(dir.Path("folder"));
    WriteFile(dir.Path("folder/kept"), {'k'});
    // The input is a regular file, so a path that treats it as a folder cannot be resolved.
    const std::string below = input + "/out";
    struct Case {
        std::string output;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {dir.Path("folder"), "it is a directory"},
        {dir.Path("no/such/folder/out"), "the folder '" + dir.Path("no/such/folder") + "' does not exist"},
        {below, "'" + input + "' is not a folder"},
        {"", "the file name is empty"},
    };
    for (const Case& c : cases) {
        const auto result = Run(input, c.output);
        EXPECT_EQ(result.status, 1) << c.output;
        EXPECT_EQ(result.output, GetParam().createFailure(c.output, c.cause));
    }
    EXPECT_EQ(ReadFile(dir.Path("folder/kept")), Bytes{'k'});
    EXPECT_EQ(Entries(dir.Path("folder")), std::vector<std::string>{"kept"});
    // Only the input and the folder: neither the missing folders nor a temporary file were made.
    EXPECT_EQ(Entries().size(), 2u);
}

TEST_P(OutputPaths, AFolderThatCannotBeSearchedIsNamed) {
    std::string prefix;
    if (!Unprivileged(prefix)) {
        GTEST_SKIP() << "running as the administrator without setpriv to drop privileges";
    }
    const std::string input = Input();
    ASSERT_EQ(chmod(dir.Root().c_str(), 0755), 0);
    ASSERT_EQ(chmod(input.c_str(), 0644), 0);
    std::filesystem::create_directory(dir.Path("closed"));
    // Without the execute bit, names inside cannot be looked up even by the owner, who may still
    // read and write the folder.
    ASSERT_EQ(chmod(dir.Path("closed").c_str(), 0600), 0);
    const std::string output = dir.Path("closed/out");
    const auto result = Run(input, output, prefix);
    // Given back before the checks, so that the folder can be inspected and cleaned up whatever
    // they find.
    chmod(dir.Path("closed").c_str(), 0700);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, GetParam().createFailure(output, "the folder '" + dir.Path("closed") +
                                                                  "' cannot be searched: Permission denied"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("closed")));
}

}  // namespace

#endif  // !_WIN32 && PCP_PCPVIEW
