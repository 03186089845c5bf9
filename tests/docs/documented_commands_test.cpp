/*
 * Runs the Python runner as a child process and judges it from outside, by its exit status and by
 * phrases in what it prints. Each test asks RunnerCanRun first and skips when it says no. One then
 * has the runner check the documents of its own choice; the other two write a made-up Markdown
 * text with Document, hand its quoted path to Runner and search the captured output. The expected
 * phrases carry line numbers of those made-up texts, so a line added or removed there shifts the
 * numbers expected after it. On Windows the helpers are not compiled and the tests only skip.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/program_run.h"
#include "support/scratch_files.h"

// The documents' commands are run by tests/docs/run-documented-commands.py
// in a fresh clone (CI's step); here the documents' form is checked on every
// build, and the runner is shown to refuse what it must.
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// Only the test bodies outside Windows call these helpers, and unused functions in an unnamed
// namespace draw compiler warnings, hence the guard around them.
const std::string kRunner = std::string(PCP_SOURCE_DIR) + "/tests/docs/run-documented-commands.py";

// Looks for the interpreter at the same fixed path that Runner starts. A .git that is a file, as
// in a linked worktree, counts as well as a folder; an unpacked source archive has neither, so
// there the tests skip instead of failing.
bool RunnerCanRun() {
    return fs::exists("/usr/bin/python3") && fs::exists(fs::path(PCP_SOURCE_DIR) / ".git");
}

// The arguments reach the shell as they stand, so a caller quotes any path itself. The error
// stream is folded into the output, so that a Python traceback shows up in the failure message.
testing_support::CommandResult Runner(const std::string& arguments) {
    return testing_support::RunCommand("/usr/bin/python3 " + testing_support::ShellQuote(kRunner) + " " + arguments +
                                       " 2>&1");
}

// Binary mode keeps the line ends as written. The unnamed stream is destroyed at the end of its
// statement, which closes the file, so the text is written out before the runner is given the
// path.
std::string Document(const std::string& name, const std::string& text) {
    const std::string path = testing_support::ScratchPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}
#endif

TEST(DocumentedCommands, EveryDocumentNamesItsBlocksLanguagesAndOnlyPathsThatExist) {
#ifdef _WIN32
    GTEST_SKIP() << "the runner is a Linux tool";
#else
    // GTEST_SKIP leaves only the function it stands in, so this check is repeated in each test
    // body and cannot move into a shared helper.
    if (!RunnerCanRun()) {
        GTEST_SKIP() << "needs /usr/bin/python3 and the repository's history";
    }
    const auto result = Runner("--check");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("in order"), std::string::npos) << result.output;
#endif
}

// Each fault of form that the runner refuses before it runs anything.
TEST(DocumentedCommands, TheCheckRefusesEachFaultOfForm) {
#ifdef _WIN32
    GTEST_SKIP() << "the runner is a Linux tool";
#else
    if (!RunnerCanRun()) {
        GTEST_SKIP() << "needs /usr/bin/python3 and the repository's history";
    }
    const std::string document = Document("faults.md",
                                          "# Faults\n"
                                          "\n"
                                          "```\n"                              // line 3
                                          "pcpconvert in.jpg out.pcp\n"
                                          "```\n"
                                          "\n"
                                          "<!-- not run: -->\n"                // line 7
                                          "```sh\n"
                                          "true\n"
                                          "```\n"
                                          "\n"
                                          "<!-- not run: a reason -->\n"       // line 12
                                          "```c\n"
                                          "int x;\n"
                                          "```\n"
                                          "\n"
                                          "<!-- not run: nothing below -->\n"  // line 17
                                          "\n"
                                          "Text.\n"
                                          "\n"
                                          "<!-- not run: the fuzzer for long -->\n"
                                          "```sh\n"
                                          "fuzz/no-such-script.sh 60\n"
                                          "```\n"
                                          "\n"
                                          "The script `tools/no-such-tool.sh` and the MIME type `image/x-none`.\n"
                                          "\n"
                                          "```console\n"                       // line 28
                                          "output without a prompt\n"
                                          "```\n");
    const auto result = Runner("--check " + testing_support::ShellQuote(document));
    // An uncaught Python exception also ends with status 1, so it takes the phrases below to tell
    // a refusal from a crash.
    EXPECT_EQ(result.status, 1) << result.output;
    // The colon before each number keeps it whole: ":3:" is not found inside ":13:".
    for (const std::string expected : {
             ":3: a fenced block without a language",
             ":7: 'not run' without a reason",
             ":12: 'not run' above a c block",
             ":17: a 'not run' marker that stands above no block",
             ":22: names fuzz/no-such-script.sh, which the repository lacks",
             "names tools/no-such-tool.sh in the text, which the repository lacks",
             ":28: a console block without a line that starts with '$ '",
         }) {
        EXPECT_NE(result.output.find(expected), std::string::npos) << expected << "\n" << result.output;
    }
    // A MIME type is no path, though its first word is a folder's name.
    EXPECT_EQ(result.output.find("image/x-none"), std::string::npos) << result.output;
#endif
}

// Run in a clone: a failing command, a named file that is not there after
// the block, a file below ~ that is not there; a marked block is listed and
// not run, and blocks that work pass.
TEST(DocumentedCommands, TheRunFailsOnAFailingCommandAndOnAMissingFile) {
#ifdef _WIN32
    GTEST_SKIP() << "the runner is a Linux tool";
#else
    if (!RunnerCanRun()) {
        GTEST_SKIP() << "needs /usr/bin/python3 and the repository's history";
    }
    // The blocks at 1 and 26 work, those at 6, 12 and 17 fail, and the one at 22 is marked. The
    // commands at 12 and 17 themselves succeed, through true and "|| true", so only the look for
    // the named files can fail them. The last block needs made.txt from the first and no
    // reached.txt, so it also shows that blocks share their home folder and that a block stops at
    // its first failing command.
    const std::string document = Document("run.md",
                                          "```sh\n"  // line 1
                                          "mkdir -p ~/.local/bin && echo made > ~/.local/made.txt\n"
                                          "test -f samples/coffee.jpg && test \"$PWD\" = \"$(git rev-parse --show-toplevel)\"\n"
                                          "```\n"
                                          "\n"
                                          "```sh\n"  // line 6
                                          "true\n"
                                          "false\n"
                                          "echo not reached > reached.txt\n"
                                          "```\n"
                                          "\n"
                                          "```console\n"  // line 12
                                          "$ true samples/no-such-picture.jpg\n"
                                          "samples/shown-as-output-only.jpg\n"
                                          "```\n"
                                          "\n"
                                          "```bash\n"  // line 17
                                          "cat ~/.local/made.txt ~/.local/never-made.txt || true\n"
                                          "```\n"
                                          "\n"
                                          "<!-- not run: a reason of its own -->\n"
                                          "```sh\n"  // line 22
                                          "false\n"
                                          "```\n"
                                          "\n"
                                          "```sh\n"  // line 26
                                          "test ! -e reached.txt && cat ~/.local/made.txt\n"
                                          "```\n");
    const auto result = Runner(testing_support::ShellQuote(document));
    EXPECT_EQ(result.status, 1) << result.output;
    // The six blocks split into 2 run, 1 not run and 3 failed, so "run" counts the successes
    // alone. A runner that gave up at the first failure could not reach these sums.
    for (const std::string expected : {
             ":6: ended with status 1",
             ":12: names samples/no-such-picture.jpg, which did not exist after it ran",
             ":17: names ~/.local/never-made.txt, which did not exist after it ran",
             ":22: not run: a reason of its own",
             "2 blocks of commands run; 1 not run:",
             "3 failed:",
         }) {
        EXPECT_NE(result.output.find(expected), std::string::npos) << expected << "\n" << result.output;
    }
    // A console block's output is not a command: its paths are not looked for.
    EXPECT_EQ(result.output.find("shown-as-output-only"), std::string::npos) << result.output;
#endif
}

}  // namespace
