// Files pass through the executables byte for byte. A stream opened in text
// mode on Windows writes byte 0x0A as 0D 0A, drops the 0D of 0D 0A when
// reading and takes 0x1A as the end of the input; the files here hold all of
// these, in the BMP headers, in the pixels and in the pair-coded picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/conversion_sequence.h"
#include "image/true_color_image.h"
#include "support/bmp_builder.h"
#include "support/in_process_conversion.h"
#include "support/program_run.h"

#ifdef PCP_PCPVIEW
#include "paircode/picture_decoder.h"
#endif

using namespace pcp;

namespace {

using testing_support::BmpBuilder;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;


// 26 x 10 pixels: the width is 0x1A and the height 0x0A. The first pixel in
// the file (bottom left) is 0D 0A 1A, and further pixels repeat those bytes
// among colours that vary enough to fill the palette.
BmpBuilder LineEndBytesBmp() {
    BmpBuilder bmp;
    bmp.width = 0x1A;
    bmp.height = 0x0A;
    for (std::uint32_t y = 0; y < 10; ++y) {
        for (std::uint32_t x = 0; x < 26; ++x) {
            const auto r = static_cast<std::uint8_t>(x % 3 == 0 ? 0x1A : 40 * x + 7 * y);
            const auto g = static_cast<std::uint8_t>(y % 2 == 0 ? 0x0A : 90 + 23 * x);
            const auto b = static_cast<std::uint8_t>(x % 4 == 0 ? 0x0D : 255 - 25 * y);
            bmp.pixels.push_back(ColorItem{r, g, b, 0, 0});
        }
    }
    bmp.pixels[9 * 26] = ColorItem{0x1A, 0x0A, 0x0D, 0, 0};
    return bmp;
}

// The pair-coded picture as the library makes it, without any file.
std::vector<std::uint8_t> ConvertInMemory(const BmpBuilder& bmp) {
    TrueColorImage picture;
    EXPECT_TRUE(picture.Create(bmp.width, static_cast<std::uint32_t>(bmp.height), ColorItem{0, 0, 0, 0, 0}));
    std::copy(bmp.pixels.begin(), bmp.pixels.end(), picture.Pixel(0));
    return testing_support::ConvertWholePicture(picture).file;
}

bool Holds(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t> sequence) {
    return std::search(bytes.begin(), bytes.end(), sequence.begin(), sequence.end()) != bytes.end();
}

TEST(BinaryFiles, LineEndAndEndOfFileBytesPassThroughUnchanged) {
    const BmpBuilder bmp = LineEndBytesBmp();
    const std::vector<std::uint8_t> input = bmp.Build();
    ASSERT_TRUE(Holds({input.begin(), input.begin() + 54}, {0x1A}));
    ASSERT_TRUE(Holds({input.begin() + 54, input.end()}, {0x0D, 0x0A, 0x1A}));
    const std::vector<std::uint8_t> expected = ConvertInMemory(bmp);
    ASSERT_TRUE(Holds(expected, {0x0A}));
    ASSERT_TRUE(Holds(expected, {0x1A}));

    TempDir dir;
    WriteFile(dir.Path("in.bmp"), input);
    const auto convert = RunCommand(ShellQuote(PCP_BMP2PCP) + " " + ShellQuote(dir.Path("in.bmp")) + " " +
                                    ShellQuote(dir.Path("out.pcp")) + " 2>&1");
    ASSERT_EQ(convert.status, 0) << convert.output;
    EXPECT_EQ(ReadFile(dir.Path("out.pcp")), expected);

#ifdef PCP_PCPVIEW
    // The viewer reads the same file back whole: a byte lost or added would
    // break the code stream or change the counts.
    pcp::DecodedPicture decoded;
    pcp::Error fault;
    ASSERT_FALSE(fault = pcp::DecodePictureFile(expected.data(), expected.size(), decoded)) << fault.Message();
    WriteFile(dir.Path("copy.pcp"), expected);
    const auto info = RunCommand(ShellQuote(PCP_PCPVIEW) + " --info " + ShellQuote(dir.Path("copy.pcp")) + " 2>&1");
    EXPECT_EQ(info.status, 0);
    const pcp::StreamCounts& counts = decoded.counts;
    for (const std::string& line :
         {"file size: " + std::to_string(expected.size()), "k: " + std::to_string(decoded.k),
          "single codes: " + std::to_string(counts.singles), "run-of-two codes: " + std::to_string(counts.runsOfTwo),
          "pair reference codes: " + std::to_string(counts.pairReferences),
          "long-run codes: " + std::to_string(counts.longRuns)}) {
        EXPECT_NE(info.output.find(line + "\n"), std::string::npos) << line << " in\n" << info.output;
    }
#endif
}

}  // namespace
