// pcpconvert destroys nothing it was not asked to make: an existing output
// that is not a pair-coded picture is kept unless -f, an input is never an
// output, clashing inputs are refused while the rest is converted, -n skips;
// and what it says about each picture (-v, the summary, names escaped).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <paircoded/paircoded.hpp>

#include "support/bmp_builder.h"
#include "support/program_run.h"
#include "tools/pcpconvert/pcpconvert_run.h"

namespace {

using pcpconvert_tests::Convert;
using pcpconvert_tests::kConverter;
using pcpconvert_tests::kSamples;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;
using Bytes = std::vector<std::uint8_t>;

// Used here only to turn a recorded picture into a PNG, so that the tests have a PNG file to work
// with.
const std::string kViewer = PCP_PCPVIEW;
// Pair-coded pictures that these tests copy or read. One of them in an output's place shows what
// happens to an earlier result, because its bytes differ from those of the picture being
// converted.
const std::string kRecorded = std::string(PCP_SOURCE_DIR) + "/tests/data/";

// Puts a space before each name, the first too, so the result can be appended straight to an
// option string. The names {a, b} become " 'a' 'b'" if the shell quoting uses single quotes, and
// an empty list adds nothing.
std::string Quoted(const std::vector<std::string>& names) {
    std::string line;
    for (const std::string& name : names) {
        line += ' ';
        line += ShellQuote(name);
    }
    return line;
}

// Decodes the whole file instead of looking at its name or size. Decode gives back an error that
// tests true on failure, hence the negation; an empty file is answered false before the decoder is
// called.
bool IsPairCoded(const std::string& path) {
    const Bytes file = ReadFile(path);
    pcp::RgbPicture picture;
    return !file.empty() && !pcp::Decode(file.data(), file.size(), picture);
}

// The bytes that converting `input` gives, by itself into a fresh name.
Bytes FreshConversion(const TempDir& dir, const std::string& input) {
    const std::string fresh = dir.Path("fresh.pcp");
    // The name is used again by every call in the same folder. Without the removal, a conversion
    // that failed would leave the previous call's bytes to be returned as if they were this
    // input's.
    std::filesystem::remove(fresh);
    // This has to be EXPECT: ASSERT leaves the function with a plain return, which does not
    // compile in one that returns a value. After a failure the function goes on and returns
    // whatever the read gives, and the test is already marked as failed.
    EXPECT_EQ(Convert(ShellQuote(input) + " " + ShellQuote(fresh)).status, 0);
    return ReadFile(fresh);
}

// "pcpconvert: 1 converted, 0 skipped, 2 failed in 0.3 s\n", any time.
std::regex Summary(int converted, int skipped, int failed) {
    // Meant for regex_match, which must match the whole text, so a message before or after the
    // summary makes the check fail. Only the time is left open: Summary(1, 0, 2) fixes "1
    // converted, 0 skipped, 2 failed".
    return std::regex("pcpconvert: " + std::to_string(converted) + " converted, " + std::to_string(skipped) +
                      " skipped, " + std::to_string(failed) + " failed in [0-9.]+ s\n");
}

#ifdef _WIN32
// GTEST_SKIP returns from the function it stands in, so the macro belongs directly in a test's
// body and before any work. In a helper it would leave only the helper.
#define SKIP_ON_WINDOWS(why) GTEST_SKIP() << why
#else
// Does nothing but still takes the semicolon after it; the reason is dropped without being
// evaluated.
#define SKIP_ON_WINDOWS(why) (void)0
#endif

// `pcpconvert a.jpg b.jpg` with b.jpg a photograph: b.jpg is kept byte for
// byte and the message says what it is; -f replaces it. A pair-coded
// picture or an empty file holds nothing to lose and is replaced unasked.
TEST(PcpconvertOutputs, AnOutputThatIsNotAPairCodedPictureIsKeptUnlessForced) {
    const TempDir dir;
    const std::string input = dir.Path("a.jpg");
    std::filesystem::copy_file(kSamples + "coffee.jpg", input);
    // Taken once, before any case runs. Later comparisons with it rely on the same input giving
    // the same bytes on every run.
    const Bytes expected = FreshConversion(dir, input);
    const std::string png = dir.Path("made.png");
    ASSERT_EQ(RunCommand(ShellQuote(kViewer) + " " + ShellQuote(kRecorded + "astronaut.pcp") + " " + ShellQuote(png))
                  .status,
              0);
    const Bytes recorded = ReadFile(kRecorded + "astronaut.pcp");
    const std::string text = "shopping list: coffee\n";

    struct Case {
        std::string name;
        Bytes content;
        std::string what;
    };
    // Content decides, not the name: b.pcp holds a BMP and is still kept and called one. cut.pcp
    // is the first half of a valid picture; since it no longer decodes, it counts as something to
    // keep, not as an old output that may go.
    const std::vector<Case> kept = {
        {"b.jpg", ReadFile(kSamples + "coffee.jpg"), "is a JPEG picture, not a pair-coded picture"},
        {"b.png", ReadFile(png), "is a PNG picture, not a pair-coded picture"},
        {"b.pcp", ReadFile(kSamples + "astronaut.bmp"), "is a BMP picture, not a pair-coded picture"},
        {"notes.pcp", Bytes(text.begin(), text.end()), "is not a pair-coded picture"},
        {"cut.pcp", Bytes(recorded.begin(), recorded.begin() + recorded.size() / 2), "is not a pair-coded picture"},
    };
    for (const Case& existing : kept) {
        SCOPED_TRACE(existing.name);
        const std::string output = dir.Path(existing.name);
        WriteFile(output, existing.content);
        const auto refused = Convert(ShellQuote(input) + " " + ShellQuote(output));
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.output, "pcpconvert: " + output + " " + existing.what + "; use -f to replace it\n");
        // The message alone would not prove the file was spared; the bytes must be the ones
        // written just before the run.
        EXPECT_EQ(ReadFile(output), existing.content);
        for (const char* force : {"-f", "--force"}) {
            // The refused run left the content in place, but the pass with -f replaces it. Writing
            // it again lets --force face the same foreign file and not a pair-coded picture, which
            // would be replaced without any option.
            WriteFile(output, existing.content);
            const auto forced = Convert(std::string(force) + " " + ShellQuote(input) + " " + ShellQuote(output));
            EXPECT_EQ(forced.status, 0) << forced.output;
            EXPECT_EQ(forced.output, "");
            EXPECT_EQ(ReadFile(output), expected);
        }
    }
    // No -f in these runs. old.pcp holds a different picture from the input, so bytes equal to the
    // expected ones can only come from a replacement.
    for (const auto& [name, content] : std::vector<std::pair<std::string, Bytes>>{{"old.pcp", recorded},
                                                                                  {"empty.pcp", Bytes()}}) {
        SCOPED_TRACE(name);
        const std::string output = dir.Path(name);
        WriteFile(output, content);
        const auto replaced = Convert(ShellQuote(input) + " " + ShellQuote(output));
        EXPECT_EQ(replaced.status, 0);
        EXPECT_EQ(replaced.output, "");
        EXPECT_EQ(ReadFile(output), expected);
    }
}

