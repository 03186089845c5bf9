#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "quantize/nearest_color_finder.h"

using namespace pcp;

namespace {

ColorItem Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return ColorItem{r, g, b, 0, 0}; }

// The test colours all carry value 0, so the palette index read here was set by Build. An entry
// listed twice in one cell would count twice, so the expected totals also rule out duplicates.
std::uint32_t CellsHolding(const NearestColorFinder& finder, std::uint32_t paletteIndex) {
    std::uint32_t cells = 0;
    for (std::uint32_t cell = 0; cell < NearestColorFinder::kCells; ++cell) {
        for (std::uint32_t i = 0; i < finder.CellCount(cell); ++i) {
            if (finder.CellEntries(cell)[i].value == paletteIndex) {
                ++cells;
            }
        }
    }
    return cells;
}

TEST(NearestColorFinder, CellKeys) {
    EXPECT_EQ(NearestColorFinder::CellKey(Rgb(0, 0, 0)), 0u);
    // The top two bits of each channel are 1, 2 and 3, so the key is 1 * 16 + 2 * 4 + 3 = 27.
    EXPECT_EQ(NearestColorFinder::CellKey(Rgb(64, 128, 192)), 27u);
    EXPECT_EQ(NearestColorFinder::CellKey(Rgb(255, 255, 255)), 63u);
}

TEST(NearestColorFinder, ColoursJoinEveryCellWithinReach) {
    const std::vector<ColorItem> palette = {Rgb(96, 96, 96), Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(160, 31, 225)};
    NearestColorFinder finder;
    ASSERT_TRUE(finder.Build(palette.data(), 4));
    // Cell centres lie at 32, 96, 160 and 224, and a distance of exactly 64 still counts. 96
    // therefore reaches three centres per channel, 3 * 3 * 3 = 27 cells.
    EXPECT_EQ(CellsHolding(finder, 0), 27u);
    EXPECT_EQ(CellsHolding(finder, 1), 1u);
    EXPECT_EQ(finder.CellCount(0), 2u);  // (96,96,96) and (0,0,0); red 160 is out of reach
    EXPECT_EQ(CellsHolding(finder, 2), 0u);  // the key colour stays out
    // Green 31 is 65 away from centre 96, and blue 225 is 65 away from centre 160, so both just
    // miss a second centre.
    EXPECT_EQ(CellsHolding(finder, 3), 3u);  // red reaches 3 centres, green and blue 1
    EXPECT_TRUE(finder.HasKeyColor());
    EXPECT_EQ(finder.KeyIndex(), 2);
}

TEST(NearestColorFinder, LooksOnlyInTheColoursCell) {
    // Entry 0 is nearer to black, but only entry 1 is a candidate of cell 0.
    const std::vector<ColorItem> palette = {Rgb(100, 0, 0), Rgb(96, 96, 96)};
    NearestColorFinder finder;
    ASSERT_TRUE(finder.Build(palette.data(), 2));
    EXPECT_EQ(finder.Nearest(Rgb(0, 0, 0)), 1);
}

TEST(NearestColorFinder, KeyColourAndEmptyCells) {
    // Black is far from cell 63's centre and the key colour joins no cell, which leaves cell 63
    // empty.
    const std::vector<ColorItem> palette = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
    NearestColorFinder finder;
    ASSERT_TRUE(finder.Build(palette.data(), 2));
    EXPECT_EQ(finder.Nearest(Rgb(255, 255, 255)), 1);
    // Cell 63 has no candidates: the whole palette, key colour included.
    EXPECT_EQ(finder.Nearest(Rgb(250, 250, 250)), 1);
}

