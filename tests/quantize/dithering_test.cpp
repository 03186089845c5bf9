#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "image/true_color_image.h"
#include "planar/planar_image.h"
#include "quantize/dithering.h"
#include "quantize/nearest_color_finder.h"

using namespace pcp;

namespace {

ColorItem Grey(std::uint8_t v) { return ColorItem{v, v, v, 0, 0}; }

std::vector<int> Dither(std::uint32_t width, const std::vector<ColorItem>& pixels,
                        const std::vector<ColorItem>& palette, PlanarImage* keep = nullptr) {
    const std::uint32_t height = static_cast<std::uint32_t>(pixels.size()) / width;
    TrueColorImage image(width, height, ColorItem{0, 0, 0, 0, 0});
    for (std::uint32_t i = 0; i < pixels.size(); ++i) {
        *image.Pixel(i) = pixels[i];
    }
    NearestColorFinder finder;
    EXPECT_TRUE(finder.Build(palette.data(), static_cast<std::uint32_t>(palette.size())));
    PlanarImage output;
    DitherTo(image, output, finder, static_cast<std::uint32_t>(palette.size()));
    std::vector<int> indices;
    for (std::uint32_t i = 0; i < output.DataSize(); ++i) {
        indices.push_back(*output.Pixel(i));
    }
    if (keep != nullptr) {
        *keep = output;
    }
    return indices;
}

TEST(Dithering, ColoursInThePaletteMapToThemselves) {
    const std::vector<ColorItem> palette = {Grey(0), Grey(80), Grey(160), Grey(240)};
    EXPECT_EQ(Dither(2, {Grey(240), Grey(0), Grey(80), Grey(160)}, palette), (std::vector<int>{3, 0, 1, 2}));
}

TEST(Dithering, ErrorDivisionTruncatesTowardZero) {
    // Error -3 passes -21 / 16 = -1 ahead: 10 becomes 9 (index 1), not 8.
    const std::vector<ColorItem> ahead = {Grey(3), Grey(9), Grey(8)};
    EXPECT_EQ(Dither(2, {Grey(0), Grey(10)}, ahead), (std::vector<int>{0, 1}));

    // Error -15 passes 0 to the pixel below ahead: 40 stays 40 (index 1).
    // The pixel ahead receives -6 and lands exactly on 15.
    const std::vector<ColorItem> belowAhead = {Grey(15), Grey(40), Grey(39)};
    EXPECT_EQ(Dither(2, {Grey(0), Grey(21), Grey(90), Grey(40)}, belowAhead)[3], 1);
}

TEST(Dithering, RowsAlternateDirection) {
    // Row 1 runs right to left: (2,1) = 60 takes 96 and pushes -15 onto
    // (1,1), which then takes 0. Walking left to right would give 0, 1, 0.
    const std::vector<ColorItem> palette = {Grey(0), Grey(96)};
    const std::vector<int> indices = Dither(3, {Grey(0), Grey(0), Grey(0), Grey(0), Grey(50), Grey(60)}, palette);
    EXPECT_EQ(indices, (std::vector<int>{0, 0, 0, 0, 0, 1}));
}

TEST(Dithering, OneColumnAndOneRowPictures) {
    const std::vector<ColorItem> palette = {Grey(0), Grey(90)};
    // 60 takes 90 (error -30). Below gets -30 * 5 / 16 = -9: 50 -> 41 -> 0;
    // undisturbed, 50 would take 90.
    EXPECT_EQ(Dither(1, {Grey(60), Grey(50)}, palette), (std::vector<int>{1, 0}));
    // Ahead gets -30 * 7 / 16 = -13: 50 -> 37 -> 0.
    EXPECT_EQ(Dither(2, {Grey(60), Grey(50)}, palette), (std::vector<int>{1, 0}));
    EXPECT_EQ(Dither(1, {Grey(50)}, palette), (std::vector<int>{1}));
}

TEST(Dithering, KeyColourNeverArisesAndNeverChanges) {
    const std::vector<ColorItem> palette = {Grey(240), Grey(255)};
    // 250 takes 240 and pushes +4: 251 would become the key colour and is
    // stored as 254, which the cell of light colours maps to 240.
    EXPECT_EQ(Dither(2, {Grey(250), Grey(251)}, palette), (std::vector<int>{0, 0}));
    // A key-coloured pixel takes no error and finds the key index.
    EXPECT_EQ(Dither(2, {Grey(250), Grey(255)}, palette), (std::vector<int>{0, 1}));
    // A key pixel mapped to the key index passes on no error.
    EXPECT_EQ(Dither(2, {Grey(255), Grey(246)}, palette), (std::vector<int>{1, 0}));
}

TEST(Dithering, OutputCarriesThePaletteAndLeavesTheSourceAlone) {
    TrueColorImage image(2, 2, Grey(77));
    const TrueColorImage before(image);
    const std::vector<ColorItem> palette = {ColorItem{1, 2, 3, 4, 5}, ColorItem{6, 7, 8, 9, 10}};
    NearestColorFinder finder;
    ASSERT_TRUE(finder.Build(palette.data(), 2));
    PlanarImage output(3, 3, 3);
    output.PaletteEntry(5)[0] = 99;
    DitherTo(image, output, finder, 2);

    EXPECT_EQ(output.Width(), 2u);
    EXPECT_EQ(output.Height(), 2u);
    EXPECT_EQ(output.Planes(), 1u);
    EXPECT_EQ(output.PaletteEntry(1)[0], 6);
    EXPECT_EQ(output.PaletteEntry(1)[2], 8);
    EXPECT_EQ(output.PaletteEntry(5)[0], 0);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(image.Pixel(i)->r, before.Pixel(i)->r);
    }
}