// A device takes the picture as a shell's > would give it; standard output
// is never refused, and a failure to write it is one.
TEST(PcpconvertOutputs, DevicesAndStandardOutputAreWrittenAsAShellWould) {
    SKIP_ON_WINDOWS("the devices and redirections are POSIX ones");
    // Quoted here once, since every case pastes it into a command line as it is.
    const std::string input = ShellQuote(kSamples + "coffee.bmp");
    // Standard error is what the test reads; `redirect` sends standard
    // output where the case says.
    const struct {
        std::string arguments;
        std::string redirect;
        int status;
        std::string output;
    } cases[] = {
        {input + " /dev/null", "", 0, ""},
        {"-f " + input + " /dev/null", "", 0, ""},
        {"-n " + input + " /dev/null", "", 0, ""},
        {"-v " + input + " -", " > /dev/null", 0, kSamples + "coffee.bmp -> standard output\n"},
        {input + " -", " > /dev/full", 1, "pcpconvert: cannot write to standard output\n"},
        {input + " -", " >&-", 1, "pcpconvert: cannot write to standard output\n"},
        // Closed, standard output's number is not given to a file the program
        // opens (the output's folder, say), which /dev/stdout would then reach.
        {input + " /dev/stdout", " >&-", 1, "pcpconvert: /dev/stdout: cannot write the file: Bad file descriptor\n"},
        {input + " /dev/full", "", 1, "pcpconvert: /dev/full: cannot write the file: No space left on device\n"},
    };
    for (const auto& [arguments, redirect, status, output] : cases) {
        // The order of the redirections matters. "2>&1" first ties standard error to the output
        // being captured, and only then does `redirect` move standard output away. Convert puts
        // "2>&1" last, so with " > /dev/null" before it the messages would vanish too; that is why
        // the command is built by hand here.
        const auto result = RunCommand(ShellQuote(kConverter) + " " + arguments + " 2>&1" + redirect);
        EXPECT_EQ(result.status, status) << arguments << redirect;
        EXPECT_EQ(result.output, output) << arguments << redirect;
    }
}

