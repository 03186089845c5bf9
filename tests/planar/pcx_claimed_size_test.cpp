#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "planar/planar_image.h"
#include "support/bmp_builder.h"
#include "support/process_memory.h"
#include "util/little_endian.h"

using namespace pcp;

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// A header claiming width x height samples of one plane, followed by `data`.
std::vector<std::uint8_t> ClaimingHeader(std::uint8_t encoding, std::uint32_t width, std::uint32_t height,
                                         std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> bytes(128 + data.size(), 0);
    bytes[0] = 10;
    bytes[1] = 5;
    bytes[2] = encoding;
    bytes[3] = 8;
    pcp::WriteLe16(bytes.data() + 8, width - 1);
    pcp::WriteLe16(bytes.data() + 10, height - 1);
    bytes[65] = 1;
    pcp::WriteLe16(bytes.data() + 66, width);
    std::copy(data.begin(), data.end(), bytes.begin() + 128);
    return bytes;
}

// A file of a few bytes used to make LoadPcx reserve the 4 GiB of samples
// that its header claims before finding that the data cannot fill them.
TEST(PcxClaimedSize, AShortFileNeverReservesTheSamplesItsHeaderClaims) {
    const std::uint64_t before = testing_support::PeakVirtualKib();
    if (before == 0) {
        GTEST_SKIP() << "needs VmPeak in /proc/self/status";
    }
    TempDir dir;
    const std::string path = dir.Path("claim.pcx");
    for (std::uint8_t encoding : {0, 1}) {
        WriteFile(path, ClaimingHeader(encoding, 65535, 65535, {0xFF, 0x00, 0xC1, 0x07}));
        PlanarImage image(2, 2, 1);
        EXPECT_EQ(image.LoadPcx(path.c_str()), PcxLoadResult::kDamaged) << "encoding " << int{encoding};
        EXPECT_EQ(image.Width(), 2u);
        EXPECT_EQ(image.DataSize(), 4u);
    }
    EXPECT_LT(testing_support::PeakVirtualKib() - before, 1024u * 1024u) << "KiB reserved";
}

TEST(PcxClaimedSize, TheTightestCodedFileStillLoads) {
    // 63 samples per pair of bytes is the densest coding; a file that holds
    // exactly its samples that way must still load.
    TempDir dir;
    const std::string path = dir.Path("dense.pcx");
    std::vector<std::uint8_t> runs;
    for (int i = 0; i < 1040; ++i) {
        runs.push_back(0xFF);
        runs.push_back(static_cast<std::uint8_t>(i));
    }
    WriteFile(path, ClaimingHeader(1, 63, 1040, runs));
    PlanarImage image;
    ASSERT_EQ(image.LoadPcx(path.c_str()), PcxLoadResult::kOk);
    EXPECT_EQ(image.DataSize(), 63u * 1040u);
    EXPECT_EQ(*image.Pixel(63 * 1039 + 62), static_cast<std::uint8_t>(1039));
}

}  // namespace
