// The best method's files, pinned byte for byte as the reference method's
// are: BMP samples through the library, a JPEG through pcpconvert (whose
// decoding size for the method is part of what it makes). Any change to the
// method changes these on purpose: re-record them with
// tests/data/record-best.sh, which runs this test with PCP_RECORD_BEST=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/program_run.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;
using Bytes = std::vector<std::uint8_t>;

const std::string kSamples = std::string(PCP_SOURCE_DIR) + "/samples/";
const std::string kRecorded = std::string(PCP_SOURCE_DIR) + "/tests/data/best/";

// pcpconvert's options for the recorded JPEG conversion, ahead of INPUT OUTPUT.
const std::vector<std::string> kConverterOptions = {"--palette", "best", "--fit", "stretch"};

bool Recording() {
    const char* value = std::getenv("PCP_RECORD_BEST");
    return value != nullptr && std::string(value) == "1";
}

// Compares `made` with the recording `name`, or replaces the recording.
void ExpectRecorded(const Bytes& made, const std::string& name) {
    if (Recording()) {
        WriteFile(kRecorded + name, made);
        return;
    }
    const Bytes recorded = ReadFile(kRecorded + name);
    ASSERT_FALSE(recorded.empty()) << "no recording " << kRecorded + name;
    EXPECT_TRUE(made == recorded) << name << " differs from its recording";
}

TEST(BestMethodRecordings, LibraryGivesTheRecordedFilesForTheBmpSamples) {
    for (const std::string name : {"coffee", "astronaut"}) {
        SCOPED_TRACE(name);
        const Bytes bmp = ReadFile(kSamples + name + ".bmp");
        Bytes file;
        ASSERT_FALSE(pcp::EncodeBmp(bmp.data(), bmp.size(), pcp::Palette::kBest, file));
        ExpectRecorded(file, name + ".pcp");
    }
}

// A picture with no white anywhere, so no key colour: every palette slot is
// the picture's own. A smooth ramp shows the diffusion's every weight.
TEST(BestMethodRecordings, LibraryGivesTheRecordedFileForAPictureWithoutWhite) {
    constexpr std::uint32_t kWidth = 300;
    constexpr std::uint32_t kHeight = 150;
    Bytes rgb(std::size_t{3} * kWidth * kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = rgb.data() + 3 * (std::size_t{y} * kWidth + x);
            p[0] = static_cast<std::uint8_t>(20 + x * 200 / kWidth);
            p[1] = static_cast<std::uint8_t>(10 + y * 220 / kHeight);
            p[2] = static_cast<std::uint8_t>(90 + (x + y) % 97);
        }
    }
    Bytes file;
    ASSERT_FALSE(pcp::EncodeRgb(rgb.data(), kWidth, kHeight, 3 * kWidth, pcp::Palette::kBest, file));
    ExpectRecorded(file, "ramp.pcp");
}

TEST(BestMethodRecordings, ConverterGivesTheRecordedFileForTheJpegSample) {
#ifdef _WIN32
    GTEST_SKIP() << "the system's JPEG decoder has an inverse DCT of its own";
#endif
    const TempDir dir;
    std::vector<std::string> arguments = kConverterOptions;
    arguments.push_back(kSamples + "coffee.jpg");
    arguments.push_back(dir.Path("coffee.pcp"));
    ASSERT_EQ(RunProgram(PCP_PCPCONVERT, arguments), 0);
    ExpectRecorded(ReadFile(dir.Path("coffee.pcp")), "coffee.jpg.pcp");
}

}  // namespace