// The same file as an input, by whatever name, is never an output.
TEST(PcpconvertOutputs, AnInputIsNeverReplacedEvenWithForce) {
    const TempDir dir;
    const std::string input = dir.Path("a.jpg");
    std::filesystem::copy_file(kSamples + "coffee.jpg", input);
    const Bytes original = ReadFile(input);
    // A second name for the same file, with no path in common beyond the folder. Comparing path
    // texts, even after tidying them up, would not find it.
    std::filesystem::create_hard_link(input, dir.Path("hard.jpg"));
    std::filesystem::create_directory(dir.Path("out"));
    // A photograph named like an earlier output, converted into its folder.
    std::filesystem::copy_file(kSamples + "coffee.jpg", dir.Path("out/photo.pcp"));

    struct Case {
        std::string arguments;
        std::string output;  // as the message names it
        std::string input;
    };
    // The second case reaches the input through "/./", so the spelling differs but the file does
    // not. In the last one the output name is derived: photo.pcp loses its extension and gains
    // .pcp, which in the same folder is the input itself. Messages give the output as it was
    // spelled, not in a tidied form.
    std::vector<Case> cases = {
        {ShellQuote(input) + " " + ShellQuote(input), input, input},
        {ShellQuote(input) + " " + ShellQuote(dir.Root() + "/./a.jpg"), dir.Root() + "/./a.jpg", input},
        {ShellQuote(input) + " " + ShellQuote(dir.Path("hard.jpg")), dir.Path("hard.jpg"), input},
        {"-o " + ShellQuote(dir.Path("out")) + " " + ShellQuote(dir.Path("out/photo.pcp")), dir.Path("out/photo.pcp"),
         dir.Path("out/photo.pcp")},
    };
#ifndef _WIN32
    std::filesystem::create_symlink(input, dir.Path("link.jpg"));
    cases.push_back({ShellQuote(input) + " " + ShellQuote(dir.Path("link.jpg")), dir.Path("link.jpg"), input});
    // The input has no name here, only an open descriptor, so the program has to recognise the
    // file behind standard input. The shell's "<" opens it for reading and does not change it.
    cases.push_back({"- " + ShellQuote(input) + " < " + ShellQuote(input), input, "standard input"});
#endif
    for (const Case& test : cases) {
        // Both passes expect the same refusal, word for word, so -f must make no difference at
        // all.
        for (const char* force : {"", "-f "}) {
            const auto result = Convert(force + test.arguments);
            EXPECT_EQ(result.status, 1) << force << test.arguments;
            EXPECT_EQ(result.output, "pcpconvert: " + test.output + " would replace the input " + test.input +
                                         "; an input is never replaced, not even with -f\n")
                << force << test.arguments;
            EXPECT_EQ(ReadFile(input), original);
        }
    }
    // Both files began as copies of coffee.jpg, so one set of bytes serves to check them both.
    EXPECT_EQ(ReadFile(dir.Path("out/photo.pcp")), original);
}

// Three levels are missing at the start, so making only the last folder would fail. The second
// half covers paths where no folder can be: an existing file, and a path that leads through that
// file. Both end with status 1 and a single message.
TEST(PcpconvertOutputs, TheFolderOfDashOIsMadeWithItsParents) {
    const TempDir dir;
    const std::string folder = dir.Path("small/2026/december");
    const auto made = Convert("-q -o " + ShellQuote(folder) +
                              Quoted({kSamples + "coffee.bmp", kSamples + "astronaut.bmp"}));
    EXPECT_EQ(made.status, 0) << made.output;
    EXPECT_TRUE(IsPairCoded(folder + "/coffee.pcp"));
    EXPECT_TRUE(IsPairCoded(folder + "/astronaut.pcp"));

    const std::string file = dir.Path("a-file");
    WriteFile(file, {'x'});
    const struct {
        std::string folder;
        std::string message;
    } refused[] = {
        {file, file + ": it is not a folder"},
#ifndef _WIN32
        {file + "/under", file + "/under: cannot make the folder: Not a directory"},
#endif
    };
    for (const auto& [name, message] : refused) {
        const auto result = Convert("-o " + ShellQuote(name) + " " + ShellQuote(kSamples + "coffee.bmp"));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "pcpconvert: " + message + "\n");
    }
    // Neither refusal may remove or empty the file that stood in the way.
    EXPECT_EQ(ReadFile(file), Bytes{'x'});
}