TEST(NearestColorFinder, TiesGoToTheLowerIndex) {
    const std::vector<ColorItem> palette = {Rgb(10, 0, 0), Rgb(30, 0, 0), Rgb(20, 0, 0)};
    NearestColorFinder finder;
    ASSERT_TRUE(finder.Build(palette.data(), 3));
    EXPECT_EQ(finder.Nearest(Rgb(20, 0, 0)), 2);
    EXPECT_EQ(finder.Nearest(Rgb(25, 0, 0)), 1);  // 30 and 20 are both 5 away
    EXPECT_EQ(finder.Nearest(Rgb(15, 0, 0)), 0);
}

TEST(NearestColorFinder, RebuildingForgetsTheOldCells) {
    NearestColorFinder finder;
    EXPECT_EQ(finder.Nearest(Rgb(1, 2, 3)), 0);  // never built
    const std::vector<ColorItem> dark = {Rgb(0, 0, 0), Rgb(20, 20, 20)};
    ASSERT_TRUE(finder.Build(dark.data(), 2));
    // The answer 1 matters: candidates left over from this build would give 1 again below, where 0
    // is expected.
    EXPECT_EQ(finder.Nearest(Rgb(19, 19, 19)), 1);
    const std::vector<ColorItem> light = {Rgb(200, 200, 200), Rgb(250, 250, 250)};
    ASSERT_TRUE(finder.Build(light.data(), 2));
    EXPECT_EQ(finder.CellCount(0), 0u);
    EXPECT_EQ(finder.Nearest(Rgb(19, 19, 19)), 0);  // whole-palette scan now
    EXPECT_FALSE(finder.HasKeyColor());
}

TEST(NearestColorFinder, RefusesMoreThan256Colours) {
    std::vector<ColorItem> palette(300, Rgb(5, 5, 5));
    NearestColorFinder finder;
    EXPECT_FALSE(finder.Build(palette.data(), 300));
    EXPECT_EQ(finder.PaletteCount(), 0u);
    // A refused build leaves no palette behind, and Nearest then answers 0 as it does before the
    // first build. The same finder can still be built afterwards.
    EXPECT_EQ(finder.Nearest(Rgb(5, 5, 5)), 0);
    EXPECT_TRUE(finder.Build(palette.data(), 256));
}

}  // namespace

namespace {

// The lookup, written plainly: the key colour answers its own index; a colour
// whose cell has candidates takes the first nearest of them; otherwise the
// first nearest of the whole palette.
int PlainNearest(const std::vector<ColorItem>& palette, const ColorItem& color) {
    // Has an effect only when the colour asked for is the key colour; with several key entries the
    // lowest index wins.
    for (std::size_t i = 0; i < palette.size(); ++i) {
        if (IsKeyColor(palette[i]) && IsKeyColor(color)) {
            return static_cast<int>(i);
        }
    }
    const auto admits = [](std::uint32_t cell, const ColorItem& c) {
        // The cell number is split back into two bits per channel, and each centre is 64 times
        // that plus 32. Cell 27 gives 1, 2, 3 and the centres 96, 160, 224.
        const int centres[3] = {static_cast<int>(cell >> 4) * 64 + 32, static_cast<int>(cell >> 2 & 3) * 64 + 32,
                                static_cast<int>(cell & 3) * 64 + 32};
        return std::abs(c.r - centres[0]) <= 64 && std::abs(c.g - centres[1]) <= 64 &&
               std::abs(c.b - centres[2]) <= 64;
    };
    const std::uint32_t cell = NearestColorFinder::CellKey(color);
    bool anyCandidate = false;
    for (const ColorItem& entry : palette) {
        // Has to be settled for the whole palette before the search, since it decides which
        // entries the search may skip. A key entry does not count as a candidate.
        anyCandidate = anyCandidate || (!IsKeyColor(entry) && admits(cell, entry));
    }
    // Larger than any squared distance, which is at most 3 * 255 * 255 = 195075.
    int best = 1 << 30;
    int result = 0;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        if (anyCandidate && (IsKeyColor(palette[i]) || !admits(cell, palette[i]))) {
            continue;
        }
        const int dr = palette[i].r - color.r;
        const int dg = palette[i].g - color.g;
        const int db = palette[i].b - color.b;
        // The strict comparison keeps the lower index on equal distances.
        if (dr * dr + dg * dg + db * db < best) {
            best = dr * dr + dg * dg + db * db;
            result = static_cast<int>(i);
        }
    }
    return result;
}

}  // namespace

