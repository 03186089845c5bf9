// Every message of the converter's table (tools/pcpconvert/messages.h) is
// one it prints: a case for each, run as a user runs it, or the reason that
// no test can make it print. The expected line is the table's template
// filled with the case's values, so a message printed with other words, or
// not at all, fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/bmp_builder.h"
#include "support/message_lines.h"
#include "support/program_run.h"
#include "tools/pcpconvert/messages.h"
#include "tools/pcpconvert/pcpconvert_run.h"

#ifdef PCP_PCPCONVERT

namespace {

using pcpconvert::Message;
using pcpconvert_tests::kConverter;
using testing_support::kAnyValue;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

// One run of the converter as Case::make describes it: the test builds the shell command from the
// fields and compares the exit status and the printed line with them. The cases fill it by
// position, so the order of the fields matters. An Invocation with no arguments and the default
// status 1 means that the case cannot run here and is passed over.
struct Invocation {
    std::string arguments;            // quoted for the shell
    std::vector<std::string> values;  // the message's values, in order
    // 1 suits a picture that fails, so such cases leave it out; Wrong and WrongAlone give 2, and
    // the cases that expect a note or a report beside finished work give 0.
    int status = 1;
    // How the command is started: "script" gives it a terminal; a prefix of
    // setpriv drops the administrator's rights.
    std::string prefix = "";
    // When this is set, the test builds the command without prefix or standardOutput, so a case
    // cannot combine them.
    bool onTerminal = false;
    std::string standardOutput = "";  // where standard output goes, if not with the messages
};

// Pairs a message with the run that must print it. make is called only when the case's turn comes,
// with a temporary folder of the case's own, so cases can reuse names such as x.bmp or out without
// meeting each other's files.
struct Case {
    Message message;
    std::function<Invocation(const TempDir& dir)> make;
    bool posixOnly = false;  // a terminal, /dev/full, file modes or a POSIX error's words
};

// A 20 x 10 BMP named `name` in `dir`.
std::string Picture(const TempDir& dir, const std::string& name) {
    testing_support::BmpBuilder bmp;
    bmp.width = 20;
    bmp.height = 10;
    // One colour for each pixel: 200 is 20 x 10 and must change with the width and height above.
    bmp.pixels.assign(200, pcp::ColorItem{200, 100, 50, 0, 0});
    const std::string path = dir.Path(name);
    // A name may hold a folder, such as "a/x.bmp", which has to exist before the file is written.
    // The content is a BMP whatever the extension says, so "x.png" from here holds a BMP too.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, bmp.Build());
    return path;
}

Invocation Wrong(const std::string& arguments, std::vector<std::string> values = {}) {
    return Invocation{arguments + " a.png a.pcp", std::move(values), 2};
}

// For a mistake that added names would hide: the number of names itself, or an option whose value
// is missing. "a.png a.pcp -j" has to end there, since a name after -j would stand where its value
// goes.
Invocation WrongAlone(const std::string& arguments, std::vector<std::string> values = {}) {
    return Invocation{arguments, std::move(values), 2};
}

// Two or three inputs whose outputs in out/ would share a name.
Invocation Sharing(const TempDir& dir, const std::vector<std::string>& names) {
    // Each name must have the stem x, as the shared output is taken to be out/x.pcp, and there
    // must be two or three of them: the code below reads inputs[2] whenever the count is not two.
    std::string arguments = "-o " + ShellQuote(dir.Path("out"));
    std::vector<std::string> inputs;
    for (const std::string& name : names) {
        inputs.push_back(Picture(dir, name));
        arguments.append(" ").append(ShellQuote(inputs.back()));
    }
    const std::string output = dir.Path("out/x.pcp");
    // The messages for two inputs take each name as a value of its own, three values with the
    // output. Those for more take one value that lists the names, so {"a/x.bmp", "b/x.bmp",
    // "c/x.bmp"} gives "DIR/a/x.bmp, DIR/b/x.bmp and DIR/c/x.bmp", then the output.
    if (inputs.size() == 2) {
        return Invocation{arguments, {inputs[0], inputs[1], output}};
    }
    std::string list = inputs[0];
    list.append(", ").append(inputs[1]).append(" and ").append(inputs[2]);
    return Invocation{arguments, {list, output}};
}

#ifndef _WIN32
// Whether the test may make a file the converter cannot read: a user's run
// cannot read a file of mode 0; the administrator's can, and drops its
// rights for the run.
bool Unprivileged(std::string& prefix) {
    // The prefix ends in a space because the test puts it straight before the command. For the
    // administrator it is filled in even when setpriv is absent, so it is of use only when the
    // function returns true.
    prefix = geteuid() == 0 ? "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    return geteuid() != 0 || access("/usr/bin/setpriv", X_OK) == 0;
}
#endif

// Nothing is written while the list is built; each lambda makes its files when it is called. The
// values stand in the order in which the message prints them, and kAnyValue takes the place of one
// that the case does not fix.
std::vector<Case> Cases() {
    return {
        {Message::kUsage, [](const TempDir&) { return WrongAlone(""); }},
        {Message::kTryHelp, [](const TempDir&) { return WrongAlone(""); }},
        {Message::kUnknownOption, [](const TempDir&) { return Wrong("--colours", {"--colours"}); }},
        {Message::kFolderNeeded, [](const TempDir&) { return WrongAlone("a.png -o"); }},
        {Message::kNoInput, [](const TempDir& dir) { return WrongAlone("-o " + ShellQuote(dir.Root())); }},
        {Message::kInputAndOutputNeeded, [](const TempDir&) { return WrongAlone("a.png"); }},
        {Message::kInputsNeedFolder, [](const TempDir&) { return WrongAlone("a.png b.png c.pcp"); }},
        {Message::kStandardInputToFolder,
         [](const TempDir& dir) { return WrongAlone("-o " + ShellQuote(dir.Root()) + " -"); }},
        {Message::kForceAndNoClobber, [](const TempDir&) { return Wrong("-f -n"); }},
        {Message::kKeepExtensionWithoutFolder, [](const TempDir&) { return Wrong("--keep-extension"); }},
        {Message::kJobsNeedValue, [](const TempDir&) { return WrongAlone("a.png a.pcp -j"); }},
        {Message::kJobsValue, [](const TempDir&) { return Wrong("-j 10000", {"10000"}); }},
        {Message::kPaletteNeedsValue, [](const TempDir&) { return WrongAlone("a.png a.pcp --palette"); }},
        {Message::kPaletteValue, [](const TempDir&) { return Wrong("--palette=median", {"median"}); }},
        {Message::kMaxPixelsNeedsValue, [](const TempDir&) { return WrongAlone("a.png a.pcp --max-pixels"); }},
        {Message::kMaxPixelsValue, [](const TempDir&) { return Wrong("--max-pixels 0", {"0"}); }},
        {Message::kFitNeedsValue, [](const TempDir&) { return WrongAlone("a.png a.pcp --fit"); }},
        {Message::kFitValue, [](const TempDir&) { return Wrong("--fit=squeeze", {"squeeze"}); }},
        {Message::kGravityNeedsValue, [](const TempDir&) { return WrongAlone("a.png a.pcp --gravity"); }},
        {Message::kGravityValue, [](const TempDir&) { return Wrong("--gravity up", {"up"}); }},
        {Message::kBackgroundNeedsValue, [](const TempDir&) { return WrongAlone("a.png a.pcp --background"); }},
        {Message::kBackgroundValue, [](const TempDir&) { return Wrong("--background=#12345", {"#12345"}); }},
        {Message::kDitherNeedsValue, [](const TempDir&) { return WrongAlone("a.png a.pcp --dither"); }},
        {Message::kDitherValue, [](const TempDir&) { return Wrong("--dither 101", {"101"}); }},

        {Message::kNotAFolder,
         [](const TempDir& dir) {
             // The same file serves as the folder and as the input, so the -o name exists but is
             // not a folder.
             const std::string file = Picture(dir, "x.bmp");
             return Invocation{"-o " + ShellQuote(file) + " " + ShellQuote(file), {file}};
         }},
        {Message::kCannotMakeFolder,
         [](const TempDir& dir) {
             const std::string file = Picture(dir, "x.bmp");
             // A path below a regular file can never be made a folder. The system's words for the
             // reason are left open by kAnyValue.
             const std::string folder = file + "/sub";
             return Invocation{"-o " + ShellQuote(folder) + " " + ShellQuote(file), {folder, kAnyValue}};
         }},

        {Message::kReadingFault,
         [](const TempDir& dir) {
             const std::string missing = dir.Path("missing.png");
             return Invocation{ShellQuote(missing) + " " + ShellQuote(dir.Path("out.pcp")),
                               {missing, "cannot open the file: No such file or directory"}};
         }},
        {Message::kPixelLimit,
         [](const TempDir& dir) {
             // The picture has 20 x 10 = 200 pixels, twice the 100 allowed.
             const std::string input = Picture(dir, "x.bmp");
             return Invocation{"--max-pixels 100 " + ShellQuote(input) + " " + ShellQuote(dir.Path("out.pcp")),
                               {input, "the BMP picture has too many pixels (20 x 10; the limit is 100 pixels)"}};
         }},
        {Message::kWouldReplaceInput,
         [](const TempDir& dir) {
             // -f allows an existing output to be replaced, yet the run must still fail when that
             // output is the input itself.
             const std::string input = Picture(dir, "x.bmp");
             return Invocation{"-f " + ShellQuote(input) + " " + ShellQuote(input), {input, input}};
         }},
        {Message::kOutputIsAPicture,
         [](const TempDir& dir) {
             const std::string output = dir.Path("photo.jpg");
             std::filesystem::copy_file(pcpconvert_tests::kSamples + "coffee.jpg", output);
             return Invocation{ShellQuote(Picture(dir, "x.bmp")) + " " + ShellQuote(output), {output, "JPEG"}};
         }},
        {Message::kOutputIsAnAvifPicture,
         [](const TempDir& dir) {
             const std::string output = dir.Path("photo.avif");
             // The count 4 is needed because the literal starts with a zero byte, at which a plain
             // string would end. "ftypavif" is a literal apart because its f would otherwise be
             // read as one more hex digit of \x1C. The size given, 0x1C = 28, is the length of the
             // whole: 4 + 8 + 16 bytes.
             const std::string head = std::string("\0\0\0\x1C", 4) + "ftypavif" + std::string(16, '\0');
             WriteFile(output, std::vector<std::uint8_t>(head.begin(), head.end()));
             return Invocation{ShellQuote(Picture(dir, "x.bmp")) + " " + ShellQuote(output), {output}};
         }},
        {Message::kOutputIsNotAPicture,
         [](const TempDir& dir) {
             const std::string output = dir.Path("notes.txt");
             WriteFile(output, {'k', 'e', 'e', 'p', '\n'});
             return Invocation{ShellQuote(Picture(dir, "x.bmp")) + " " + ShellQuote(output), {output}};
         }},
        {Message::kOutputUnreadable,
         [](const TempDir& dir) {
             const std::string output = dir.Path("private.pcp");
             WriteFile(output, {'k', 'e', 'e', 'p'});
             const std::string input = Picture(dir, "x.bmp");
             Invocation run{ShellQuote(input) + " " + ShellQuote(output),
                            {output, "cannot open the file: Permission denied"}};
#ifndef _WIN32
             // The empty Invocation tells the test to pass over this case: an administrator who
             // cannot drop the rights would read the file in spite of its mode.
             if (!Unprivileged(run.prefix)) {
                 return Invocation{};
             }
             // The folder and the input are the run's to read, the output not.
             EXPECT_EQ(chmod(dir.Root().c_str(), 0777), 0);
             EXPECT_EQ(chmod(input.c_str(), 0644), 0);
             // The mode is taken away last, after the file has been written; from then on an
             // ordinary user cannot open it.
             EXPECT_EQ(chmod(output.c_str(), 0), 0);
#endif
             return run;
         },
         true},
        {Message::kTwoShareAnOutput, [](const TempDir& dir) { return Sharing(dir, {"a/x.bmp", "b/x.bmp"}); }},
        {Message::kTwoShareAnOutputByExtension, [](const TempDir& dir) { return Sharing(dir, {"x.bmp", "x.png"}); }},
        {Message::kSomeShareAnOutput,
         [](const TempDir& dir) { return Sharing(dir, {"a/x.bmp", "b/x.bmp", "c/x.bmp"}); }},
        {Message::kSomeShareAnOutputByExtension,
         [](const TempDir& dir) { return Sharing(dir, {"x.bmp", "x.png", "x.gif"}); }},
        {Message::kCannotWriteStandardOutput,
         [](const TempDir& dir) {
             Invocation run{ShellQuote(Picture(dir, "x.bmp")) + " -", {}};
             // Each write to /dev/full fails as on a full disk, so the converter can open its
             // output but not write to it.
             run.standardOutput = "/dev/full";
             return run;
         },
         true},
        {Message::kOutputFault,
         [](const TempDir& dir) {
             // The folder "missing" is never created, and the message must name the folder as well
             // as the output.
             const std::string output = dir.Path("missing/out.pcp");
             return Invocation{ShellQuote(Picture(dir, "x.bmp")) + " " + ShellQuote(output),
                               {output, "the folder '" + dir.Path("missing") + "' does not exist"}};
         }},
        {Message::kOutputNameFault,
         [](const TempDir& dir) {
             // The quoted pair reaches the converter as an argument of no characters; without the
             // quotes the shell would pass no second name at all.
             return Invocation{ShellQuote(Picture(dir, "x.bmp")) + " \"\"", {"the file name is empty"}};
         }},

        {Message::kGivenTwice,
         [](const TempDir& dir) {
             // A repeated input is noted but is no failure, so the status is 0, and the note must
             // appear in spite of -q.
             const std::string input = Picture(dir, "x.bmp");
             return Invocation{"-q -o " + ShellQuote(dir.Path("out")) + " " + ShellQuote(input) + " " +
                                   ShellQuote(input),
                               {input}, 0};
         }},
        {Message::kSameFile,
         [](const TempDir& dir) {
             const std::string input = Picture(dir, "x.bmp");
             // Another spelling of the same path, so that comparing the names as text would not
             // find the repeat. The message takes both names as a single value, joined by "and".
             const std::string other = dir.Path("./x.bmp");
             return Invocation{"-q -o " + ShellQuote(dir.Path("out")) + " " + ShellQuote(input) + " " +
                                   ShellQuote(other),
                               {input + " and " + other}, 0};
         }},
        {Message::kConverted,
         [](const TempDir& dir) {
             const std::string input = Picture(dir, "x.bmp");
             const std::string output = dir.Path("x.pcp");
             return Invocation{"-v " + ShellQuote(input) + " " + ShellQuote(output), {input, output}, 0};
         }},
        {Message::kSkipped,
         [](const TempDir& dir) {
             const std::string input = Picture(dir, "x.bmp");
             const std::string output = dir.Path("x.pcp");
             // An empty file is enough to make the output exist, which gives -n something to leave
             // alone; a skipped picture still ends with status 0.
             WriteFile(output, {});
             return Invocation{"-n -v " + ShellQuote(input) + " " + ShellQuote(output), {input, output}, 0};
         }},
        {Message::kSummary,
         [](const TempDir& dir) {
             return Invocation{"-o " + ShellQuote(dir.Path("out")) + " " + ShellQuote(Picture(dir, "x.bmp")) + " " +
                                   ShellQuote(Picture(dir, "y.bmp")),
                               {"2", "0", "0", kAnyValue}, 0};
         }},
        {Message::kProgress,
         [](const TempDir& dir) {
             // With one job the pictures are done one after the other, so the line for 1 of 2 is
             // sure to be drawn.
             Invocation run{"-j 1 -o " + ShellQuote(dir.Path("out")) + " " + ShellQuote(Picture(dir, "x.bmp")) + " " +
                                ShellQuote(Picture(dir, "y.bmp")),
                            {"1", "2", kAnyValue, kAnyValue}, 0};
             run.onTerminal = true;
             return run;
         },
         true},
        // Before the first picture is done, a failure's message is drawn
        // over with the line as it starts.
        {Message::kProgressStarting,
         [](const TempDir& dir) {
             // The missing input comes first and there is one job, so it fails while the count of
             // pictures done is still 0. The status stays at the default 1 because of that
             // failure.
             Invocation run{"-j 1 -o " + ShellQuote(dir.Path("out")) + " " + ShellQuote(dir.Path("missing.png")) +
                                " " + ShellQuote(Picture(dir, "y.bmp")),
                            {"0", "2"}};
             run.onTerminal = true;
             return run;
         },
         true},
    };
}

// Runs each case in a folder of its own and looks for the filled template in what was printed,
// then checks the whole table against the messages that had a case. The checks are EXPECTs, so one
// failing case does not keep the later ones from running.
TEST(PcpconvertMessages, EveryMessageIsPrinted) {
    std::set<Message> printed;
    for (const Case& c : Cases()) {
        const std::string_view text = program_text::TemplateText(pcpconvert::kMessages, c.message);
        SCOPED_TRACE(std::string(text));
        // Noted before either way of passing over a case, so that a message whose case cannot run
        // on this system still counts as having one in the check at the end.
        printed.insert(c.message);
#ifdef _WIN32
        if (c.posixOnly) {
            continue;
        }
#endif
        const TempDir dir;
        const Invocation run = c.make(dir);
        // Both halves are needed: the cases for kUsage and kTryHelp also have no arguments, but
        // they expect status 2 and must run.
        if (run.arguments.empty() && run.status == 1) {
            GTEST_LOG_(INFO) << "not run: the administrator cannot drop its rights here";
            continue;
        }
        const std::string command = ShellQuote(kConverter) + " " + run.arguments;
        // The redirection goes after 2>&1 in the command, so standard error already points at the
        // captured output when standard output is sent elsewhere. The other way round, the message
        // would go to /dev/full too.
        const std::string redirection = run.standardOutput.empty() ? "" : " >" + run.standardOutput;
        // script runs the command on a terminal of its own; -e hands back the command's exit
        // status, which is checked below, and the transcript goes to /dev/null. The command is
        // quoted once more because script gets it as one argument and passes it to a shell.
        const auto result = run.onTerminal
                                ? testing_support::RunCommand("script -qec " + ShellQuote(command) + " /dev/null")
                                : testing_support::RunCommand(run.prefix + command + " 2>&1" + redirection);
        EXPECT_EQ(result.status, run.status) << result.output;
        EXPECT_TRUE(testing_support::PrintsMessage(result.output, text, run.values)) << result.output;
    }
    // A message added to the table needs a case above or an entry here with the reason why no test
    // can make it print.
    testing_support::ExpectEveryMessagePrintedOrExcused(
        pcpconvert::kMessages, printed,
        std::map<Message, std::string>{
            {Message::kNoMemory,
             "the library answers a picture's own want of memory with a message of its own; this one is for what "
             "fails beside the picture, which needs a system almost out of memory"},
        });
}

}  // namespace

#endif  // PCP_PCPCONVERT