// Inputs that would share an output: every one of them is refused and named,
// an earlier run's output there is kept, the rest is converted. The same
// file given twice is converted once.
TEST(PcpconvertOutputs, ClashingInputsAreRefusedAndTheRestConverted) {
    const TempDir dir;
    const std::string folder = dir.Path("out");
    std::filesystem::create_directory(folder);
    const std::string earlier = folder + "/coffee.pcp";
    // A pair-coded picture may normally be replaced without -f, so only the clash can protect this
    // one. It shows the astronaut under coffee's name, so a conversion of either coffee file would
    // change its bytes.
    std::filesystem::copy_file(kRecorded + "astronaut.pcp", earlier);
    const std::string bmp = kSamples + "coffee.bmp";
    const std::string jpeg = kSamples + "coffee.jpg";
    const std::string astronaut = kSamples + "astronaut.bmp";

    // The clashing pair stands first and last with the good input between them, so a check of
    // neighbours alone would miss the clash.
    const auto result = Convert("-o " + ShellQuote(folder) + Quoted({bmp, astronaut, jpeg}));
    EXPECT_EQ(result.status, 1);
    const std::string clash = "pcpconvert: " + bmp + " and " + jpeg + " would both be written to " + earlier +
                              "; neither is converted (--keep-extension names them apart)\n";
    // ASSERT, because the next step cuts the output at clash.size(). Equality here proves the
    // output is at least that long; substr would throw on a shorter one.
    ASSERT_EQ(result.output.substr(0, clash.size()), clash);
    // Both clashing inputs count as failed and the astronaut as converted, which gives 1, 0 and 2.
    EXPECT_TRUE(std::regex_match(result.output.substr(clash.size()), Summary(1, 0, 2))) << result.output;
    EXPECT_EQ(ReadFile(earlier), ReadFile(kRecorded + "astronaut.pcp"));
    EXPECT_EQ(ReadFile(folder + "/astronaut.pcp"), FreshConversion(dir, astronaut));

    // With the extension kept, coffee.bmp becomes coffee.bmp.pcp and coffee.jpg becomes
    // coffee.jpg.pcp, so the same three inputs no longer meet.
    const auto kept = Convert("-q --keep-extension -o " + ShellQuote(folder) + Quoted({bmp, astronaut, jpeg}));
    EXPECT_EQ(kept.status, 0) << kept.output;
    EXPECT_EQ(kept.output, "");
    EXPECT_EQ(ReadFile(folder + "/coffee.bmp.pcp"), FreshConversion(dir, bmp));
    EXPECT_EQ(ReadFile(folder + "/coffee.jpg.pcp"), FreshConversion(dir, jpeg));
    EXPECT_TRUE(IsPairCoded(folder + "/astronaut.bmp.pcp"));

    // Same names in other folders: the option cannot part them.
    std::filesystem::create_directory(dir.Path("b"));
    std::filesystem::copy_file(bmp, dir.Path("b/coffee.bmp"));
    // The option is already on and both names still end as coffee.bmp.pcp, so the message leaves
    // out the hint about --keep-extension. It appears despite -q.
    const auto still = Convert("-q --keep-extension -o " + ShellQuote(folder) + Quoted({bmp, dir.Path("b/coffee.bmp")}));
    EXPECT_EQ(still.status, 1);
    EXPECT_EQ(still.output, "pcpconvert: " + bmp + " and " + dir.Path("b/coffee.bmp") + " would both be written to " +
                                folder + "/coffee.bmp.pcp; neither is converted\n");

    // Removed so that finding it afterwards proves the run with the repeated input wrote it.
    std::filesystem::remove(folder + "/coffee.bmp.pcp");
    const auto twice = Convert("-q --keep-extension -o " + ShellQuote(folder) + Quoted({bmp, bmp}));
    EXPECT_EQ(twice.status, 0);
    EXPECT_EQ(twice.output, "pcpconvert: " + bmp + " is given more than once; it is converted once\n");
    EXPECT_TRUE(IsPairCoded(folder + "/coffee.bmp.pcp"));
    // Two spellings of one file get a different message from the same spelling given twice,
    // because both names have to be shown. Neither case is a failure: the status stays 0.
    const auto sameFile = Convert("-q -o " + ShellQuote(folder) +
                                  Quoted({kSamples + "coffee.bmp", std::string(PCP_SOURCE_DIR) + "/samples/./coffee.bmp"}));
    EXPECT_EQ(sameFile.status, 0);
    EXPECT_EQ(sameFile.output, "pcpconvert: " + bmp + " and " + PCP_SOURCE_DIR +
                                   "/samples/./coffee.bmp are the same file; it is converted once\n");
}