TEST(NearestColorFinder, AnswersWhatAPlainSearchAnswers) {
    // Palettes of every size up to 256, from clustered colours (many equal
    // distances and full cells) to spread ones, with and without the key
    // colour, and with colours repeated.
    std::mt19937 random(2026);
    for (int round = 0; round < 60; ++round) {
        const std::uint32_t size = 1 + random() % 256;
        const std::uint32_t spread = round % 2 == 0 ? 256 : 24;
        std::vector<ColorItem> palette;
        for (std::uint32_t i = 0; i < size; ++i) {
            palette.push_back(Rgb(static_cast<std::uint8_t>(100 + random() % spread),
                                  static_cast<std::uint8_t>(random() % spread), static_cast<std::uint8_t>(random() % 256)));
        }
        if (round % 3 == 0) {
            palette[random() % size] = Rgb(255, 255, 255);
        }
        if (round % 4 == 1) {
            palette[random() % size] = palette[random() % size];
        }
        NearestColorFinder finder;
        ASSERT_TRUE(finder.Build(palette.data(), size));
        // Every third probe on the edges of the cells, where a lookup that
        // leaves out candidates which cannot win would first go wrong.
        const auto channel = [&random](int probe) {
            constexpr std::uint8_t kEdges[] = {0, 1, 62, 63, 64, 65, 126, 127, 128, 129, 190, 191, 192, 193, 254, 255};
            return probe % 3 == 0 ? kEdges[random() % 16] : static_cast<std::uint8_t>(random());
        };
        for (int probe = 0; probe < 500; ++probe) {
            const ColorItem color = probe % 50 == 0 ? Rgb(255, 255, 255)
                                                    : Rgb(channel(probe), channel(probe), channel(probe));
            ASSERT_EQ(finder.Nearest(color), PlainNearest(palette, color))
                << "round " << round << ": " << int{color.r} << "," << int{color.g} << "," << int{color.b};
        }
    }
}

TEST(NearestColorFinder, AnswersWhatAPlainSearchAnswersOnTheCellsEdges) {
    // Small palettes of colours on and beside the cells' edges, so that
    // cells are often empty and equal distances common, against every probe
    // whose channels lie on or next to an edge: where a colour far from a
    // cell is nearest to a corner of it, or ties with another there.
    constexpr std::uint8_t kPlaces[] = {0, 31, 32, 63, 64, 95, 96, 127, 128, 159, 160, 191, 192, 223, 224, 255};
    constexpr std::uint8_t kProbes[] = {0,   1,   2,   31,  32,  33,  61,  62,  63,  64,  65,  66,  95,  96,  126,
                                        127, 128, 129, 159, 160, 189, 190, 191, 192, 193, 223, 224, 253, 254, 255};
    std::mt19937 random(29);
    for (int round = 0; round < 150; ++round) {
        const std::uint32_t size = 2 + random() % 7;
        std::vector<ColorItem> palette;
        for (std::uint32_t i = 0; i < size; ++i) {
            palette.push_back(Rgb(kPlaces[random() % 16], kPlaces[random() % 16], kPlaces[random() % 16]));
        }
        NearestColorFinder finder;
        ASSERT_TRUE(finder.Build(palette.data(), size));
        for (std::uint8_t r : kProbes) {
            for (std::uint8_t g : kProbes) {
                for (std::uint8_t b : kProbes) {
                    const ColorItem color = Rgb(r, g, b);
                    ASSERT_EQ(finder.Nearest(color), PlainNearest(palette, color))
                        << "round " << round << ": " << int{r} << "," << int{g} << "," << int{b};
                }
            }
        }
    }
}
