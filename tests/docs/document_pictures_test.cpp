#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/scratch_files.h"

namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;

// README shows docs/sample-view.png as what its command writes: the viewer's
// picture of bmp2pcp's coffee conversion (tests/data/coffee.pcp), four times
// as large. Its pixels must be the viewer's (the file itself is smaller than
// the viewer's PNG), so that it cannot drift from what the command gives.
TEST(DocumentPictures, TheViewersPictureInReadmeHasTheViewersPixels) {
#ifdef _WIN32
    GTEST_SKIP() << "ImageMagick decodes the pictures here";
#else
    const std::string written = testing_support::ScratchPath("sample-view.png");
    ASSERT_EQ(testing_support::RunProgram(PCP_PCPVIEW, {"--scale", "4", std::string(PCP_SOURCE_DIR) +
                                                        "/tests/data/coffee.pcp", written}),
              0);
    const auto pixels = [](const std::string& png) {
        const std::string rgb = testing_support::ScratchPath("sample-view.rgb");
        const auto result = RunCommand("convert " + ShellQuote(png) + " -depth 8 " + ShellQuote("rgb:" + rgb) + " 2>&1");
        EXPECT_EQ(result.status, 0) << result.output;
        return testing_support::ReadBytes(rgb);
    };
    const std::vector<std::uint8_t> viewers = pixels(written);
    ASSERT_EQ(viewers.size(), 400u * 200u * 3u);
    EXPECT_TRUE(pixels(std::string(PCP_SOURCE_DIR) + "/docs/sample-view.png") == viewers)
        << "docs/sample-view.png does not hold the pixels of pcpview --scale 4 tests/data/coffee.pcp";
#endif
}

}  // namespace