// -n resumes a batch: outputs that exist are left as they are, whatever
// they hold, and their inputs not even read.
TEST(PcpconvertOutputs, NoClobberSkipsOutputsThatExist) {
    const TempDir dir;
    const std::string folder = dir.Path("out");
    std::filesystem::create_directory(folder);
    const Bytes photo = ReadFile(kSamples + "coffee.jpg");
    // A photograph under the output's name would be refused without -n. Status 0 below therefore
    // shows that the skip is decided by the file's existence, before its content could matter.
    WriteFile(folder + "/coffee.pcp", photo);
    const std::string inputs = Quoted({kSamples + "coffee.bmp", kSamples + "astronaut.bmp"});
    for (const char* option : {"-n", "--no-clobber"}) {
        // The first pass creates this file. Left there, it would be skipped in the second pass,
        // and the expected counts of one converted and one skipped would not hold.
        std::filesystem::remove(folder + "/astronaut.pcp");
        // The expected lines are compared as one text in input order, so the run is held to -j 1.
        const auto result = Convert(std::string(option) + " -v -j 1 -o " + ShellQuote(folder) + inputs);
        EXPECT_EQ(result.status, 0);
        const std::string lines = kSamples + "coffee.bmp: skipped, " + folder + "/coffee.pcp exists\n" + kSamples +
                                  "astronaut.bmp -> " + folder + "/astronaut.pcp\n";
        ASSERT_EQ(result.output.substr(0, lines.size()), lines);
        EXPECT_TRUE(std::regex_match(result.output.substr(lines.size()), Summary(1, 1, 0))) << result.output;
        EXPECT_EQ(ReadFile(folder + "/coffee.pcp"), photo);
        EXPECT_TRUE(IsPairCoded(folder + "/astronaut.pcp"));
    }
    // Both outputs exist by now: the photograph and the astronaut from the last pass. Without -v
    // the skips are not listed, so the summary is the whole output.
    const auto again = Convert("-n -o " + ShellQuote(folder) + inputs);
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(std::regex_match(again.output, Summary(0, 2, 0))) << again.output;
    // The two options contradict each other. Status 2 sets this apart from a picture that failed,
    // which gives 1.
    const auto both = Convert("-n -f -o " + ShellQuote(folder) + inputs);
    EXPECT_EQ(both.status, 2);
}

// -v: a line per picture; a run of several ends with one summary line; -q
// keeps the summary back; a single picture has none.
TEST(PcpconvertOutputs, VerboseLinesAndTheSummary) {
    const TempDir dir;
    const std::string folder = dir.Path("out");
    const std::string coffee = kSamples + "coffee.bmp";
    const std::string astronaut = kSamples + "astronaut.bmp";
    const std::string missing = dir.Path("missing.png");
    const std::string fail = "pcpconvert: " + missing + ": cannot open the file: No such file or directory\n";
    const std::string coffeeLine = coffee + " -> " + folder + "/coffee.pcp\n";
    const std::string astronautLine = astronaut + " -> " + folder + "/astronaut.pcp\n";
    // `lines` is what must come first and `summary` what must follow, with nullopt for nothing at
    // all. The third case shows that the number of inputs decides about the summary, not -o. The
    // cases share their outputs without cleaning up, which works because a pair-coded picture is
    // replaced unasked.
    const struct {
        std::string arguments;
        std::string lines;
        std::optional<std::regex> summary;
    } cases[] = {
        {ShellQuote(coffee) + " " + ShellQuote(dir.Path("one.pcp")), "", std::nullopt},
        {"-v " + ShellQuote(coffee) + " " + ShellQuote(dir.Path("one.pcp")),
         coffee + " -> " + dir.Path("one.pcp") + "\n", std::nullopt},
        {"-v -o " + ShellQuote(folder) + " " + ShellQuote(coffee), coffeeLine, std::nullopt},
        {"-o " + ShellQuote(folder) + Quoted({coffee, astronaut}), "", Summary(2, 0, 0)},
        {"-v -o " + ShellQuote(folder) + Quoted({coffee, astronaut}), coffeeLine + astronautLine, Summary(2, 0, 0)},
        {"--verbose -q -o " + ShellQuote(folder) + Quoted({coffee, astronaut}), coffeeLine + astronautLine,
         std::nullopt},
        {"-q -o " + ShellQuote(folder) + Quoted({coffee, astronaut}), "", std::nullopt},
        {"-v -o " + ShellQuote(folder) + Quoted({coffee, missing, astronaut}), coffeeLine + fail + astronautLine,
         Summary(2, 0, 1)},
    };
    for (const auto& [arguments, lines, summary] : cases) {
        const auto result = Convert("-j 1 " + arguments);
        // The status is read off the arguments: only the case with missing.png should fail. A new
        // case must not have "missing" in its arguments unless it is meant to fail too.
        EXPECT_EQ(result.status, arguments.find("missing") == std::string::npos ? 0 : 1) << arguments;
        // Must stop the test on a mismatch, since the cut after it throws if the output is shorter
        // than the expected lines.
        ASSERT_EQ(result.output.substr(0, lines.size()), lines) << arguments;
        const std::string rest = result.output.substr(lines.size());
        if (summary) {
            EXPECT_TRUE(std::regex_match(rest, *summary)) << arguments << "\n" << result.output;
        } else {
            EXPECT_EQ(rest, "") << arguments;
        }
    }
}

