/*
 * Checks the fill that starts at the corners of a picture and writes a given alpha into the
 * background pixels it reaches. Small pictures drawn as text go through FromArt, the fill and
 * ToArt, and are compared with a drawing of the result. Random pictures are compared with
 * ExpectedFill, a plain breadth-first search. Both ways rest on IsBackgroundPixel, which has a
 * test of its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "image/background_fill.h"
#include "image/true_color_image.h"

using namespace pcp;

namespace {

constexpr std::uint8_t kThreshold = 128;
// The fill writes this alpha, and a pixel that already carries it is not background, so marked
// pixels act as walls.
constexpr std::uint8_t kAlpha = 7;

// '.' light, '#' dark, 'A' light but already carrying the fill's alpha.
TrueColorImage FromArt(const std::vector<std::string>& art) {
    // The first row sets the width, so no later row may be shorter. Art without rows gives a
    // picture of 0 x 0.
    const auto width = static_cast<std::uint32_t>(art.empty() ? 0 : art[0].size());
    TrueColorImage image(width, static_cast<std::uint32_t>(art.size()), ColorItem{});
    for (std::uint32_t y = 0; y < art.size(); ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const char c = art[y][x];
            // Different for each pixel while rows are shorter than 1000: column 3 of row 2 gets
            // 2003. The colours sit right at the threshold: light has channels of exactly 128, and
            // dark fails by its green of 127 alone.
            const std::uint32_t value = y * 1000 + x;
            *image.Pixel(y * width + x) = c == '#'   ? ColorItem{200, 127, 250, 1, value}
                                          : c == 'A' ? ColorItem{130, 140, 150, kAlpha, value}
                                                     : ColorItem{128, 128, 255, 0, value};
        }
    }
    return image;
}

// The art again, with 'F' where the fill wrote its alpha.
std::vector<std::string> ToArt(const TrueColorImage& filled, const std::vector<std::string>& art) {
    std::vector<std::string> result = art;
    for (std::uint32_t y = 0; y < art.size(); ++y) {
        for (std::uint32_t x = 0; x < art[y].size(); ++x) {
            // An 'A' had the alpha before the fill and stays as drawn. The other pixels start with
            // alpha 0 or 1, so finding kAlpha there proves that the fill wrote it.
            if (art[y][x] != 'A' && filled.Pixel(y * filled.Width() + x)->a == kAlpha) {
                result[y][x] = 'F';
            }
        }
    }
    return result;
}

TEST(IsBackgroundPixel, NeedsEveryChannelAtThresholdAndAnotherAlpha) {
    struct Case {
        ColorItem pixel;
        bool expected;
    };
    const Case cases[] = {
        {{128, 128, 128, 0, 0}, true},   {{127, 200, 200, 0, 0}, false}, {{200, 127, 200, 0, 0}, false},
        {{200, 200, 127, 0, 0}, false},  {{255, 255, 255, 7, 0}, false}, {{255, 255, 255, 8, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBackgroundPixel(c.pixel, 128, 7), c.expected)
            << int(c.pixel.r) << "," << int(c.pixel.g) << "," << int(c.pixel.b) << " a" << int(c.pixel.a);
    }
    // At threshold 0 even black is background, because a channel equal to the threshold passes.
    EXPECT_TRUE(IsBackgroundPixel(ColorItem{0, 0, 0, 0, 0}, 0, 7));
}

// Light areas stay unfilled when a ring encloses them or when they touch the filled area only
// diagonally. A dark corner does not stop the fill from starting at a light pixel beside or below
// it.
TEST(ClearBackground, FillsWhatTheCornersReach) {
    struct Case {
        const char* name;
        std::vector<std::string> art;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"all light", {"....", "....", "...."}, {"FFFF", "FFFF", "FFFF"}},
        {"single column", {".", ".", ".", "."}, {"F", "F", "F", "F"}},
        {"single row", {"....."}, {"FFFFF"}},
        {"single pixel", {"."}, {"F"}},
        {"ring",
         {".......", ".#####.", ".#...#.", ".#.#.#.", ".#...#.", ".#####.", "......."},
         {"FFFFFFF", "F#####F", "F#...#F", "F#.#.#F", "F#...#F", "F#####F", "FFFFFFF"}},
        {"L shape",
         {"......##", "#####.##", "#####.##", "#####.##"},
         {"FFFFFF##", "#####F##", "#####F##", "#####F##"}},
        {"diagonal contact", {"...###", "...###", "###.##", "######"}, {"FFF###", "FFF###", "###.##", "######"}},
        {"dark corner, light right neighbour",
         {"#..##", "##.##", "##..#", "#####"},
         {"#FF##", "##F##", "##FF#", "#####"}},
        {"dark corner, light neighbour below", {"####", ".###", ".#.#", "####", "####"},
         {"####", "F###", "F#.#", "####", "####"}},
        {"stretches beyond the run",
         {"..#####", "#.#...#", "#.#.#.#", "#...#..", "#######"},
         {"FF#####", "#F#FFF#", "#F#F#F#", "#FFF#FF", "#######"}},
        {"all dark", {"###", "###"}, {"###", "###"}},
        {"all marked", {"AA", "AA"}, {"AA", "AA"}},
        {"marked walls",
         {".....", ".AAA.", ".A.A.", ".AAA.", "....."},
         {"FFFFF", "FAAAF", "FA.AF", "FAAAF", "FFFFF"}},
    };
    for (const Case& c : cases) {
        TrueColorImage image = FromArt(c.art);
        image.ClearBackground(kThreshold, kAlpha);
        EXPECT_EQ(ToArt(image, c.art), c.expected) << c.name;
    }
}

TEST(ClearBackground, ThresholdZeroMakesEverythingButMarkedPixelsBackground) {
    const std::vector<std::string> art = {"#####", "#AAA#", "#A#A#", "#AAA#", "#.###"};
    TrueColorImage image = FromArt(art);
    // Dark pixels now count as background too, so only the marked ring holds the fill back and its
    // centre keeps its old alpha.
    image.ClearBackground(0, kAlpha);
    EXPECT_EQ(ToArt(image, art), (std::vector<std::string>{"FFFFF", "FAAAF", "FA#AF", "FAAAF", "FFFFF"}));
}

TEST(ClearBackground, EmptyPicturesAreLeftAlone) {
    for (auto [w, h] : {std::pair{0u, 5u}, std::pair{5u, 0u}, std::pair{0u, 0u}}) {
        // White with another alpha would be background if there were a pixel, so only the missing
        // side leaves nothing to fill.
        TrueColorImage image(w, h, ColorItem{255, 255, 255, 0, 0});
        image.ClearBackground(kThreshold, kAlpha);
        EXPECT_EQ(image.Width(), w);
        EXPECT_EQ(image.Height(), h);
        EXPECT_FALSE(image.HasPixels());
    }
}

// Breadth-first fill over 4-connected background pixels. It starts from
// every corner that is background; a corner that is not still lets the
// scan reach its right neighbour and the pixels above and below it.
std::vector<bool> ExpectedFill(const TrueColorImage& image, std::uint8_t threshold, std::uint8_t alpha) {
    // Signed, so that a step left from column 0 becomes -1 and is rejected by the bounds test in
    // open, which runs before the pixel is read.
    const auto w = static_cast<std::int32_t>(image.Width());
    const auto h = static_cast<std::int32_t>(image.Height());
    auto open = [&](std::int32_t x, std::int32_t y) {
        return x >= 0 && y >= 0 && x < w && y < h && IsBackgroundPixel(*image.Pixel(y * w + x), threshold, alpha);
    };
    std::vector<bool> filled(image.PixelCount(), false);
    std::deque<std::pair<std::int32_t, std::int32_t>> queue;
    auto reach = [&](std::int32_t x, std::int32_t y) {
        if (open(x, y) && !filled[y * w + x]) {
            // Marked when queued, not when taken out, so a pixel enters the queue at most once and
            // the search ends.
            filled[y * w + x] = true;
            queue.emplace_back(x, y);
        }
    };
    // In a picture one pixel wide or high some corners coincide; reach ignores the repeats.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}}) {
        if (open(x, y)) {
            reach(x, y);
        } else {
            // There is no step to the left, so the corners differ: in a picture 5 wide with a dark
            // top right corner, (5, 0) and (4, -1) lie outside and only (4, 1) can start a fill.
            reach(x + 1, y);
            reach(x, y - 1);
            reach(x, y + 1);
        }
    }
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        reach(x - 1, y);
        reach(x + 1, y);
        reach(x, y - 1);
        reach(x, y + 1);
    }
    return filled;
}

TEST(ClearBackground, MatchesABreadthFirstFillOnRandomPictures) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        const std::uint32_t w = 1 + random() % 12;
        const std::uint32_t h = 1 + random() % 12;
        const std::uint32_t darkShare = random() % 60;
        // About a third of the rounds use threshold 0, where dark pixels are background as well
        // and only marked ones stop the fill.
        const std::uint8_t threshold = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : 100);
        TrueColorImage image(w, h, ColorItem{});
        for (std::uint32_t i = 0; i < image.PixelCount(); ++i) {
            ColorItem& p = *image.Pixel(i);
            const bool dark = random() % 100 < darkShare;
            // Light channels lie in 100 to 255 and pass either threshold. A dark pixel has its
            // blue below 100, and red and green only sometimes, so at threshold 100 the blue alone
            // must be enough to stop the fill.
            p.r = static_cast<std::uint8_t>(dark && random() % 3 == 0 ? random() % 100 : 100 + random() % 156);
            p.g = static_cast<std::uint8_t>(dark && random() % 2 == 0 ? random() % 100 : 100 + random() % 156);
            p.b = static_cast<std::uint8_t>(dark ? random() % 100 : 100 + random() % 156);
            p.a = static_cast<std::uint8_t>(random() % 8 == 0 ? kAlpha : random() % 256);
            p.value = static_cast<std::uint32_t>(random());
        }
        // Kept from before the fill, because both the expected result and the comparison need the
        // old alphas.
        const TrueColorImage before(image);
        const std::vector<bool> expected = ExpectedFill(before, threshold, kAlpha);
        image.ClearBackground(threshold, kAlpha);
        for (std::uint32_t i = 0; i < image.PixelCount(); ++i) {
            const ColorItem& was = *before.Pixel(i);
            const ColorItem& now = *image.Pixel(i);
            // A pixel out of reach must keep its own alpha, which may already be kAlpha.
            ASSERT_EQ(now.a, expected[i] ? kAlpha : was.a) << "round " << round << " pixel " << i;
            ASSERT_TRUE(now.r == was.r && now.g == was.g && now.b == was.b && now.value == was.value)
                << "round " << round << " pixel " << i;
        }
    }
}

}  // namespace
