// pcpconvert as a user runs it: the reference palette's bytes against
// ImageMagick's BMP through bmp2pcp, folders, standard input and output,
// the command line's refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <paircoded/paircoded.hpp>

#include "support/bmp_builder.h"
#include "support/program_run.h"
#include "tools/pcpconvert/pcpconvert_run.h"

namespace {

using pcpconvert_tests::Convert;
using pcpconvert_tests::kBmp2pcp;
using pcpconvert_tests::kConverter;
using pcpconvert_tests::kSamples;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

// Runs pcpconvert through the shell and compares the files it writes with an independent source:
// ImageMagick followed by bmp2pcp, recorded files, the paircoded library called directly, or
// another way of running the converter. `Inputs` makes pictures in several formats inside a test's
// temporary folder, and tests that use it first call `ToolsPresent`. Further tests compare printed
// text and exit status: 0 for success, 1 when an input fails, 2 for a wrong command line. Tests
// that need Linux tools start with `SKIP_ON_WINDOWS`, while the others use the bundled samples
// directly.
void RunShell(const std::string& commandLine) {
    const auto result = RunCommand("{ " + commandLine + "; } 2>&1");
    // A fatal assertion leaves only this function: the calling test is marked as failed but goes
    // on with its next statement.
    ASSERT_EQ(result.status, 0) << commandLine << "\n" << result.output;
}

// Inputs of every format made from the bundled photographs.
struct Inputs {
    // Full paths, in the order of the table below; the folder test relies on there being at least
    // two.
    std::vector<std::string> names;
    explicit Inputs(const TempDir& dir) {
        const std::string coffee = ShellQuote(kSamples + "coffee.bmp");
        const std::string astronaut = ShellQuote(kSamples + "astronaut.bmp");
        // Each command has OUT where its output path belongs. The WebP recipe uses it three times,
        // and OUT.png becomes the quoted path with .png after it, which the shell joins into one
        // name for the intermediate picture.
        const std::vector<std::pair<std::string, std::string>> made = {
            {"coffee.png", "convert " + coffee + " png24:OUT"},
            {"astronaut.jpg", "convert " + astronaut + " jpg:OUT"},
            {"coffee-progressive.jpg", "convert " + coffee + " -interlace JPEG jpg:OUT"},
            {"astronaut-lossless.webp", "convert " + astronaut + " png24:OUT.png && cwebp -quiet -lossless OUT.png -o OUT"},
            {"coffee-200-colours.gif", "convert " + coffee + " -colors 200 gif:OUT"},
        };
        for (const auto& [name, command] : made) {
            std::string line = command;
            for (std::size_t at = line.find("OUT"); at != std::string::npos; at = line.find("OUT", at + 1)) {
                line.replace(at, 3, ShellQuote(dir.Path(name)));
                // Steps over the path just inserted, so that the search goes on behind it and does
                // not look for OUT inside the folder's own name.
                at += dir.Path(name).size();
            }
            RunShell(line);
            names.push_back(dir.Path(name));
        }
    }
};

// A missing tool counts as a failure, not as a skip, so a badly prepared machine cannot pass
// unnoticed. Callers return at once on false, since no input could be made.
bool ToolsPresent() {
    for (const char* command : {"convert", "cwebp"}) {
        if (RunCommand(std::string("command -v ") + command + " > /dev/null 2>&1").status != 0) {
            ADD_FAILURE() << command << " is missing: tools/install-prerequisites.sh test installs it";
            return false;
        }
    }
    return true;
}

#ifdef _WIN32
// This has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the
// test itself.
#define SKIP_ON_WINDOWS() GTEST_SKIP() << "ImageMagick and the shell recipes are Linux programs here"
#else
// An empty expression, so that the semicolon after the macro still completes a statement.
#define SKIP_ON_WINDOWS() (void)0
#endif

// The promise of --palette reference --fit stretch: the bytes of the
// two-step recipe.
TEST(PcpconvertCli, ReferencePaletteEqualsImageMagickBmpThroughBmp2pcp) {
    SKIP_ON_WINDOWS();
    if (!ToolsPresent()) {
        return;
    }
    const TempDir dir;
    const Inputs inputs(dir);
    for (const std::string& input : inputs.names) {
        SCOPED_TRACE(input);
        const std::string ours = dir.Path("ours.pcp");
        const std::string recipe = dir.Path("recipe.pcp");
        const auto result =
            Convert("--palette reference --fit stretch " + ShellQuote(input) + " " + ShellQuote(ours));
        ASSERT_EQ(result.status, 0) << result.output;
        // A single successful conversion prints nothing at all.
        EXPECT_EQ(result.output, "");
        // "[0]" picks the first frame, and "-type truecolor" keeps ImageMagick from writing a
        // palette BMP for a picture with few colours, such as the GIF. The BMP3: prefix is quoted
        // together with the path because both form one argument.
        RunShell("convert " + ShellQuote(input + "[0]") + " -type truecolor " + ShellQuote("BMP3:" + dir.Path("x.bmp")) +
            " && " + ShellQuote(kBmp2pcp) + " " + ShellQuote(dir.Path("x.bmp")) + " " + ShellQuote(recipe));
        EXPECT_EQ(ReadFile(ours), ReadFile(recipe));
    }
}

// Needs neither ImageMagick nor cwebp, so it runs on Windows too. It also gives the options in
// their --name=value form, where the test above separates the value with a space.
TEST(PcpconvertCli, BmpInputGivesBmp2pcpsRecordedBytes) {
    const TempDir dir;
    for (const char* name : {"coffee", "astronaut"}) {
        const std::string output = dir.Path(std::string(name) + ".pcp");
        const auto result =
            Convert("--palette=reference --fit=stretch " + ShellQuote(kSamples + name + ".bmp") + " " +
                    ShellQuote(output));
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(ReadFile(output), ReadFile(std::string(PCP_SOURCE_DIR) + "/tests/data/" + name + ".pcp")) << name;
    }
}

TEST(PcpconvertCli, StandardInputAndOutputCarryTheSameBytes) {
    SKIP_ON_WINDOWS();
    if (!ToolsPresent()) {
        return;
    }
    const TempDir dir;
    const Inputs inputs(dir);
    for (const std::string& input : inputs.names) {
        SCOPED_TRACE(input);
        const std::string byName = dir.Path("by-name.pcp");
        const std::string piped = dir.Path("piped.pcp");
        ASSERT_EQ(Convert("--palette reference " + ShellQuote(input) + " " + ShellQuote(byName)).status, 0);
        // Through a pipe, so that the input cannot be sought.
        const auto result = RunCommand("cat " + ShellQuote(input) + " | " + ShellQuote(kConverter) +
                                       " --palette reference - - > " + ShellQuote(piped));
        ASSERT_EQ(result.status, 0);
        // Standard output was redirected into this file, so equality also shows that no message
        // was mixed into the picture's bytes.
        EXPECT_EQ(ReadFile(piped), ReadFile(byName));
    }
}

// Every input of a folder run equals its own single run; a failing one is
// named, leaves no output, and the others are still converted.
TEST(PcpconvertCli, FolderRunConvertsEveryInputAndNamesTheFailedOne) {
    SKIP_ON_WINDOWS();
    if (!ToolsPresent()) {
        return;
    }
    const TempDir dir;
    const Inputs inputs(dir);
    std::vector<std::string> names = inputs.names;
    const std::string broken = dir.Path("broken.png");
    // The eight bytes of the PNG signature and two bytes of the first chunk's length: enough to be
    // recognised as a PNG, too little to be read.
    testing_support::WriteFile(broken, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    // Placed third, so that good inputs stand both before and after the failing one.
    names.insert(names.begin() + 2, broken);
    std::string arguments;
    for (const std::string& name : names) {
        arguments += " " + ShellQuote(name);
    }
    // One job and then three, with the same expectations: neither the files nor the error line may
    // depend on how the work is shared out. Each count gets its own folder, so the second run
    // cannot pass on the first one's files.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string folder = dir.Path(std::string("out-") + jobs);
        std::filesystem::create_directory(folder);
        const auto result =
            Convert(std::string("-q --palette reference -j ") + jobs + " -o " + ShellQuote(folder) + arguments);
        // One failed input is enough for status 1, although the other five are converted.
        EXPECT_EQ(result.status, 1);
        // -q drops the summary line but not the error, so the error is the entire output.
        EXPECT_EQ(result.output, "pcpconvert: " + broken + ": the PNG file is cut short\n");
        EXPECT_FALSE(std::filesystem::exists(folder + "/broken.pcp"));
        for (const std::string& input : inputs.names) {
            const std::string single = dir.Path("single.pcp");
            ASSERT_EQ(Convert("--palette reference " + ShellQuote(input) + " " + ShellQuote(single)).status, 0);
            // The output is named after the input without folder and extension:
            // coffee-200-colours.gif becomes coffee-200-colours.pcp. The stems in `Inputs` all
            // differ, as equal ones would be refused as clashing.
            const std::string stem = std::filesystem::path(input).stem().string();
            EXPECT_EQ(ReadFile(folder + "/" + stem + ".pcp"), ReadFile(single)) << input;
        }
    }
}

// On a terminal (a pseudo-terminal that `script` gives the program) a run
// of several pictures shows its progress; elsewhere, or with -q, nothing.
TEST(PcpconvertCli, ProgressLineOnlyOnATerminal) {
    SKIP_ON_WINDOWS();
    const TempDir dir;
    const std::string inputs = ShellQuote(kSamples + "coffee.bmp") + " " + ShellQuote(kSamples + "astronaut.bmp");
    const std::string command = ShellQuote(kConverter) + " --palette reference -j 1 -o " + ShellQuote(dir.Root());
    // With -e, `script` passes on the converter's exit status, which the next check depends on;
    // the recording itself goes to /dev/null. The command is quoted a second time because `script`
    // takes it as one argument.
    const auto onTerminal = RunCommand("script -qec " + ShellQuote(command + " " + inputs) + " /dev/null");
    ASSERT_EQ(onTerminal.status, 0) << onTerminal.output;
    EXPECT_NE(onTerminal.output.find("2 / 2 pictures"), std::string::npos) << onTerminal.output;
    // The line is erased at the end, and the summary line takes its place.
    const std::size_t summary = onTerminal.output.rfind("\r\x1B[Kpcpconvert: 2 converted, 0 skipped, 0 failed in ");
    ASSERT_NE(summary, std::string::npos) << onTerminal.output;
    // The first and the last newline are the same one, so the progress was redrawn in place and
    // never moved to a new line.
    EXPECT_EQ(onTerminal.output.find('\n'), onTerminal.output.rfind('\n'));  // one line, the last
    const auto quiet = RunCommand("script -qec " + ShellQuote(command + " -q " + inputs) + " /dev/null");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output, "");
    // Writes over the outputs of the runs before it, and still counts them as converted, not
    // skipped.
    const auto piped = Convert("--palette reference -o " + ShellQuote(dir.Root()) + " " + inputs);
    EXPECT_EQ(piped.status, 0);
    // The summary must be the very start of the output, so no progress text came before it.
    EXPECT_EQ(piped.output.rfind("pcpconvert: 2 converted, 0 skipped, 0 failed in ", 0), 0u) << piped.output;
}

