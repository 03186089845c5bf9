#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/batch_runner.h"
#include "support/bmp_builder.h"
#include "support/in_process_conversion.h"
#include "util/little_endian.h"

using namespace pcp;

// Malformed and unusual BMP files against the real converter: every check's
// fault, every header field bent in turn, the file cut at every header
// offset and inside the pixels, impossible sizes and pixel offsets. A refused file must give its
// message, status 1 and no output file; an accepted one must convert to the
// bytes that the library gives in this process and, where one exists, to
// what an independent route gives (the intact file, an all-white picture,
// the cut file completed with 255s).
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::BmpBuilder;
using testing_support::ConvertBmpBytes;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kConverter = PCP_BMP2PCP;

// 5 x 3: rows of 15 pixel bytes and one padding byte, some pixels white.
BmpBuilder FiveByThree() {
    BmpBuilder bmp;
    bmp.width = 5;
    bmp.height = 3;
    for (std::uint8_t i = 0; i < 15; ++i) {
        bmp.pixels.push_back(i % 4 == 0 ? ColorItem{255, 255, 255, 0, 0}
                                        : ColorItem{static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(200 - i * 9),
                                                    static_cast<std::uint8_t>(i * i), 0, 0});
    }
    return bmp;
}

Bytes Converted(const Bytes& bytes) {
    const testing_support::InProcessConversion conversion = ConvertBmpBytes(bytes);
    EXPECT_TRUE(conversion.loaded);
    return conversion.file;
}

struct Case {
    std::string name;
    Bytes bytes;
    std::string message;  // %s is the input's name; empty: the file converts
    Bytes expected;       // for a file that converts: an independent result, if any
};

const char* const kNotBmp = "Input file '%s' is not a .BMP file\n";
const char* const kNotVersion3 = "Input file '%s'\tis not a version 3 BMP\n";
const char* const kPlanes = "Cannot handle .BMP files with more than 1 plane\n";
const char* const kNot24Bit = "Cannot handle .BMP files that are not 24bit RGB\n";
const char* const kCompressed = "Cannot read compressed .BMP files\n";

std::string TooLarge(const std::string& size) {
    return "Input file '%s' is too large (" + size + " pixels; at most 268435456 pixels are supported)\n";
}

// Which check a file cut after `length` header bytes fails: a missing byte
// fails the first check that reads it, and a file with every checked byte
// converts as if all its pixels were white.
std::string MessageForHeaderCut(std::size_t length) {
    if (length < 2) {
        return kNotBmp;
    }
    if (length <= 14) {
        return kNotVersion3;
    }
    if (length <= 26) {
        return kPlanes;
    }
    if (length <= 28) {
        return kNot24Bit;
    }
    if (length <= 33) {
        return kCompressed;
    }
    return std::string();
}

