// Small files that claim costly pictures, as a hostile sender makes them:
// pcpconvert converts each within a bounded cost, or refuses it quickly with
// a message that names the limit, and a batch with one among good pictures
// still converts the good ones. The cost is the child process's own, as the
// system accounted it (peak resident memory and processor time).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/child_cost.h"
#include "support/hostile_pictures.h"
#include "tools/pcpconvert/pcpconvert_run.h"

#ifndef _WIN32

namespace {

using pcpconvert_tests::kConverter;
using pcpconvert_tests::kSamples;
using testing_support::Bytes;
using testing_support::ChildCost;
using testing_support::CostCeiling;
using testing_support::RunMeasured;
using testing_support::TempDir;
using testing_support::WriteFile;
using Writer = std::function<bool(const void*, std::size_t)>;

// Generous bounds: each attack cost gigabytes or tens of seconds before it
// was bounded. The sanitizers' shadow memory and checks cost more.
#ifdef __SANITIZE_ADDRESS__
constexpr std::uint64_t kMaxPeakKib = 900 * 1024;
constexpr double kMaxCpuSeconds = 20;
// The sanitizer reserves terabytes of address space up front.
constexpr std::uint64_t kAddressSpaceCeiling = 0;
#else
constexpr std::uint64_t kMaxPeakKib = 300 * 1024;
constexpr double kMaxCpuSeconds = 5;
// Should a limit fail, the child is stopped by the system before the
// machine runs short.
constexpr std::uint64_t kAddressSpaceCeiling = std::uint64_t{4} << 30;
#endif
constexpr CostCeiling kCeiling{kAddressSpaceCeiling, 60};

constexpr char kRaise[] = "); --max-pixels N raises it";
constexpr char kHeldLimit[] =
    " bytes of memory held at once to be decoded (the limit for one picture is 536870912 bytes, 2 for each pixel "
    "allowed); --max-pixels N raises it";

void ExpectCheap(const ChildCost& cost) {
    EXPECT_LT(cost.peakResidentKib, kMaxPeakKib) << "KiB at the peak";
    EXPECT_LT(cost.cpuSeconds, kMaxCpuSeconds) << "seconds of processor time";
    EXPECT_EQ(cost.signal, 0);
}

struct Attack {
    std::string name;
    std::function<Bytes()> make;
    // What the line says after "pcpconvert: NAME: "; empty when the picture
    // is converted.
    std::string message;
    std::vector<std::string> options = {};
};

std::vector<Bytes> TextChunks(int count, std::uint64_t size) {
    return std::vector<Bytes>(static_cast<std::size_t>(count), testing_support::CompressedTextChunk(size));
}

TEST(PcpconvertHostileInput, EachFileIsConvertedOrRefusedCheaply) {
    using namespace testing_support;
    const std::vector<Attack> attacks = {
        // 7.7 MB: 999 text chunks of 7.9 MB each once inflated. The text is
        // never used, so it is skipped unread.
        {"text-chunks.png", [] { return ZeroPng(8, 8, 8, 0, false, TextChunks(999, 7'900'000)); }, ""},
        // 86 bytes: a 1 x 1 frame on a 16383 x 8192 canvas, which is
        // streamed around the frame.
        {"large-canvas.webp", [] { return AnimatedWebp(16383, 8192); }, ""},
        // 16 KB: held as stored, 1 bit a pixel (16 MB), not 3 bytes.
        {"interlaced-1-bit.png", [] { return ZeroPng(16384, 8192, 1, 0, true); }, ""},
        // 100 KB: held as colour indices, a byte a pixel (134 MB).
        {"interlaced.gif", [] { return ZeroGif(16384, 8192, true); }, ""},
        // 938 KB: 960 MB of coefficients.
        {"progressive-160-mp.jpg", [] { return ProgressiveJpeg(16000, 10000, 3, 0); },
         std::string("the JPEG picture needs 960000000") + kHeldLimit},
        // 17 bytes a scan, each a pass over 131072 blocks.
        {"10000-scans.jpg", [] { return ProgressiveJpeg(4096, 2048, 1, 10000); },
         "the JPEG file has more than 100 scans, the most read (encoders write about ten)"},
        // 969 KB of 1 GB of pixel data.
        {"1000000-wide.png", [] { return ZeroPng(1000000, 8000, 1, 0, false); },
         std::string("the PNG picture has too many pixels (1000000 x 8000; the limit is 268435456 pixels") + kRaise},
        // 3.2 MB of LZW codes.
        {"65535-squared.gif", [] { return ZeroGif(65535, 65535, false); },
         std::string("the GIF picture has too many pixels (65535 x 65535; the limit is 268435456 pixels") + kRaise},
        // 38 bytes: the largest lossless picture, 3 bytes a pixel to hold
        // and 4 more in the decoder.
        {"16384-squared.webp", [] { return LosslessWebp(16384, 16384); },
         std::string("the WebP picture needs 1879048222") + kHeldLimit},
        // The limit is the user's to lower (and raise).
        {"lowered.png", [] { return ZeroPng(1000, 1000, 8, 2, false); },
         std::string("the PNG picture has too many pixels (1000 x 1000; the limit is 999999 pixels") + kRaise,
         {"--max-pixels", "999999"}},
        {"at-the-lowered-limit.png", [] { return ZeroPng(1000, 1000, 8, 0, true); }, "", {"--max-pixels=1000000"}},
        // Held as stored: 3 bytes a pixel, over the 2 allowed.
        {"over-the-lowered-memory.png", [] { return ZeroPng(1000, 1000, 8, 2, true); },
         "the PNG picture needs 3000000 bytes of memory held at once to be decoded (the limit for one picture is "
         "2000000 bytes, 2 for each pixel allowed); --max-pixels N raises it",
         {"--max-pixels=1000000"}},
    };
    const TempDir dir;
    const std::string output = dir.Path("out.pcp");
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        const std::string input = dir.Path(attack.name);
        WriteFile(input, attack.make());
        std::vector<std::string> arguments = attack.options;
        arguments.insert(arguments.end(), {input, output});
        const ChildCost cost = RunMeasured(kConverter, arguments, kCeiling);
        ExpectCheap(cost);
        if (attack.message.empty()) {
            EXPECT_EQ(cost.status, 0);
            EXPECT_EQ(cost.messages, "");
            EXPECT_TRUE(std::filesystem::exists(output));
        } else {
            EXPECT_EQ(cost.status, 1);
            EXPECT_EQ(cost.messages, "pcpconvert: " + input + ": " + attack.message + "\n");
            EXPECT_FALSE(std::filesystem::exists(output));
        }
        std::filesystem::remove(output);
        std::filesystem::remove(input);
    }
}