// Clashing inputs are refused, every one of them, before anything is
// written; the others are converted.
TEST(PcpconvertCli, ClashingOutputNamesAreRefusedBeforeAnythingIsWritten) {
    const TempDir dir;
    const std::string folder = dir.Path("out");
    std::filesystem::create_directory(folder);
    const std::string first = kSamples + "coffee.bmp";
    // This file and the next are never created. The clash is found from the names alone, so the
    // message speaks of the clash and not of files that cannot be opened.
    const std::string second = dir.Path("coffee.png");
    // Another folder and no extension, yet the same output name: all three inputs lead to
    // coffee.pcp.
    const std::string third = dir.Path("b/coffee");
    const auto result = Convert("-q -o " + ShellQuote(folder) + " " + ShellQuote(first) + " " +
                                ShellQuote(kSamples + "astronaut.bmp") + " " + ShellQuote(second) + " " +
                                ShellQuote(third));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "pcpconvert: " + first + ", " + second + " and " + third +
                                 " would all be written to " + folder +
                                 "/coffee.pcp; none of them is converted (--keep-extension names them apart)\n");
    // Not even the first of the clashing inputs, a readable picture, may be converted.
    EXPECT_FALSE(std::filesystem::exists(folder + "/coffee.pcp"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/astronaut.pcp"));
}

// For each faulty command line the whole output is compared: the problem on one line, then the
// short usage text. Status 2 sets these apart from inputs that fail to convert, which give 1.
TEST(PcpconvertCli, WrongArgumentsGiveStatusTwoAndTheUsage) {
    const TempDir dir;
    const std::string image = ShellQuote(kSamples + "coffee.bmp");
    const std::string colour =
        "--background takes #RRGGBB or a colour name (black, white, grey, red, green, blue, yellow, cyan, "
        "magenta), not ";
    // Pairs of arguments and the problem reported. In "-j IMAGE a.pcp" the option takes the
    // image's path as its value, so that path is what the message quotes. Colours beginning with #
    // are quoted because the shell would otherwise read the rest as a comment.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "an input and an output are needed"},
        {image, "an input and an output are needed"},
        {image + " a.pcp b.pcp", "more than one input needs -o FOLDER"},
        {"--palette median " + image + " a.pcp", "--palette takes best or reference, not 'median'"},
        {"-j 0 " + image + " a.pcp", "-j takes a number from 1 to 9999, not '0'"},
        {"-j " + image + " a.pcp", "-j takes a number from 1 to 9999, not '" + kSamples + "coffee.bmp'"},
        {"--colours 8 " + image + " a.pcp", "unknown option --colours"},
        {"-o " + ShellQuote(dir.Root()), "no input given"},
        {"-o " + ShellQuote(dir.Root()) + " -", "standard input has no name to make an output name of; give INPUT "
                                                "OUTPUT instead of -o"},
        {"-f -n " + image + " a.pcp", "-f replaces what -n keeps: give one of them"},
        {"--keep-extension " + image + " a.pcp",
         "--keep-extension names the outputs of -o FOLDER; give OUTPUT's name as it should be"},
        {"--frce " + image + " a.pcp", "unknown option --frce"},
        {"--fit fill " + image + " a.pcp", "--fit takes crop, pad or stretch, not 'fill'"},
        {image + " a.pcp --fit", "--fit needs crop, pad or stretch"},
        {"--gravity=top " + image + " a.pcp",
         "--gravity takes centre, north, northeast, east, southeast, south, southwest, west or northwest, not 'top'"},
        {"--background " + ShellQuote("#12345") + " " + image + " a.pcp", colour + "'#12345'"},
        {"--background=purple " + image + " a.pcp", colour + "'purple'"},
        {"--background " + ShellQuote("#12345g") + " " + image + " a.pcp", colour + "'#12345g'"},
        {"--dither 101 " + image + " a.pcp", "--dither takes none, full or a level from 0 to 100, not '101'"},
        {"--dither=-5 " + image + " a.pcp", "--dither takes none, full or a level from 0 to 100, not '-5'"},
    };
    for (const auto& [arguments, problem] : cases) {
        const auto result = Convert(arguments);
        EXPECT_EQ(result.status, 2) << arguments;
        EXPECT_EQ(result.output, "pcpconvert: " + problem +
                                     "\nUsage: pcpconvert [OPTIONS] INPUT OUTPUT\n"
                                     "       pcpconvert [OPTIONS] -o FOLDER INPUT...\n"
                                     "Try 'pcpconvert --help' for more.\n")
            << arguments;
    }
    // The cases that name this folder with -o must have left nothing in it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Root()));
    const auto help = Convert("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: pcpconvert [OPTIONS] INPUT OUTPUT\n", 0), 0u);
    const auto version = Convert("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("pcpconvert ") + PCP_VERSION_STRING + "\n");
}

