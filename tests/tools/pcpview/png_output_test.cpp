// pcpview writes PNG when the output's name ends in .png: ImageMagick reads
// the very pixels of the recorded BMP view, and pcpconvert takes the file
// back to the recorded BMP view's conversion.
#include <gtest/gtest.h>

#include <string>

#include "support/bmp_builder.h"
#include "support/ppm_file.h"
#include "support/program_run.h"

#ifdef PCP_PCPVIEW

namespace {

using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

const std::string kViewer = PCP_PCPVIEW;
const std::string kData = std::string(PCP_SOURCE_DIR) + "/tests/data/";

// Turns a picture into raw RGB through ImageMagick. Calls within one directory overwrite the same
// pixels.ppm, which is harmless because the pixels are in memory before the next call. The checks
// are EXPECTs, as ASSERT cannot be used in a function that returns a value; after a failure the
// caller still gets an image.
testing_support::PpmImage PixelsByImageMagick(const TempDir& dir, const std::string& picture) {
    const std::string ppm = dir.Path("pixels.ppm");
    const auto result = RunCommand("convert " + ShellQuote(picture) + " " + ShellQuote("ppm:" + ppm) + " 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
    testing_support::PpmImage image;
    std::string error;
    EXPECT_TRUE(testing_support::ReadPpm(ppm, image, &error)) << error;
    return image;
}

TEST(ViewerPngOutput, HoldsTheViewsPixelsInAnyCaseOfTheName) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so nothing below it runs on Windows.
    GTEST_SKIP() << "ImageMagick is run as a Linux program";
#endif
    const TempDir dir;
    for (const char* name : {"coffee", "astronaut"}) {
        // The same ending in lower, upper and mixed case must choose PNG each time.
        for (const char* output : {"view.png", "VIEW.PNG", "view.Png"}) {
            SCOPED_TRACE(std::string(name) + " " + output);
            const std::string png = dir.Path(output);
            const auto run = RunCommand(ShellQuote(kViewer) + " " + ShellQuote(kData + name + ".pcp") + " " +
                                        ShellQuote(png) + " 2>&1");
            ASSERT_EQ(run.status, 0) << run.output;
            const std::vector<std::uint8_t> bytes = ReadFile(png);
            ASSERT_GE(bytes.size(), 8u);
            // The PNG signature has one byte before these three letters. The check is needed
            // beside the pixel comparison, because ImageMagick can recognise a picture by its
            // content and might read a BMP under a .png name just as well.
            EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
            const testing_support::PpmImage viewed = PixelsByImageMagick(dir, png);
            EXPECT_EQ(viewed.width, 100u);
            EXPECT_EQ(viewed.height, 50u);
            EXPECT_TRUE(viewed == PixelsByImageMagick(dir, kData + name + ".view.bmp"));
        }
    }
}

// --scale N: every pixel of the view becomes an N x N square of its colour,
// in PNG and BMP alike.
TEST(ViewerPngOutput, ScaleEnlargesWithHardEdges) {
#ifdef _WIN32
    GTEST_SKIP() << "ImageMagick is run as a Linux program";
#endif
    const TempDir dir;
    const testing_support::PpmImage view = PixelsByImageMagick(dir, kData + "coffee.view.bmp");
    // The index arithmetic below takes 100 as the width of a view row, so another width must stop
    // the test here.
    ASSERT_EQ(view.width, 100u);
    for (const char* output : {"big.png", "big.bmp"}) {
        // Scale 1 must leave the view as it is; 3 is a factor that is not a power of two.
        for (std::uint32_t scale : {1u, 3u, 8u}) {
            SCOPED_TRACE(std::string(output) + " x" + std::to_string(scale));
            const std::string path = dir.Path(output);
            const auto run = RunCommand(ShellQuote(kViewer) + " --scale " + std::to_string(scale) + " " +
                                        ShellQuote(kData + "coffee.pcp") + " " + ShellQuote(path) + " 2>&1");
            ASSERT_EQ(run.status, 0) << run.output;
            const testing_support::PpmImage big = PixelsByImageMagick(dir, path);
            ASSERT_EQ(big.width, 100u * scale);
            ASSERT_EQ(big.height, 50u * scale);
            // Wrong channels are counted and reported once, since a bad picture at scale 8 could
            // otherwise print up to 960000 failures.
            std::size_t wrong = 0;
            for (std::uint32_t y = 0; y < big.height; ++y) {
                for (std::uint32_t x = 0; x < big.width; ++x) {
                    const std::size_t at = (std::size_t{y} * big.width + x) * 3;
                    // Integer division maps a square back to its source pixel. At scale 3, pixel
                    // (7, 4) of the enlarged picture comes from (2, 1) of the view: at is 3621 and
                    // from is 306.
                    const std::size_t from = (std::size_t{y / scale} * 100 + x / scale) * 3;
                    for (std::size_t c = 0; c < 3; ++c) {
                        wrong += big.rgb[at + c] != view.rgb[from + c] ? 1 : 0;
                    }
                }
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// Takes two routes to a picture file: a fresh PNG through pcpconvert, and the recorded BMP view
// through the BMP converter. Equal bytes at the end show that neither the PNG nor its reader
// altered a pixel in a way that reaches the result.
TEST(ViewerPngOutput, ConvertsBackAsTheBmpViewDoes) {
#ifndef PCP_PCPCONVERT
    GTEST_SKIP() << "pcpconvert is not in this build";
#else
    const TempDir dir;
    const std::string png = dir.Path("view.png");
    ASSERT_EQ(RunCommand(ShellQuote(kViewer) + " " + ShellQuote(kData + "coffee.pcp") + " " + ShellQuote(png)).status,
              0);
    const std::string fromPng = dir.Path("from-png.pcp");
    const std::string fromBmp = dir.Path("from-bmp.pcp");
    // The reference palette is asked for so that the output can be compared with that of the other
    // program.
    ASSERT_EQ(RunCommand(ShellQuote(PCP_PCPCONVERT) + " --palette reference " + ShellQuote(png) + " " +
                         ShellQuote(fromPng))
                  .status,
              0);
    ASSERT_EQ(RunCommand(ShellQuote(PCP_BMP2PCP) + " " + ShellQuote(kData + "coffee.view.bmp") + " " +
                         ShellQuote(fromBmp))
                  .status,
              0);
    EXPECT_EQ(ReadFile(fromPng), ReadFile(fromBmp));
#endif
}

}  // namespace

#endif  // PCP_PCPVIEW
