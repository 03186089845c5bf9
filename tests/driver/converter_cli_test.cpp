#include <gtest/gtest.h>

#include <filesystem>

#include "support/bmp_builder.h"

using namespace pcp;

namespace {

using testing_support::BmpBuilder;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kConverter = PCP_BMP2PCP;

testing_support::CommandResult Convert(const std::string& arguments) {
    return RunCommand(ShellQuote(kConverter) + " " + arguments + " 2>&1");
}

BmpBuilder ValidBmp() {
    BmpBuilder bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.pixels = {{10, 20, 30, 0, 0}, {40, 50, 60, 0, 0}, {70, 80, 90, 0, 0}, {1, 2, 3, 0, 0}};
    return bmp;
}

TEST(ConverterCli, WrongArgumentCountPrintsUsage) {
    for (const std::string args : {"", "one.bmp", "a.bmp b.pcp c"}) {
        auto result = Convert(args);
        EXPECT_EQ(result.status, 1) << args;
        EXPECT_EQ(result.output, "Syntax: " + kConverter + " infile.bmp outfile.pcx\n") << args;
    }
}

TEST(ConverterCli, MissingInputIsReported) {
    TempDir dir;
    const std::string input = dir.Path("missing.bmp");
    auto result = Convert(ShellQuote(input) + " " + ShellQuote(dir.Path("out.pcp")));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Error reading input file '" + input + "'\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.pcp")));
}

struct RejectCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string message;  // %s stands for the input file name
};

std::vector<RejectCase> RejectCases() {
    std::vector<RejectCase> cases;
    auto with = [](auto change) {
        BmpBuilder bmp = ValidBmp();
        change(bmp);
        return bmp.Build();
    };
    std::vector<std::uint8_t> notB = ValidBmp().Build();
    notB[0] = 'X';
    std::vector<std::uint8_t> notM = ValidBmp().Build();
    notM[1] = 'X';
    std::vector<std::uint8_t> compressedHighByte = ValidBmp().Build();
    compressedHighByte[33] = 1;
    cases.push_back({"empty file", {}, "Input file '%s' is not a .BMP file\n"});
    cases.push_back({"first byte", notB, "Input file '%s' is not a .BMP file\n"});
    cases.push_back({"second byte", notM, "Input file '%s' is not a .BMP file\n"});
    cases.push_back({"core header", with([](BmpBuilder& b) { b.headerSize = 12; }),
                     "Input file '%s'\tis not a version 3 BMP\n"});
    cases.push_back({"v4 header", with([](BmpBuilder& b) { b.headerSize = 108; }),
                     "Input file '%s'\tis not a version 3 BMP\n"});
    cases.push_back({"two planes", with([](BmpBuilder& b) { b.planes = 2; }),
                     "Cannot handle .BMP files with more than 1 plane\n"});
    cases.push_back({"zero planes", with([](BmpBuilder& b) { b.planes = 0; }),
                     "Cannot handle .BMP files with more than 1 plane\n"});
    cases.push_back({"32 bit", with([](BmpBuilder& b) { b.bitsPerPixel = 32; }),
                     "Cannot handle .BMP files that are not 24bit RGB\n"});
    cases.push_back({"8 bit", with([](BmpBuilder& b) { b.bitsPerPixel = 8; }),
                     "Cannot handle .BMP files that are not 24bit RGB\n"});
    cases.push_back({"rle8", with([](BmpBuilder& b) { b.compression = 1; }), "Cannot read compressed .BMP files\n"});
    cases.push_back({"compression high byte", compressedHighByte, "Cannot read compressed .BMP files\n"});
    std::vector<std::uint8_t> cutInHeight = ValidBmp().Build();
    cutInHeight.resize(24);
    cases.push_back({"header cut in the height", cutInHeight, "Cannot handle .BMP files with more than 1 plane\n"});
    cases.push_back({"zero width", with([](BmpBuilder& b) { b.width = 0; b.pixels.clear(); }),
                     "Input file '%s' has no pixels (width 0, height 2)\n"});
    cases.push_back({"zero height", with([](BmpBuilder& b) { b.height = 0; b.pixels.clear(); }),
                     "Input file '%s' has no pixels (width 2, height 0)\n"});
    cases.push_back({"most negative height", with([](BmpBuilder& b) { b.height = INT32_MIN; b.pixels.clear(); }),
                     "Input file '%s' has an invalid height of -2147483648 rows\n"});
    cases.push_back({"pixel count beyond 32 bits", with([](BmpBuilder& b) {
                         b.width = 60000;
                         b.height = 60000;
                         b.pixels.clear();
                     }),
                     "Input file '%s' is too large (60000 x 60000 pixels; at most 268435456 pixels are "
                     "supported)\n"});
    cases.push_back({"above the pixel limit", with([](BmpBuilder& b) {
                         b.width = 20000;
                         b.height = -20000;
                         b.pixels.clear();
                     }),
                     "Input file '%s' is too large (20000 x 20000 pixels; at most 268435456 pixels are "
                     "supported)\n"});
    return cases;
}

TEST(ConverterCli, RejectedInputsPrintTheirMessageAndWriteNothing) {
    TempDir dir;
    const std::string input = dir.Path("in.bmp");
    const std::string output = dir.Path("out.pcp");
    for (const RejectCase& c : RejectCases()) {
        WriteFile(input, c.bytes);
        auto result = Convert(ShellQuote(input) + " " + ShellQuote(output));
        std::string expected = c.message;
        if (auto at = expected.find("%s"); at != std::string::npos) {
            expected.replace(at, 2, input);
        }
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.output, expected) << c.name;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.name;
    }
}

}  // namespace