// A name holding a line break and text cannot forge a message line, nor an
// escape sequence drive the terminal.
TEST(PcpconvertOutputs, NamesInMessagesCannotForgeALine) {
    SKIP_ON_WINDOWS("Windows names cannot hold control characters");
    const TempDir dir;
    // Printed raw, this name would start a new line that looks like the program's own message, and
    // ESC [2K would erase the terminal's current line.
    const std::string forged = dir.Path("x.png\npcpconvert: all 3 pictures converted\x1B[2K");
    const std::string forgedShown = dir.Path("x.png\\npcpconvert: all 3 pictures converted\\x1b[2K");
    WriteFile(forged, {'n', 'o', 't', 'e'});
    // The literal is split after \x9B because a hex escape takes every hex digit that follows, and
    // the 1 of "1m" would join it. The name mixes a printable é, a backslash, the control
    // character U+009B in UTF-8, a byte that UTF-8 never uses, DEL, a tab and a carriage return.
    const std::string odd = dir.Path("caf\xC3\xA9 \\ \xC2\x9B" "1m \xFF\x7F\t\r.jpg");
    // The é stays readable. The backslash is doubled, so a real one cannot be mistaken for the
    // start of an escape, and the two bytes of U+009B are shown one by one.
    const std::string oddShown = dir.Path("caf\xC3\xA9 \\\\ \\xc2\\x9b1m \\xff\\x7f\\t\\r.jpg");
    std::filesystem::copy_file(kSamples + "coffee.jpg", odd);
    const std::string coffee = ShellQuote(kSamples + "coffee.bmp");
    // In the last case the forged name's final dot is the one in "x.png", so everything after it
    // counts as extension and the output is x.pcp, the same as for x.png. That second input is
    // never created: the clash is reported from the names alone. The folder's own line break is
    // escaped as well.
    const struct {
        std::string arguments;
        std::string output;
    } cases[] = {
        {ShellQuote(forged) + " " + ShellQuote(dir.Path("o.pcp")),
         "pcpconvert: " + forgedShown + ": not a picture of a format read here (PNG, JPEG, WebP, GIF, BMP, TIFF, HEIC, AVIF)\n"},
        {coffee + " " + ShellQuote(odd),
         "pcpconvert: " + oddShown + " is a JPEG picture, not a pair-coded picture; use -f to replace it\n"},
        {"-v " + ShellQuote(odd) + " " + ShellQuote(forged + ".pcp"), oddShown + " -> " + forgedShown + ".pcp\n"},
        {"-o " + ShellQuote(dir.Path("out\n")) + " " + ShellQuote(forged) + " " + ShellQuote(dir.Path("x.png")),
         "pcpconvert: " + forgedShown + " and " + dir.Path("x.png") + " would both be written to " +
             dir.Path("out\\n/x.pcp") + "; neither is converted (--keep-extension names them apart)\n"},
    };
    for (const auto& [arguments, output] : cases) {
        // The last case has two inputs, and -q keeps its summary out of the exact comparison. It
        // does not silence the line that -v asks for in the third case.
        const auto result = Convert("-q " + arguments);
        EXPECT_EQ(result.output, output) << arguments;
    }
}

}  // namespace
