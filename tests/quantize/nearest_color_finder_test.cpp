#include <gtest/gtest.h>

#include <vector>

#include "quantize/nearest_color_finder.h"

using namespace pcp;

namespace {

ColorItem Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return ColorItem{r, g, b, 0, 0}; }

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
    EXPECT_EQ(NearestColorFinder::CellKey(Rgb(64, 128, 192)), 27u);
    EXPECT_EQ(NearestColorFinder::CellKey(Rgb(255, 255, 255)), 63u);
}

TEST(NearestColorFinder, ColoursJoinEveryCellWithinReach) {
    const std::vector<ColorItem> palette = {Rgb(96, 96, 96), Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(160, 31, 225)};
    NearestColorFinder finder;
    ASSERT_TRUE(finder.Build(palette.data(), 4));
    EXPECT_EQ(CellsHolding(finder, 0), 27u);
    EXPECT_EQ(CellsHolding(finder, 1), 1u);
    EXPECT_EQ(finder.CellCount(0), 2u);  // (96,96,96) and (0,0,0); red 160 is out of reach
    EXPECT_EQ(CellsHolding(finder, 2), 0u);  // the key colour stays out
    EXPECT_EQ(CellsHolding(finder, 3), 3u);  // red reaches 3 centres, green and blue 1
    EXPECT_TRUE(finder.HasKeyColor());
    EXPECT_EQ(finder.KeyIndex(), 2);
}

TEST(NearestColorFinder, LooksOnlyInTheColoursCell) {
    // Entry 0 is nearer to black, but only entry 1 is a candidate of cell 0.
    const std::vector<ColorItem> palette = {Rgb(100, 0, 0), Rgb(96, 96, 96)};
    NearestColorFinder finder;
    finder.Build(palette.data(), 2);
    EXPECT_EQ(finder.Nearest(Rgb(0, 0, 0)), 1);
}

TEST(NearestColorFinder, KeyColourAndEmptyCells) {
    const std::vector<ColorItem> palette = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
    NearestColorFinder finder;
    finder.Build(palette.data(), 2);
    EXPECT_EQ(finder.Nearest(Rgb(255, 255, 255)), 1);
    // Cell 63 has no candidates: the whole palette, key colour included.
    EXPECT_EQ(finder.Nearest(Rgb(250, 250, 250)), 1);
}

TEST(NearestColorFinder, TiesGoToTheLowerIndex) {
    const std::vector<ColorItem> palette = {Rgb(10, 0, 0), Rgb(30, 0, 0), Rgb(20, 0, 0)};
    NearestColorFinder finder;
    finder.Build(palette.data(), 3);
    EXPECT_EQ(finder.Nearest(Rgb(20, 0, 0)), 2);
    EXPECT_EQ(finder.Nearest(Rgb(25, 0, 0)), 1);  // 30 and 20 are both 5 away
    EXPECT_EQ(finder.Nearest(Rgb(15, 0, 0)), 0);
}

TEST(NearestColorFinder, RebuildingForgetsTheOldCells) {
    NearestColorFinder finder;
    EXPECT_EQ(finder.Nearest(Rgb(1, 2, 3)), 0);  // never built
    const std::vector<ColorItem> dark = {Rgb(0, 0, 0), Rgb(20, 20, 20)};
    finder.Build(dark.data(), 2);
    EXPECT_EQ(finder.Nearest(Rgb(19, 19, 19)), 1);
    const std::vector<ColorItem> light = {Rgb(200, 200, 200), Rgb(250, 250, 250)};
    finder.Build(light.data(), 2);
    EXPECT_EQ(finder.CellCount(0), 0u);
    EXPECT_EQ(finder.Nearest(Rgb(19, 19, 19)), 0);  // whole-palette scan now
    EXPECT_FALSE(finder.HasKeyColor());
}

TEST(NearestColorFinder, RefusesMoreThan256Colours) {
    std::vector<ColorItem> palette(300, Rgb(5, 5, 5));
    NearestColorFinder finder;
    EXPECT_FALSE(finder.Build(palette.data(), 300));
    EXPECT_EQ(finder.PaletteCount(), 0u);
    EXPECT_EQ(finder.Nearest(Rgb(5, 5, 5)), 0);
    EXPECT_TRUE(finder.Build(palette.data(), 256));
}

}  // namespace