// The best method: the default, another picture than the reference
// method's, and one that decodes.
TEST(PcpconvertCli, BestPaletteIsTheDefault) {
    const TempDir dir;
    const std::string input = ShellQuote(kSamples + "coffee.jpg");
    const std::string best = dir.Path("best.pcp");
    const auto result = Convert(input + " " + ShellQuote(best));
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string reference = dir.Path("reference.pcp");
    ASSERT_EQ(Convert("--palette reference " + input + " " + ShellQuote(reference)).status, 0);
    const std::vector<std::uint8_t> file = ReadFile(best);
    pcp::RgbPicture picture;
    // `Decode` gives a value that tests true on an error, so false here means the file was
    // decoded.
    EXPECT_FALSE(pcp::Decode(file.data(), file.size(), picture));
    // If both methods gave the same bytes, the comparison with --palette best below could not tell
    // which of them is the default.
    EXPECT_NE(file, ReadFile(reference));
    const std::string named = dir.Path("named.pcp");
    ASSERT_EQ(Convert("--palette best " + input + " " + ShellQuote(named)).status, 0);
    EXPECT_EQ(ReadFile(named), file);

    // A BMP by name and through standard input: the library's best bytes,
    // cropped by default.
    const std::string bmp = kSamples + "coffee.bmp";
    const std::vector<std::uint8_t> bmpBytes = ReadFile(bmp);
    std::vector<std::uint8_t> expected;
    // The options are left as constructed, so the command line's defaults are held to the
    // library's own.
    ASSERT_FALSE(pcp::EncodeBmp(bmpBytes.data(), bmpBytes.size(), pcp::EncodeOptions(), expected));
    const std::string fromBmp = dir.Path("bmp.pcp");
    ASSERT_EQ(Convert(ShellQuote(bmp) + " " + ShellQuote(fromBmp)).status, 0);
    EXPECT_EQ(ReadFile(fromBmp), expected);
    const std::string piped = dir.Path("piped.pcp");
    // Here standard input is the file itself, redirected by the shell, and not a pipe as in the
    // test with `cat`.
    ASSERT_EQ(Convert("- " + ShellQuote(piped) + " < " + ShellQuote(bmp)).status, 0);
    EXPECT_EQ(ReadFile(piped), expected);
}