std::vector<Case> Cases() {
    const Bytes valid = FiveByThree().Build();
    const Bytes intact = Converted(valid);
    BmpBuilder whiteBmp;
    whiteBmp.pixels = {ColorItem{255, 255, 255, 0, 0}};
    const Bytes white = Converted(whiteBmp.Build());
    auto changed = [&valid](std::size_t offset, std::initializer_list<std::uint8_t> values) {
        Bytes bytes = valid;
        std::size_t at = offset;
        for (std::uint8_t value : values) {
            bytes[at++] = value;
        }
        return bytes;
    };
    auto sized = [&valid](std::uint32_t width, std::uint32_t height) {
        Bytes bytes(valid.begin(), valid.begin() + 54);
        WriteLe32(bytes.data() + 18, width);
        WriteLe32(bytes.data() + 22, height);
        return bytes;
    };

    auto with = [](auto change) {
        BmpBuilder bmp = FiveByThree();
        change(bmp);
        return bmp.Build();
    };

    std::vector<Case> cases;
    // Every check refuses its own fault with its message.
    cases.push_back({"empty file", {}, kNotBmp, {}});
    cases.push_back({"first byte", changed(0, {'X'}), kNotBmp, {}});
    cases.push_back({"second byte", changed(1, {'X'}), kNotBmp, {}});
    cases.push_back({"core header", with([](BmpBuilder& b) { b.headerSize = 12; }), kNotVersion3, {}});
    cases.push_back({"v4 header", with([](BmpBuilder& b) { b.headerSize = 108; }), kNotVersion3, {}});
    cases.push_back({"two planes", with([](BmpBuilder& b) { b.planes = 2; }), kPlanes, {}});
    cases.push_back({"zero planes", with([](BmpBuilder& b) { b.planes = 0; }), kPlanes, {}});
    cases.push_back({"32 bit", with([](BmpBuilder& b) { b.bitsPerPixel = 32; }), kNot24Bit, {}});
    cases.push_back({"8 bit", with([](BmpBuilder& b) { b.bitsPerPixel = 8; }), kNot24Bit, {}});
    cases.push_back({"rle8", with([](BmpBuilder& b) { b.compression = 1; }), kCompressed, {}});
    cases.push_back({"compression high byte", changed(33, {1}), kCompressed, {}});
    cases.push_back({"zero width", with([](BmpBuilder& b) { b.width = 0; b.pixels.clear(); }),
                     "Input file '%s' has no pixels (width 0, height 3)\n", {}});
    cases.push_back({"zero height", with([](BmpBuilder& b) { b.height = 0; b.pixels.clear(); }),
                     "Input file '%s' has no pixels (width 5, height 0)\n", {}});
    cases.push_back({"most negative height", with([](BmpBuilder& b) { b.height = INT32_MIN; b.pixels.clear(); }),
                     "Input file '%s' has an invalid height of -2147483648 rows\n", {}});
    cases.push_back({"pixel count beyond 32 bits", sized(60000, 60000), TooLarge("60000 x 60000"), {}});
    cases.push_back({"above the limit, top-down", sized(20000, static_cast<std::uint32_t>(-20000)),
                     TooLarge("20000 x 20000"), {}});
    // Fields that are skipped: the file converts as if they were right.
    cases.push_back({"file size", changed(2, {0xFF, 0xFF, 0xFF, 0xFF}), "", intact});
    cases.push_back({"reserved", changed(6, {0x12, 0x34, 0x56, 0x78}), "", intact});
    cases.push_back({"header size upper bytes", changed(15, {0xFF, 0xFF, 0xFF}), "", intact});
    cases.push_back({"plane count high byte", changed(27, {0xFF}), "", intact});
    cases.push_back({"bit count high byte", changed(29, {0xFF}), "", intact});
    cases.push_back({"image size", changed(34, {0xFF, 0xFF, 0xFF, 0xFF}), "", intact});
    cases.push_back({"resolutions", changed(38, {1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}), "", intact});
    cases.push_back({"colours used and important", changed(46, {0xFF, 0, 0, 0, 0xFF, 0xFF, 0, 0}), "", intact});
    cases.push_back({"pixel offset inside the headers", changed(10, {20, 0, 0, 0}), "", intact});
    // Checked fields with values the other tables do not try.
    cases.push_back({"header size 0", changed(14, {0}), kNotVersion3, {}});
    cases.push_back({"header size 41", changed(14, {41}), kNotVersion3, {}});
    cases.push_back({"plane count 257", changed(26, {0xFF, 0x00}), kPlanes, {}});
    cases.push_back({"bit count 0", changed(28, {0}), kNot24Bit, {}});
    cases.push_back({"bit count 25", changed(28, {25}), kNot24Bit, {}});
    cases.push_back({"compression byte 1", changed(31, {1}), kCompressed, {}});
    cases.push_back({"compression byte 2", changed(32, {0x80}), kCompressed, {}});
    // Sizes: zero, negative, at and past the limit. A header alone reads as
    // white pixels.
    cases.push_back({"zero by zero", sized(0, 0), "Input file '%s' has no pixels (width 0, height 0)\n", {}});
    cases.push_back({"zero by top-down 3", sized(0, 0xFFFFFFFDu), "Input file '%s' has no pixels (width 0, height 3)\n",
                     {}});
    cases.push_back({"negative width", sized(0xFFFFFFFFu, 3), TooLarge("4294967295 x 3"), {}});
    cases.push_back({"largest height", sized(5, 0x7FFFFFFFu), TooLarge("5 x 2147483647"), {}});
    cases.push_back({"most negative height but one", sized(5, 0x80000001u), TooLarge("5 x 2147483647"), {}});
    cases.push_back({"one pixel over the limit", sized(16385, 16384), TooLarge("16385 x 16384"), {}});
    cases.push_back({"one row over the limit", sized(1, (1u << 28) + 1), TooLarge("1 x 268435457"), {}});
    cases.push_back({"square at the limit", sized(16384, 16384), "", white});
    cases.push_back({"column at the limit", sized(1, 1u << 28), "", white});
    {
        BmpBuilder bottomUp = FiveByThree();
        bottomUp.height = 1;
        bottomUp.pixels.resize(5);
        BmpBuilder topDown = bottomUp;
        topDown.height = -1;
        cases.push_back({"height -1", topDown.Build(), "", Converted(bottomUp.Build())});
    }
    // Pixel offsets past the end, and a gap before the pixels.
    cases.push_back({"pixel offset past the end", changed(10, {0xE8, 0x03, 0, 0}), "", white});
    cases.push_back({"largest pixel offset", changed(10, {0xFF, 0xFF, 0xFF, 0xFF}), "", white});
    {
        BmpBuilder gap = FiveByThree();
        gap.gap = {1, 2, 3, 4, 5, 6, 7};
        gap.dataOffset = 54 + 7;
        cases.push_back({"gap before the pixels", gap.Build(), "", intact});
    }
    // Cut at every header offset, then at every offset inside the pixels;
    // the missing bytes read as 255.
    for (std::size_t length = 0; length <= 54; ++length) {
        const std::string message = MessageForHeaderCut(length);
        cases.push_back({"cut after " + std::to_string(length) + " bytes", Bytes(valid.begin(), valid.begin() + length),
                         message, message.empty() ? white : Bytes{}});
    }
    for (std::size_t length = 55; length < valid.size(); ++length) {
        Bytes completed(valid.begin(), valid.begin() + length);
        completed.resize(valid.size(), 0xFF);
        cases.push_back({"cut after " + std::to_string(length) + " bytes", Bytes(valid.begin(), valid.begin() + length),
                         "", Converted(completed)});
    }
    return cases;
}