TEST(Dithering, PicturesWithoutPixelsGiveEmptyIndexPictures) {
    const std::vector<ColorItem> palette = {Grey(0)};
    NearestColorFinder finder;
    ASSERT_TRUE(finder.Build(palette.data(), 1));
    for (auto [w, h] : {std::pair{0u, 5u}, std::pair{5u, 0u}}) {
        TrueColorImage image(w, h, Grey(1));
        PlanarImage output;
        DitherTo(image, output, finder, 1);
        EXPECT_EQ(output.Width(), w);
        EXPECT_EQ(output.Height(), h);
        EXPECT_EQ(output.DataSize(), 0u);
    }
}

}  // namespace

namespace {

// The diffusion written plainly: a serpentine walk over a working copy,
// each pixel the finder's answer for its colour as the error has made it,
// and 7, 5, 3 and 1 sixteenths of its error (truncated towards zero,
// clamped) passed on ahead and to the row below; white takes none and
// nothing becomes white.
std::vector<int> PlainDither(std::uint32_t width, std::vector<ColorItem> work, const NearestColorFinder& finder) {
    const std::uint32_t height = static_cast<std::uint32_t>(work.size()) / width;
    std::vector<int> indices(work.size());
    const auto spread = [&](std::int64_t x, std::uint32_t y, const int error[3], int weight) {
        if (x < 0 || x >= width || y >= height || IsKeyColor(work[y * width + x])) {
            return;
        }
        ColorItem& p = work[y * width + x];
        std::uint8_t* channels[3] = {&p.r, &p.g, &p.b};
        for (int c = 0; c < 3; ++c) {
            *channels[c] = static_cast<std::uint8_t>(std::clamp(*channels[c] + error[c] * weight / 16, 0, 255));
        }
        if (IsKeyColor(p)) {
            p.r = p.g = p.b = 254;
        }
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        const bool rightwards = y % 2 == 0;
        for (std::uint32_t i = 0; i < width; ++i) {
            const std::int64_t x = rightwards ? i : width - 1 - i;
            const std::int64_t ahead = rightwards ? x + 1 : x - 1;
            const std::int64_t behind = rightwards ? x - 1 : x + 1;
            const ColorItem current = work[y * width + x];
            const int k = finder.Nearest(current);
            indices[y * width + x] = k;
            const ColorItem& chosen = finder.PaletteEntry(static_cast<std::uint32_t>(k));
            const int error[3] = {current.r - chosen.r, current.g - chosen.g, current.b - chosen.b};
            spread(ahead, y, error, 7);
            spread(x, y + 1, error, 5);
            spread(behind, y + 1, error, 3);
            spread(ahead, y + 1, error, 1);
        }
    }
    return indices;
}

}  // namespace

TEST(Dithering, GivesWhatThePlainDiffusionGives) {
    // Flat areas and few colours, where the same colours come back again
    // and again, and noise, where colours rarely do and many meet in one
    // place of what the diffusion remembers; white among them.
    std::mt19937 random(11);
    for (int round = 0; round < 24; ++round) {
        const std::uint32_t width = 1 + random() % 120;
        const std::uint32_t height = 1 + random() % 60;
        const std::uint32_t colours = round % 3 == 0 ? 2 : round % 3 == 1 ? 12 : 4096;
        std::vector<ColorItem> pixels;
        for (std::uint32_t i = 0; i < width * height; ++i) {
            const std::uint32_t c = random() % colours;
            pixels.push_back(c == 0 && round % 2 == 0 ? ColorItem{255, 255, 255, 0, 0}
                                                      : ColorItem{static_cast<std::uint8_t>(c * 37),
                                                                  static_cast<std::uint8_t>(c * 91 >> 2),
                                                                  static_cast<std::uint8_t>(c * 13 + 40), 0, 0});
        }
        std::vector<ColorItem> palette;
        for (std::uint32_t i = 0; i < 1 + random() % 64; ++i) {
            palette.push_back(ColorItem{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                        static_cast<std::uint8_t>(random()), 0, 0});
        }
        NearestColorFinder finder;
        ASSERT_TRUE(finder.Build(palette.data(), static_cast<std::uint32_t>(palette.size())));
        ASSERT_EQ(Dither(width, pixels, palette), PlainDither(width, pixels, finder)) << "round " << round;
    }
}
