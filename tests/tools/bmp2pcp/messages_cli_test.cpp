// Every message of the converter's table (tools/bmp2pcp/messages.h) is one
// it prints: a case for each, run as a user runs it, or the reason that no
// test can make it print. The expected line is the table's template filled
// with the case's values, so a message printed with other words, or not at
// all, fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/message_lines.h"
#include "support/program_run.h"
#include "tools/bmp2pcp/messages.h"

namespace {

using bmp2pcp::Message;
using testing_support::BmpBuilder;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kConverter = PCP_BMP2PCP;

// What a case hands to the test. The arguments go into a shell command line as they stand, so each
// path in them must already be quoted, while the values stay unquoted because they are compared
// with what the converter prints.
struct Invocation {
    std::string arguments;            // quoted for the shell
    std::vector<std::string> values;  // the message's values, in order
};

// `make` runs only when the test reaches the case, so the files it writes go into the directory of
// that run.
struct Case {
    Message message;
    std::function<Invocation(const TempDir& dir)> make;
    bool posixOnly = false;  // needs /dev/full
};

// A small good BMP with one field bent.
std::string Bmp(const TempDir& dir, const std::string& name, const std::function<void(BmpBuilder&)>& bend) {
    BmpBuilder bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.pixels.assign(4, pcp::ColorItem{10, 20, 30, 0, 0});
    // The bend comes after the defaults, so whatever it sets wins. One that changes the width or
    // height must also see to the four pixels, which fit only 2 x 2.
    bend(bmp);
    const std::string path = dir.Path(name);
    WriteFile(path, bmp.Build());
    return path;
}

// For the cases whose fault lies in the output: the input must pass, or the converter would
// complain of it first.
std::string Good(const TempDir& dir) {
    return Bmp(dir, "good.bmp", [](BmpBuilder&) {});
}

// Arguments for one input and the output out.pcp.
std::string InputAndOutput(const TempDir& dir, const std::string& input) {
    return ShellQuote(input) + " " + ShellQuote(dir.Path("out.pcp"));
}

std::vector<Case> Cases() {
    // Makes a case from one bent field. `named` tells whether the message's only value is the
    // input's path or it has none.
    const auto refused = [](Message message, const char* name, std::function<void(BmpBuilder&)> bend,
                            bool named = true) {
        // Captured by value, since the case is run long after the parameters of `refused` are
        // gone.
        return Case{message, [=](const TempDir& dir) {
                        const std::string input = Bmp(dir, name, bend);
                        return Invocation{InputAndOutput(dir, input),
                                   named ? std::vector<std::string>{input} : std::vector<std::string>{}};
                    }};
    };
    // The first case gives no arguments at all, and its value is the converter's path as the
    // command line names it.
    return {
        {Message::kSyntax, [](const TempDir&) { return Invocation{"", {kConverter}}; }},
        {Message::kCannotReadInput,
         [](const TempDir& dir) {
             return Invocation{InputAndOutput(dir, dir.Path("missing.bmp")), {dir.Path("missing.bmp")}};
         }},
        {Message::kNotBmp,
         [](const TempDir& dir) {
             WriteFile(dir.Path("text.bmp"), {'h', 'e', 'l', 'l', 'o'});
             return Invocation{InputAndOutput(dir, dir.Path("text.bmp")), {dir.Path("text.bmp")}};
         }},
        refused(Message::kNotVersion3, "core.bmp", [](BmpBuilder& bmp) { bmp.headerSize = 12; }),
        refused(Message::kPlanes, "planes.bmp", [](BmpBuilder& bmp) { bmp.planes = 2; }, false),
        refused(Message::kNot24Bit, "bits.bmp", [](BmpBuilder& bmp) { bmp.bitsPerPixel = 32; }, false),
        refused(Message::kCompressed, "compressed.bmp", [](BmpBuilder& bmp) { bmp.compression = 1; }, false),
        {Message::kNoPixels,
         [](const TempDir& dir) {
             const std::string input = Bmp(dir, "empty.bmp", [](BmpBuilder& bmp) {
                 bmp.width = 0;
                 bmp.pixels.clear();
             });
             // Only the width was bent, so the height is still the 2 that `Bmp` sets.
             return Invocation{InputAndOutput(dir, input), {input, "0", "2"}};
         }},
        refused(Message::kInvalidHeight, "height.bmp", [](BmpBuilder& bmp) {
            // The one 32-bit height whose sign cannot be turned: a negative height means rows
            // stored top-down, and 2147483648 does not fit.
            bmp.height = INT32_MIN;
            bmp.pixels.clear();
        }),
        {Message::kTooLarge,
         [](const TempDir& dir) {
             // The header alone: the pixels are never read.
             const std::string input = Bmp(dir, "huge.bmp", [](BmpBuilder& bmp) {
                 // 20000 x 20000 is 400 million pixels, about 1.2 GB at three bytes each.
                 bmp.width = 20000;
                 bmp.height = 20000;
                 bmp.pixels.clear();
             });
             return Invocation{InputAndOutput(dir, input), {input, "20000", "20000"}};
         }},
        {Message::kCannotCreateOutput,
         [](const TempDir& dir) {
             // Nothing creates the directory "missing", so the output cannot be opened although
             // the input is good.
             const std::string output = dir.Path("missing/out.pcp");
             return Invocation{ShellQuote(Good(dir)) + " " + ShellQuote(output), {output}};
         }},
        {Message::kCannotWriteOutput,
         [](const TempDir& dir) { return Invocation{ShellQuote(Good(dir)) + " /dev/full", {"/dev/full"}}; }, true},
    };
}

TEST(Bmp2pcpMessages, EveryMessageIsPrinted) {
    std::set<Message> printed;
    for (const Case& c : Cases()) {
        const std::string_view text = program_text::TemplateText(bmp2pcp::kMessages, c.message);
        SCOPED_TRACE(std::string(text));
        // Noted before the skip below, so that on Windows a case that needs /dev/full still counts
        // as covered.
        printed.insert(c.message);
#ifdef _WIN32
        if (c.posixOnly) {
            continue;
        }
#endif
        const TempDir dir;
        const Invocation run = c.make(dir);
        // `RunCommand` captures standard output alone; 2>&1 brings in what the converter writes to
        // standard error.
        const auto result = testing_support::RunCommand(ShellQuote(kConverter) + " " + run.arguments + " 2>&1");
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(testing_support::PrintsMessage(result.output, text, run.values)) << result.output;
        // A refused conversion must leave no output behind. The two output cases write elsewhere,
        // so for them this holds trivially.
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out.pcp")));
    }
    // The map gives the reason for each message that has no case above; a new message needs either
    // a case or an entry here.
    testing_support::ExpectEveryMessagePrintedOrExcused(
        bmp2pcp::kMessages, printed,
        std::map<Message, std::string>{
            {Message::kNoMemory,
             "the memory a conversion holds is a few hundred kilobytes whatever the picture's size: under every "
             "limit at which the program still starts, it converts"},
            {Message::kFault, "no input makes the library fail in a way the converter does not expect"},
        });
}

}  // namespace