TEST(MalformedBmpCli, EveryCaseGivesItsMessageOrItsConversion) {
    TempDir dir;
    const std::vector<Case> cases = Cases();
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string input = dir.Path("in-" + std::to_string(i) + ".bmp");
        WriteFile(input, cases[i].bytes);
        arguments.push_back(ShellQuote(input) + " " + ShellQuote(dir.Path("out-" + std::to_string(i) + ".pcp")));
    }
    const std::vector<testing_support::ProgramRun> runs =
        testing_support::RunEach(kConverter, arguments, dir.Path("scratch"));

    ASSERT_EQ(runs.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string input = dir.Path("in-" + std::to_string(i) + ".bmp");
        const std::string output = dir.Path("out-" + std::to_string(i) + ".pcp");
        EXPECT_EQ(runs[i].err, "");
        if (!c.message.empty()) {
            std::string expected = c.message;
            if (const auto at = expected.find("%s"); at != std::string::npos) {
                expected.replace(at, 2, input);
            }
            EXPECT_EQ(runs[i].status, 1);
            EXPECT_EQ(runs[i].out, expected);
            EXPECT_FALSE(std::filesystem::exists(output));
            continue;
        }
        ASSERT_EQ(runs[i].status, 0) << runs[i].out;
        EXPECT_EQ(runs[i].out, "");
        const Bytes written = testing_support::ReadFile(output);
        const testing_support::InProcessConversion library = ConvertBmpBytes(c.bytes);
        EXPECT_EQ(written, library.file);
        if (!c.expected.empty()) {
            EXPECT_EQ(written, c.expected);
        }
    }
}

TEST(MalformedBmpCli, ARefusedInputLeavesAnExistingOutputAlone) {
    TempDir dir;
    Bytes bytes = FiveByThree().Build();
    bytes[28] = 32;
    WriteFile(dir.Path("in.bmp"), bytes);
    WriteFile(dir.Path("out.pcp"), {'k', 'e', 'e', 'p'});
    const auto result = testing_support::RunCommand(ShellQuote(kConverter) + " " + ShellQuote(dir.Path("in.bmp")) + " " +
                                                    ShellQuote(dir.Path("out.pcp")));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(testing_support::ReadFile(dir.Path("out.pcp")), (Bytes{'k', 'e', 'e', 'p'}));
}

}  // namespace
