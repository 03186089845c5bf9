/*
 * Runs the viewer as a separate program and compares its exit status, standard output and standard
 * error with exact expected results. RunViewer keeps the two streams apart by way of a file in the
 * test's own temporary directory, and DirectoryEntries then shows whether a run left anything
 * there that it should not. PictureFileBuilder makes most of the input files: FaultCases supplies
 * the faulty ones with the offset and message each must give, and other tests build theirs in
 * place or use recorded data. Status 0 is success, 1 a failure on files or output, 2 refused
 * arguments.
 */
#include <gtest/gtest.h>
#include <paircoded/paircoded.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/batch_runner.h"
#include "support/bmp_builder.h"
#include "support/picture_file_builder.h"
#include "support/program_run.h"
#include "util/little_endian.h"

#ifdef PCP_PCPVIEW

using namespace pcp;

namespace {

using testing_support::ProgramRun;
using testing_support::ReadFile;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;
using viewer_testing::OneColorRows;
using viewer_testing::PictureFileBuilder;

const std::string kViewer = PCP_PCPVIEW;

// Runs the viewer with standard output and standard error kept apart.
ProgramRun RunViewer(const TempDir& dir, const std::string& arguments) {
    // The file lies in the caller's directory, so a test must not use the name stdout.txt itself.
    // It is read and removed before the function returns, which lets DirectoryEntries see only
    // what the test and the viewer made.
    const std::string outName = dir.Path("stdout.txt");
    // The order of the redirections matters: 2>&1 first sends standard error to the stream that
    // RunCommand captures, and only then does > move standard output to the file. The other way
    // round both would end in the file.
    const auto result = testing_support::RunCommand(ShellQuote(kViewer) + " " + arguments + " 2>&1 >" +
                                                    ShellQuote(outName));
    const std::vector<std::uint8_t> out = ReadFile(outName);
    std::filesystem::remove(outName);
    return ProgramRun{result.status, std::string(out.begin(), out.end()), result.output};
}

std::vector<std::string> DirectoryEntries(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Root())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> Rows(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> codes;
    for (const auto& part : parts) {
        codes.insert(codes.end(), part.begin(), part.end());
    }
    return codes;
}

struct FaultCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t offset;
    std::string message;
};