// Standard input is read as far as the header says the picture goes, and
// not at all past a header that cannot be read: each feeder offers a
// gigabyte after its header, and the program stops reading long before.
TEST(PcpconvertHostileInput, StandardInputIsReadOnlyAsFarAsTheHeaderSays) {
    const auto offering = [](Bytes header) {
        return [header](const Writer& write) {
            if (!write(header.data(), header.size())) {
                return;
            }
            const Bytes zeros(std::size_t{1} << 20, 0);
            for (int i = 0; i < 1024 && write(zeros.data(), zeros.size()); ++i) {
            }
        };
    };
    // A BMP header of the kind read: 24 bits, 16000 x 16000.
    Bytes bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bmp[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    put32(10, 54);
    put32(14, 40);
    put32(18, 16000);
    put32(22, 16000);
    bmp[26] = 1;
    bmp[28] = 24;
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {{'B', 'M'}, "the BMP file has a header of 0 bytes, a kind of BMP that is not read"},
        // Bottom-up rows from a pipe are held whole, 3 bytes a pixel.
        {bmp, std::string("the BMP picture needs 768000000") + kHeldLimit},
        {{'R', 'I', 'F', 'F', 0xF0, 0xFF, 0xFF, 0xFF, 'W', 'E', 'B', 'P'},
         std::string("the WebP picture needs 4294967288") + kHeldLimit},
    };
    const TempDir dir;
    const std::string output = dir.Path("out.pcp");
    for (const auto& [header, message] : cases) {
        SCOPED_TRACE(message);
        const ChildCost cost = RunMeasured(kConverter, {"-", output}, kCeiling, offering(header));
        ExpectCheap(cost);
        EXPECT_EQ(cost.status, 1);
        EXPECT_EQ(cost.messages, "pcpconvert: standard input: " + message + "\n");
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// Out of memory, a decoder fails its picture with "not enough memory", not
// as damaged, and the program ends normally. Each picture is within the
// limits but needs more than the address space the child is given.
TEST(PcpconvertHostileInput, RunningOutOfMemoryFailsThePictureAlone) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer cannot run in a small address space";
#endif
    using namespace testing_support;
    const std::vector<std::pair<std::string, Bytes>> pictures = {
        {"interlaced.png", ZeroPng(8192, 8192, 8, 2, true)},
        {"interlaced.gif", ZeroGif(16384, 8192, true)},
        {"progressive.jpg", ProgressiveJpeg(8192, 8192, 3, 0)},
        {"lossless.webp", LosslessWebp(8192, 8192)},
    };
    const std::vector<std::string> formats = {"PNG", "GIF", "JPEG", "WebP"};
    const TempDir dir;
    const std::string output = dir.Path("out.pcp");
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto& [name, bytes] = pictures[i];
        SCOPED_TRACE(name);
        const std::string input = dir.Path(name);
        WriteFile(input, bytes);
        const ChildCost cost = RunMeasured(kConverter, {input, output}, CostCeiling{96u << 20, 60});
        EXPECT_EQ(cost.status, 1);
        EXPECT_EQ(cost.signal, 0);
        EXPECT_EQ(cost.messages, "pcpconvert: " + input + ": not enough memory to decode the " + formats[i] + " file\n");
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST(PcpconvertHostileInput, ABatchConvertsTheGoodPicturesAroundTheRefusedOnes) {
    using namespace testing_support;
    const TempDir dir;
    const std::string folder = dir.Path("out");
    std::filesystem::create_directory(folder);
    const std::vector<std::pair<std::string, Bytes>> written = {
        {"good.png", ZeroPng(300, 200, 8, 2, false)},
        {"text-chunks.png", ZeroPng(8, 8, 8, 0, false, TextChunks(100, 7'900'000))},
        {"10000-scans.jpg", ProgressiveJpeg(4096, 2048, 1, 10000)},
        {"65535-squared.gif", ZeroGif(65535, 65535, false)},
        {"small.gif", ZeroGif(300, 200, true)},
    };
    std::vector<std::string> arguments = {"-q", "-j", "2", "-o", folder, kSamples + "coffee.jpg"};
    for (const auto& [name, bytes] : written) {
        WriteFile(dir.Path(name), bytes);
        arguments.push_back(dir.Path(name));
    }
    const ChildCost cost = RunMeasured(kConverter, arguments, kCeiling);
    ExpectCheap(cost);
    EXPECT_EQ(cost.status, 1);
    EXPECT_NE(cost.messages.find("pcpconvert: " + dir.Path("10000-scans.jpg") + ": the JPEG file has more than 100"),
              std::string::npos)
        << cost.messages;
    EXPECT_NE(cost.messages.find("pcpconvert: " + dir.Path("65535-squared.gif") + ": the GIF picture has too many"),
              std::string::npos)
        << cost.messages;
    EXPECT_EQ(std::count(cost.messages.begin(), cost.messages.end(), '\n'), 2) << cost.messages;
    for (const char* converted : {"coffee.pcp", "good.pcp", "text-chunks.pcp", "small.pcp"}) {
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + converted)) << converted;
    }
    for (const char* refused : {"10000-scans.pcp", "65535-squared.pcp"}) {
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + refused)) << refused;
    }
}

TEST(PcpconvertHostileInput, TheLimitTakesOnlyAPositiveNumber) {
    for (const std::string value : {"0", "-5", "12MP", ""}) {
        const ChildCost cost = RunMeasured(kConverter, {"--max-pixels", value, "in.png", "out.pcp"});
        EXPECT_EQ(cost.status, 2) << value;
        EXPECT_EQ(cost.messages.rfind("pcpconvert: --max-pixels takes a number of pixels from 1 up, not '" + value +
                                          "'\n",
                                      0),
                  0u)
            << cost.messages;
    }
}

}  // namespace

#endif