// The shape options reach the library as they are written: each run's file
// is the library's for the same options, names and #RRGGBB alike, over a
// JPEG (through the decoders) and a BMP (the library's own reader).
TEST(PcpconvertCli, FitGravityAndBackgroundReachTheLibrary) {
    const TempDir dir;
    const std::string bmp = kSamples + "coffee.bmp";
    const std::vector<std::uint8_t> bmpBytes = ReadFile(bmp);
    // The arguments as typed and, beside them, the library options they should amount to.
    struct Case {
        std::string arguments;
        pcp::Palette palette;
        pcp::Fit fit;
        pcp::Gravity gravity;
        std::uint8_t background[3];
    };
    // An option left out is expected at its default: cropping, centre gravity and a black
    // background. The fourth case also checks that a colour name may have a capital letter and
    // that "center" is accepted for "centre".
    const Case cases[] = {
        {"--fit crop --gravity east", pcp::Palette::kBest, pcp::Fit::kCrop, pcp::Gravity::kEast, {0, 0, 0}},
        {"--palette reference --gravity=north", pcp::Palette::kReference, pcp::Fit::kCrop, pcp::Gravity::kNorth,
         {0, 0, 0}},
        {"--fit pad", pcp::Palette::kBest, pcp::Fit::kPad, pcp::Gravity::kCentre, {0, 0, 0}},
        {"--palette reference --fit=pad --background Grey --gravity center", pcp::Palette::kReference, pcp::Fit::kPad,
         pcp::Gravity::kCentre, {0x80, 0x80, 0x80}},
        {"--fit pad --background " + ShellQuote("#FF8000") + " --gravity southwest", pcp::Palette::kBest,
         pcp::Fit::kPad, pcp::Gravity::kSouthWest, {0xFF, 0x80, 0x00}},
        {"--fit stretch --background white", pcp::Palette::kBest, pcp::Fit::kStretch, pcp::Gravity::kCentre,
         {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        pcp::EncodeOptions options;
        options.palette = c.palette;
        options.fit = c.fit;
        options.gravity = c.gravity;
        std::copy(c.background, c.background + 3, options.background);
        std::vector<std::uint8_t> expected;
        // The expected file comes from a direct library call on the same BMP, so a difference
        // points to how the command line was turned into options.
        ASSERT_FALSE(pcp::EncodeBmp(bmpBytes.data(), bmpBytes.size(), options, expected));
        const std::string output = dir.Path("out.pcp");
        const auto result = Convert(c.arguments + " " + ShellQuote(bmp) + " " + ShellQuote(output));
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(ReadFile(output), expected);
    }
    // A JPEG padded with a colour: the bands are exactly that colour, and
    // the picture between them is the photograph (600 x 400 shows 75 wide).
    const std::string output = dir.Path("jpeg.pcp");
    const auto result = Convert("--fit pad --background " + ShellQuote("#3366cc") + " " +
                                ShellQuote(kSamples + "coffee.jpg") + " " + ShellQuote(output));
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::uint8_t> file = ReadFile(output);
    pcp::RgbPicture picture;
    ASSERT_FALSE(pcp::Decode(file.data(), file.size(), picture));
    // 0x33, 0x66, 0xCC narrowed to 5 bits (6, 12, 24) and widened back.
    const std::uint8_t band[3] = {50, 99, 198};
    for (std::uint32_t y = 0; y < 50; ++y) {
        for (std::uint32_t x = 0; x < 100; ++x) {
            // Pixels are stored row by row, 100 to a row and 3 bytes each: x = 87 in row 1 starts
            // at 3 * 187 = 561.
            const std::uint8_t* pixel = picture.pixels.data() + 3 * (y * 100 + x);
            const bool isBand = std::equal(band, band + 3, pixel);
            // Scaling 400 rows to 50 divides by 8, so 600 columns become 75 and 25 are left for
            // the bands: 12 on the left and 13 on the right, from 12 + 75 = 87. The check works
            // both ways, so a pixel inside the photograph that has exactly the band's colour fails
            // as well.
            ASSERT_EQ(isBand, x < 12 || x >= 87) << x << ", " << y;
        }
    }
}

}  // namespace