std::vector<FaultCase> FaultCases() {
    // Each call starts again from a good picture of 50 one-colour rows, 388 + 50 * 2 = 488 bytes,
    // and applies the given change, so the cases do not affect each other.
    auto file = [](auto change) {
        PictureFileBuilder builder;
        builder.codes = OneColorRows(1, 50);
        change(builder);
        return builder.Build();
    };
    const std::vector<std::uint8_t> valid = file([](PictureFileBuilder&) {});
    // Overwrites just the 16-bit k at offset 384 in a copy and leaves the length as it was. The
    // codes start at 384 + k, so k = 4 puts them at 388.
    auto withK = [&valid](std::uint16_t k) {
        std::vector<std::uint8_t> bytes = valid;
        WriteLe16(bytes.data() + 384, k);
        return bytes;
    };
    // One full row: 17 references of 2 pixels make 34, and the long run adds 63 + 3 = 66. With k =
    // 4 there are flag bits for 16 references, so the last one, at code offset 16, has none.
    const std::vector<std::uint8_t> seventeenReferences = Rows({std::vector<std::uint8_t>(17, 0x80), {0xC0, 63}});

    std::vector<FaultCase> cases;
    cases.push_back({"empty", {}, 0, "the file is 0 bytes long; the smallest picture takes 388"});
    cases.push_back({"short", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 387), 387,
                     "the file is 387 bytes long; the smallest picture takes 388"});
    // One byte over the limit of 384 + 316 + 5000 code bytes. The zeros also make k zero, yet the
    // expected message is about the length: the size is checked before k.
    cases.push_back({"long", std::vector<std::uint8_t>(5701, 0), 5700,
                     "the file is longer than the largest picture, 5700 bytes"});
    cases.push_back({"k zero", withK(0), 384, "k = 0 is below 4"});
    cases.push_back({"k odd", withK(6), 384, "k = 6 is not a multiple of 4"});
    // 320 is the next multiple of 4 after 316, so it passes that rule and meets the upper limit.
    // At most 2500 references need 313 flag bytes; with the 2 bytes of k, rounded up to a multiple
    // of 4, that is 316.
    cases.push_back({"k huge", withK(320), 384,
                     "k = 320 is larger than 316, the most that a picture's flag bytes can need"});
    std::vector<std::uint8_t> codesPastTheEnd = withK(8);
    codesPastTheEnd.resize(390);
    cases.push_back({"k past the end", codesPastTheEnd, 384,
                     "k = 8 puts the codes at offset 392, past the end of the file"});
    cases.push_back({"reference without flag bit",
                     file([&](PictureFileBuilder& b) {
                         b.k = 4;
                         b.codes = Rows({seventeenReferences, OneColorRows(1, 49)});
                     }),
                     388 + 16, "pair reference 16 has no flag bit; the 2 bytes of flag area hold 16 bits"});
    cases.push_back({"long run without count",
                     file([](PictureFileBuilder& b) { b.codes = Rows({OneColorRows(1, 49), {0xC1}}); }),
                     388 + 98, "the long run has no count byte"});
    cases.push_back({"long run past the row end",
                     file([](PictureFileBuilder& b) { b.codes = Rows({{0xC1, 98}, OneColorRows(1, 49)}); }), 388,
                     "a code of 101 pixels at column 0 crosses the end of row 0"});
    // Three rows take 6 bytes and the run of 96 + 3 = 99 pixels 2 more, so the run of two is at
    // code offset 8 and starts at column 99, with room for one pixel.
    cases.push_back({"run of two past the row end",
                     file([](PictureFileBuilder& b) {
                         b.codes = Rows({OneColorRows(1, 3), {0xC1, 96, 0x41}, OneColorRows(1, 46)});
                     }),
                     388 + 8, "a code of 2 pixels at column 99 crosses the end of row 3"});
    cases.push_back({"no codes", file([](PictureFileBuilder& b) { b.codes.clear(); }), 388,
                     "the codes end in row 0 at column 0; the picture has 50 rows of 100 pixels"});
    cases.push_back({"row cut short",
                     file([](PictureFileBuilder& b) { b.codes = Rows({OneColorRows(1, 49), {0x41}}); }), 487,
                     "the codes end in row 49 at column 2; the picture has 50 rows of 100 pixels"});
    cases.push_back({"one byte over", file([](PictureFileBuilder& b) { b.codes.push_back(0x01); }), 488,
                     "1 byte is left over after the last row"});
    cases.push_back({"row over", file([](PictureFileBuilder& b) { b.codes = OneColorRows(1, 51); }), 488,
                     "2 bytes are left over after the last row"});
    // k counts its own 2 bytes and the flag area, and must be the smallest multiple of 4 that
    // holds the flags. Even without a reference that is 4, not 0.
    cases.push_back({"flag area without references", file([](PictureFileBuilder& b) { b.k = 8; }), 384,
                     "k = 8 leaves room for more flag bytes than the 0 pair references need (0); k should be 4"});
    cases.push_back({"flag area too long",
                     file([](PictureFileBuilder& b) {
                         b.k = 8;
                         b.flags = {0xFF};
                         b.codes = Rows({{0x80, 0x80, 0x80, 0xC1, 91}, OneColorRows(1, 49)});
                     }),
                     384, "k = 8 leaves room for more flag bytes than the 3 pair references need (1); k should be 4"});
    // Nine references use all of the first flag byte and bit 0 of the second; 0x02 sets bit 1
    // there, at offset 387. The row itself is right: 9 * 2 + 79 + 3 = 100 pixels.
    cases.push_back({"unused flag bits",
                     file([](PictureFileBuilder& b) {
                         b.flags = {0x01, 0x02};  // 9 references use bit 0 of the second byte
                         b.codes = Rows({std::vector<std::uint8_t>(9, 0x80), {0xC1, 79}, OneColorRows(1, 49)});
                     }),
                     387, "bits above bit 0 of the last flag byte are set, but no pair reference uses them"});
    return cases;
}

