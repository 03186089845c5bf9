// Every message of the viewer's table (tools/pcpview/messages.h) is one it
// prints: a case for each, run as a user runs it, or the reason that no
// test can make it print. The expected line is the table's template filled
// with the case's values, so a message printed with other words, or not at
// all, fails.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/message_lines.h"
#include "support/program_run.h"
#include "tools/pcpview/messages.h"

#ifdef PCP_PCPVIEW

namespace {

using pcpview::Message;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kViewer = PCP_PCPVIEW;
const std::string kPicture = std::string(PCP_SOURCE_DIR) + "/tests/data/coffee.pcp";

// One run of the viewer and what it must give. Status 1 and the null device are the defaults, for
// a run whose arguments are accepted but whose work fails; Wrong sets 2 for arguments that are
// refused.
struct Invocation {
    std::string arguments;            // quoted for the shell, redirections included
    std::vector<std::string> values;  // the message's values, in order
    int status = 1;
    std::string standardOutput = testing_support::kNullDevice;  // where standard output goes
};

// The run is built by a function and not stored ready, because some arguments and expected values
// hold paths inside a directory that exists only once the test loop has made it.
struct Case {
    Message message;
    std::function<Invocation(const TempDir& dir)> make;
    bool posixOnly = false;  // a POSIX shell's redirection or /dev/full
};

// Status 2 marks a fault in the arguments themselves. The fourth member is not given, so aggregate
// initialisation keeps its default and standard output goes to the null device.
Invocation Wrong(const std::string& arguments, std::vector<std::string> values = {}) {
    return Invocation{arguments, std::move(values), 2};
}

std::vector<Case> Cases() {
    // The lambdas that need this path capture it by value with [=]: they are called after this
    // function has returned, when a reference to the local string would dangle.
    const std::string picture = ShellQuote(kPicture);
    return {
        {Message::kUsage, [](const TempDir&) { return Wrong(""); }},
        {Message::kTryHelp, [](const TempDir&) { return Wrong(""); }},
        {Message::kNoFile, [](const TempDir&) { return Wrong(""); }},
        {Message::kTooManyFiles, [=](const TempDir&) { return Wrong(picture + " a.bmp b.bmp"); }},
        {Message::kInfoTakesOneFile, [=](const TempDir&) { return Wrong("--info " + picture + " a.bmp"); }},
        {Message::kUnknownOption, [=](const TempDir&) { return Wrong("--colour " + picture, {"--colour"}); }},
        {Message::kWidthNeedsValue, [=](const TempDir&) { return Wrong(picture + " --width"); }},
        {Message::kWidthValue, [=](const TempDir&) { return Wrong("--width 401 " + picture, {"401"}); }},
        {Message::kScaleNeedsValue, [=](const TempDir&) { return Wrong(picture + " a.bmp --scale"); }},
        {Message::kScaleValue, [=](const TempDir&) { return Wrong("--scale=0 " + picture + " a.bmp", {"0"}); }},
        {Message::kFormatNeedsValue, [=](const TempDir&) { return Wrong(picture + " a --format"); }},
        {Message::kFormatValue, [=](const TempDir&) { return Wrong("--format gif " + picture + " a", {"gif"}); }},
        {Message::kWidthWithoutPreview, [=](const TempDir&) { return Wrong("--width 50 --info " + picture); }},
        {Message::kScaleWithoutOutput, [=](const TempDir&) { return Wrong("--scale 2 " + picture); }},
        {Message::kFormatWithoutOutput, [=](const TempDir&) { return Wrong("--format png " + picture); }},
        {Message::kOutputNameEnding, [=](const TempDir&) { return Wrong(picture + " out.gif", {"out.gif"}); }},
        {Message::kFileReadingFault,
         [](const TempDir& dir) {
             const std::string missing = dir.Path("missing.pcp");
             return Invocation{ShellQuote(missing), {missing, "cannot open the file: No such file or directory"}};
         }},
        {Message::kStandardInputUnreadable,
         [](const TempDir& dir) { return Invocation{"- < " + ShellQuote(dir.Root()), {"Is a directory"}}; }, true},
        {Message::kPictureFault,
         [](const TempDir& dir) {
             // One hundred zero bytes are below the 388 of the smallest picture, so the length is
             // what gets refused. The values are the path, the offset, which here equals the
             // length, and the fault's text.
             const std::string shortFile = dir.Path("short.pcp");
             WriteFile(shortFile, std::vector<std::uint8_t>(100, 0));
             return Invocation{ShellQuote(shortFile),
                               {shortFile, "100", "the file is 100 bytes long; the smallest picture takes 388"}};
         }},
        {Message::kOutputFault,
         [=](const TempDir& dir) {
             const std::string output = dir.Path("missing/out.bmp");
             return Invocation{picture + " " + ShellQuote(output),
                               {output, "the folder '" + dir.Path("missing") + "' does not exist"}};
         }},
        {Message::kOutputNameFault,
         [=](const TempDir&) { return Invocation{"--format bmp " + picture + " \"\"", {"the file name is empty"}}; }},
        {Message::kCannotWriteStandardOutput, [=](const TempDir&) { return Invocation{picture, {}, 1, "/dev/full"}; },
         true},
    };
}

TEST(PcpviewMessages, EveryMessageIsPrinted) {
    std::set<Message> printed;
    for (const Case& c : Cases()) {
        const std::string_view text = program_text::TemplateText(pcpview::kMessages, c.message);
        SCOPED_TRACE(std::string(text));
        // The message is noted before the Windows skip below. A case marked posixOnly therefore
        // counts as covered there too, and the closing check gets the same set on both platforms.
        printed.insert(c.message);
#ifdef _WIN32
        if (c.posixOnly) {
            continue;
        }
#endif
        // A fresh directory for each case, declared before the run is made and alive until the end
        // of the loop body: the files that make writes into it must still be there when the viewer
        // starts.
        const TempDir dir;
        const Invocation run = c.make(dir);
        // Standard output is left out: the messages go to standard error.
        const auto result =
            testing_support::RunCommand(ShellQuote(kViewer) + " " + run.arguments + " 2>&1 >" + run.standardOutput);
        EXPECT_EQ(result.status, run.status);
        // One run can print several messages: the first three cases all run the viewer without
        // arguments, and each looks for its own line in the same output. So the check asks for one
        // message among the printed text, not for the whole text.
        EXPECT_TRUE(testing_support::PrintsMessage(result.output, text, run.values)) << result.output;
    }
    testing_support::ExpectEveryMessagePrintedOrExcused(
        pcpview::kMessages, printed,
        std::map<Message, std::string>{
            {Message::kFormatFault, "the arguments are checked before: every picture that passes its checks can be "
                                    "written in either format at every scale"},
            {Message::kNoColourConsole, "only a Windows console older than Windows 10 refuses colour escape sequences"},
        });
}

}  // namespace

#endif  // PCP_PCPVIEW
