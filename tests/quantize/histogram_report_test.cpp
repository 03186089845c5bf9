/*
 * Compares the text that PrintReport writes to standard output with exact expected strings. Report
 * builds a histogram from a list of pixels, captures what is printed and returns it. The expected
 * texts fix the subspace order, the hexadecimal colours, the column widths and the percentages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/true_color_image.h"
#include "quantize/color_histogram.h"

using namespace pcp;

namespace {

std::string Report(const std::vector<ColorItem>& pixels) {
    TrueColorImage picture(static_cast<std::uint32_t>(pixels.size()), 1, ColorItem{});
    for (std::uint32_t i = 0; i < pixels.size(); ++i) {
        *picture.Pixel(i) = pixels[i];
    }
    ColorHistogram histogram;
    histogram.Accumulate(picture);
    // Capturing starts only after the pixels are counted, so the returned text holds just the
    // report.
    testing::internal::CaptureStdout();
    histogram.PrintReport();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(HistogramReport, EmptyHistogramPrintsNothing) { EXPECT_EQ(Report({}), ""); }

// The header's share is of the whole picture, 3 of 4 pixels for key 0x135 = 309, while the shares
// in the rows are of the subspace.
TEST(HistogramReport, PrintsEverySubspaceInKeyOrder) {
    const ColorItem blue{0x12, 0x34, 0x56, 0, 0};
    const ColorItem black{0, 0, 0, 0, 0};
    EXPECT_EQ(Report({blue, black, blue, blue}),
              "Subspace 0 (1 pixels = 25.0000%):\n"
              "      1: (00, 00, 00) = 1, 100.0000% / 100.0000%\n"
              "\n"
              "Subspace 309 (3 pixels = 75.0000%):\n"
              "      1: (12, 34, 56) = 3, 100.0000% / 100.0000%\n"
              "\n");
}

// Both colours have key 0xABC = 2748. Five of eight pixels give 62.5%, and adding the other three
// brings the running share to 100%.
TEST(HistogramReport, RunningShareIncludesTheCurrentEntry) {
    const ColorItem a{0xA0, 0xB1, 0xC2, 0, 0};
    const ColorItem b{0xAF, 0xBE, 0xCD, 0, 0};
    EXPECT_EQ(Report({a, b, a, a, b, a, a, b}),
              "Subspace 2748 (8 pixels = 100.0000%):\n"
              "      1: (a0, b1, c2) = 5, 62.5000% / 62.5000%\n"
              "      2: (af, be, cd) = 3, 37.5000% / 100.0000%\n"
              "\n");
}

TEST(HistogramReport, PushedOutColoursKeepTheLastRunningShareBelowAll) {
    // 257 distinct colours of subspace 0: the last one pushes out entry 224.
    std::vector<ColorItem> pixels;
    // Colour 256 is (0, 0, 1), the only one with blue above 0; it finds the bucket full.
    for (std::uint32_t i = 0; i < 257; ++i) {
        pixels.push_back(ColorItem{static_cast<std::uint8_t>(i % 16), static_cast<std::uint8_t>(i / 16 % 16),
                                   static_cast<std::uint8_t>(i / 256), 0, 0});
    }
    const std::string report = Report(pixels);
    // The search may match only at position 0, so this tests how the report begins.
    EXPECT_EQ(report.rfind("Subspace 0 (257 pixels = 100.0000%):\n", 0), 0u);
    EXPECT_NE(report.find("\n      2: (01, 00, 00) = 1, 0.3891% / 0.7782%\n"), std::string::npos);
    // All 257 pixels still divide the shares, but only 256 entries remain: 256 / 257 = 99.6109%.
    const std::string last = "\n    256: (00, 00, 01) = 1, 0.3891% / 99.6109%\n\n";
    ASSERT_GE(report.size(), last.size());
    EXPECT_EQ(report.substr(report.size() - last.size()), last);
}

}  // namespace