TEST(ViewerCli, RefusesEachFaultWithItsOffsetAndWritesNothing) {
    for (const FaultCase& fault : FaultCases()) {
        SCOPED_TRACE(fault.name);
        TempDir dir;
        const std::string input = dir.Path("in.pcp");
        const std::string output = dir.Path("out.bmp");
        WriteFile(input, fault.bytes);
        const std::string expected =
            "pcpview: " + input + ": offset " + std::to_string(fault.offset) + ": " + fault.message + "\n";
        // The same fault must come out the same way from all three uses: writing a file, the
        // preview and --info. Empty standard output means that nothing is shown of a picture
        // before the whole file has been checked.
        for (const std::string& arguments : {ShellQuote(input) + " " + ShellQuote(output), ShellQuote(input),
                                             "--info " + ShellQuote(input)}) {
            const ProgramRun run = RunViewer(dir, arguments);
            EXPECT_EQ(run.status, 1) << arguments;
            EXPECT_EQ(run.err, expected) << arguments;
            EXPECT_EQ(run.out, "") << arguments;
        }
        EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"in.pcp"});
    }
}

TEST(ViewerCli, InfoListsTheFileFacts) {
    using viewer_testing::Word555;
    PictureFileBuilder file;
    file.palette[1] = Word555(1, 1, 1);
    file.palette[2] = Word555(2, 2, 2);
    file.palette[3] = Word555(3, 3, 3);
    file.palette[4] = Word555(3, 3, 3);  // a second entry of one colour
    file.pairs[0] = {Word555(4, 4, 4), Word555(5, 5, 5)};
    file.pairs[1] = {Word555(1, 1, 1), Word555(6, 6, 6)};
    file.flags = {0x05};  // the first and third references are reversed
    // The first row is 3 pairs (6 pixels), a single, 2 runs of two (4) and a long run of 86 + 3 =
    // 89: 100 in all. Its 8 bytes and the 98 of the other rows give the file size, 388 + 106 =
    // 494. Flag byte 0x05 has bits 0 and 2 set, hence 2 references reversed and 1 in table order.
    file.codes = Rows({{0x80, 0x81, 0x80, 0x04, 0x42, 0x42, 0xC3, 86}, OneColorRows(1, 49)});
    TempDir dir;
    WriteFile(dir.Path("in.pcp"), file.Build());

    const ProgramRun run = RunViewer(dir, "--info " + ShellQuote(dir.Path("in.pcp")));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "file size: 494\n"
              "k: 4\n"
              "flag bytes: 1\n"
              "single codes: 1\n"
              "run-of-two codes: 2\n"
              "pair reference codes: 3\n"
              "long-run codes: 50\n"
              "pair references in table order: 1\n"
              "pair references reversed: 2\n"
              "dictionary entries used: 2\n"
              "distinct colour words: 6\n");
}

// Recorded views of the recorded conversions: any change to these bytes is
// a change of behaviour and must be deliberate.
TEST(ViewerCli, RecordedPicturesGiveTheRecordedViews) {
    const std::string data = std::string(PCP_SOURCE_DIR) + "/tests/data/";
    TempDir dir;
    for (const std::string name : {"coffee", "astronaut"}) {
        SCOPED_TRACE(name);
        const std::string picture = ShellQuote(data + name + ".pcp");
        const ProgramRun preview = RunViewer(dir, picture);
        ASSERT_EQ(preview.status, 0) << preview.err;
        const std::vector<std::uint8_t> previewBytes(preview.out.begin(), preview.out.end());
        EXPECT_TRUE(previewBytes == ReadFile(data + name + ".preview.txt"));
        const ProgramRun info = RunViewer(dir, "--info " + picture);
        const std::vector<std::uint8_t> infoBytes(info.out.begin(), info.out.end());
        EXPECT_TRUE(infoBytes == ReadFile(data + name + ".info.txt")) << info.out;
        const ProgramRun bmp = RunViewer(dir, picture + " " + ShellQuote(dir.Path(name + ".bmp")));
        ASSERT_EQ(bmp.status, 0) << bmp.err;
        EXPECT_TRUE(ReadFile(dir.Path(name + ".bmp")) == ReadFile(data + name + ".view.bmp"));
    }
}

TEST(ViewerCli, FailedConversionKeepsAnExistingOutput) {
    TempDir dir;
    PictureFileBuilder faulty;
    // One row short of the 50 needed, so the fault shows only where the codes end. Even then the
    // old output must survive with its three bytes.
    faulty.codes = OneColorRows(1, 49);
    WriteFile(dir.Path("in.pcp"), faulty.Build());
    WriteFile(dir.Path("out.bmp"), {'o', 'l', 'd'});
    const ProgramRun run = RunViewer(dir, ShellQuote(dir.Path("in.pcp")) + " " + ShellQuote(dir.Path("out.bmp")));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFile(dir.Path("out.bmp")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(DirectoryEntries(dir), (std::vector<std::string>{"in.pcp", "out.bmp"}));
}

TEST(ViewerCli, OutputThatCannotBeWrittenLeavesNoFile) {
    TempDir dir;
    PictureFileBuilder valid;
    valid.codes = OneColorRows(1, 50);
    WriteFile(dir.Path("in.pcp"), valid.Build());
    std::filesystem::create_directory(dir.Path("taken.png"));
    // A directory with something in it cannot be replaced by a rename or removed by a plain
    // remove, and the last check sees that its content is still there.
    std::filesystem::create_directory(dir.Path("taken.png/inside"));

    const ProgramRun intoMissingDirectory =
        RunViewer(dir, ShellQuote(dir.Path("in.pcp")) + " " + ShellQuote(dir.Path("missing/out.bmp")));
    EXPECT_EQ(intoMissingDirectory.status, 1);
    EXPECT_EQ(intoMissingDirectory.err, "pcpview: " + dir.Path("missing/out.bmp") + ": the folder '" +
                                            dir.Path("missing") + "' does not exist\n");

    const ProgramRun ontoDirectory =
        RunViewer(dir, ShellQuote(dir.Path("in.pcp")) + " " + ShellQuote(dir.Path("taken.png")));
    EXPECT_EQ(ontoDirectory.status, 1);
    EXPECT_EQ(ontoDirectory.err, "pcpview: " + dir.Path("taken.png") + ": it is a directory\n");
    EXPECT_EQ(DirectoryEntries(dir), (std::vector<std::string>{"in.pcp", "taken.png"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("taken.png/inside")));
}

TEST(ViewerCli, AFailedWriteToStandardOutputIsAFailure) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "needs /dev/full";
    }
    TempDir dir;
    PictureFileBuilder valid;
    valid.codes = OneColorRows(1, 50);
    WriteFile(dir.Path("in.pcp"), valid.Build());
    // RunViewer sends standard output to a file, so the command is written out here. Writes to
    // /dev/full fail with the error for a full disk; run.output holds standard error alone.
    const auto run = testing_support::RunCommand(ShellQuote(kViewer) + " " + ShellQuote(dir.Path("in.pcp")) +
                                                 " 2>&1 >/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "pcpview: cannot write to standard output\n");
}

TEST(ViewerCli, UnreadableInputIsReported) {
    TempDir dir;
    const ProgramRun run = RunViewer(dir, ShellQuote(dir.Path("missing.pcp")));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pcpview: " + dir.Path("missing.pcp") + ": cannot open the file: No such file or directory\n");
    EXPECT_EQ(run.out, "");
}

TEST(ViewerCli, WrongArgumentsNameTheProblemThenGiveTheUsage) {
    TempDir dir;
    const ProgramRun help = RunViewer(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // The usage is the help's first paragraph, kept with one newline. Without a blank line, find
    // gives npos, npos + 1 wraps to 0 and the usage is empty, which the check below catches.
    const std::string usage = help.out.substr(0, help.out.find("\n\n") + 1);
    ASSERT_EQ(usage.rfind("Usage: pcpview ", 0), 0u) << help.out;
    // Help wins wherever it stands, as in pcpconvert.
    for (const std::string arguments : {"-h", "--help x", "x.pcp -h", "--info --help"}) {
        const ProgramRun run = RunViewer(dir, arguments);
        EXPECT_EQ(run.status, 0) << arguments;
        EXPECT_EQ(run.out, help.out) << arguments;
    }

    struct Case {
        const char* arguments;
        const char* problem;
    };
    // Numbers are tried outside their ranges: 0 and 401 for 1 to 400, 33 and -1 for 1 to 32. The
    // test makes none of the files named, so the fault in the arguments must be reported and not a
    // missing file.
    for (const Case& wrong : std::vector<Case>{
             {"", "no picture file given"},
             {"--info", "no picture file given"},
             {"a b c", "too many files: give FILE, and OUT to write"},
             {"--bogus x.pcp", "unknown option --bogus"},
             {"-x", "unknown option -x"},
             {"in.pcp -o", "unknown option -o"},
             {"x.pcp --width", "--width needs a number of columns"},
             {"--width 0 x.pcp", "--width takes a number of columns from 1 to 400, not '0'"},
             {"--width=401 x.pcp", "--width takes a number of columns from 1 to 400, not '401'"},
             {"--width 12x x.pcp", "--width takes a number of columns from 1 to 400, not '12x'"},
             {"--scale 33 x.pcp o.png", "--scale takes a whole number from 1 to 32, not '33'"},
             {"--scale=-1 x.pcp o.png", "--scale takes a whole number from 1 to 32, not '-1'"},
             {"--scale 2 x.pcp", "--scale enlarges a written picture; name an output file OUT.bmp or OUT.png"},
             {"--width 50 x.pcp o.bmp",
              "--width sets the width of the terminal preview; it does not go with --info or an output file"},
             {"--info x.pcp o.bmp", "--info takes one file and writes no output"},
             {"--format gif x.pcp o.gif", "--format takes bmp or png, not 'gif'"},
             {"x.pcp --format", "--format needs bmp or png"},
             {"--format png x.pcp",
              "--format chooses the format of a written picture; name an output file OUT.bmp or OUT.png"},
             {"x.pcp out.jpg", "'out.jpg': the output's name must end in .bmp (a BMP file) or .png (a PNG file); "
                               "--format bmp or --format png writes any name"},
         }) {
        const ProgramRun run = RunViewer(dir, wrong.arguments);
        EXPECT_EQ(run.status, 2) << wrong.arguments;
        EXPECT_EQ(run.err, "pcpview: " + std::string(wrong.problem) + "\n" + usage + "Try 'pcpview --help' for more.\n")
            << wrong.arguments;
        EXPECT_EQ(run.out, "") << wrong.arguments;
    }
}

TEST(ViewerCli, VersionIsTheLibrarys) {
    TempDir dir;
    const ProgramRun run = RunViewer(dir, "--version");
    EXPECT_EQ(run.status, 0);
    // The macro is a string literal, joined to its neighbours when the test is compiled, so the
    // program must carry the same version as the header this test includes.
    EXPECT_EQ(run.out, "pcpview " PCP_VERSION_STRING "\n");
    EXPECT_EQ(run.err, "");
}

}  // namespace

#endif  // PCP_PCPVIEW
