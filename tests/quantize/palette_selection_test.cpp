/*
 * Checks which colours a histogram picks for a palette of 256 slots and where it puts them. Select
 * turns a list of pixels into an image one row high, counts it into a ColorHistogram and asks for
 * the palette. The expected results rest on a subspace's quota of the 64 places, on its cut (85
 * percent of its pixels, rounded down) and on its rank by pixel count. A test that needs fixed
 * colours adds them to its own histogram first, since Select does both the counting and the
 * choice.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/true_color_image.h"
#include "quantize/color_histogram.h"

using namespace pcp;

namespace {

ColorItem Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return ColorItem{r, g, b, 0, 0}; }

// Colour of subspace `key`, with `shade` telling colours of one subspace apart.
ColorItem InSubspace(std::uint32_t key, std::uint32_t shade = 0) {
    // The top four bits of r, g and b carry the key and the low bits of r and g the shade, so 256
    // shades of a key stay distinct. Key 0x357 with shade 0x12 gives r 0x32, g 0x51, b 0x70.
    return Rgb(static_cast<std::uint8_t>((key >> 8) << 4 | (shade & 15)),
               static_cast<std::uint8_t>(((key >> 4) & 15) << 4 | (shade >> 4 & 15)),
               static_cast<std::uint8_t>((key & 15) << 4));
}

struct Selection {
    std::uint32_t count;
    std::vector<ColorItem> palette;
};

Selection Select(const std::vector<ColorItem>& pixels, ColorHistogram& histogram) {
    TrueColorImage image(static_cast<std::uint32_t>(pixels.size()), 1, ColorItem{0, 0, 0, 0, 0});
    for (std::uint32_t i = 0; i < pixels.size(); ++i) {
        *image.Pixel(i) = pixels[i];
    }
    histogram.Accumulate(image);
    // Each slot starts with colour bytes of 7 and a value of 99, so a slot that was cleared (value
    // 0) or filled (value 1) differs from one left alone.
    Selection selection{0, std::vector<ColorItem>(256, ColorItem{7, 7, 7, 7, 99})};
    selection.count = histogram.SelectPalette(selection.palette.data());
    return selection;
}

Selection Select(const std::vector<ColorItem>& pixels) {
    ColorHistogram histogram;
    return Select(pixels, histogram);
}

std::vector<ColorItem> Repeat(const ColorItem& color, std::size_t n) { return std::vector<ColorItem>(n, color); }

TEST(PaletteSelection, SmallCases) {
    const ColorItem colour = Rgb(40, 50, 60);
    Selection one = Select(Repeat(colour, 7));
    EXPECT_EQ(one.count, 1u);
    EXPECT_TRUE(SameColor(one.palette[0], colour));
    EXPECT_EQ(one.palette[0].value, 1u);

    // One pixel: its cut is 0, so it gives no colour.
    Selection single = Select({colour});
    EXPECT_EQ(single.count, 0u);
    EXPECT_EQ(single.palette[0].value, 0u);

    Selection nothing = Select({});
    EXPECT_EQ(nothing.count, 0u);
}

// Unused slots get only their value cleared, from 99 to 0.
TEST(PaletteSelection, FreeSlotsKeepTheCallersColourBytes) {
    Selection one = Select(Repeat(Rgb(40, 50, 60), 3));
    for (std::uint32_t i = 1; i < 256; ++i) {
        ASSERT_EQ(one.palette[i].r, 7);
        ASSERT_EQ(one.palette[i].a, 7);
        ASSERT_EQ(one.palette[i].value, 0u);
    }
}

TEST(PaletteSelection, OneBusySubspaceFillsAll64Places) {
    // 100 colours of 50 pixels: quota 64, cut 4,250 never reached.
    std::vector<ColorItem> pixels;
    // The first 64 shades cover 64 * 50 = 3,200 of the 5,000 pixels, so the quota ends the choice.
    // All shades have equal counts, and the places are expected in shade order.
    for (std::uint32_t shade = 0; shade < 100; ++shade) {
        for (int n = 0; n < 50; ++n) {
            pixels.push_back(InSubspace(0x357, shade));
        }
    }
    Selection selection = Select(pixels);
    EXPECT_EQ(selection.count, 64u);
    for (std::uint32_t i = 0; i < 64; ++i) {
        EXPECT_TRUE(SameColor(selection.palette[i], InSubspace(0x357, i))) << i;
    }
}

TEST(PaletteSelection, ColoursStopOnceTheyCover85PercentOfTheirSubspace) {
    // Subspace 0x100: 3 pixels (cut 2), colour A twice then B once. Subspace
    // 0x200: 1 pixel, cut 0.
    std::vector<ColorItem> pixels = {InSubspace(0x100, 1), InSubspace(0x100, 1), InSubspace(0x100, 2),
                                     InSubspace(0x200, 0)};
    Selection selection = Select(pixels);
    EXPECT_EQ(selection.count, 1u);
    EXPECT_TRUE(SameColor(selection.palette[0], InSubspace(0x100, 1)));
}

TEST(PaletteSelection, EqualSubspacesAreServedInKeyOrder) {
    // The higher key comes first in the pixels, so a ranking by first appearance would fail here.
    // Each subspace has 2 pixels and a cut of 1, which its one colour reaches.
    Selection selection = Select({InSubspace(0x500), InSubspace(0x500), InSubspace(0x300), InSubspace(0x300)});
    ASSERT_EQ(selection.count, 2u);
    EXPECT_TRUE(SameColor(selection.palette[0], InSubspace(0x300)));
    EXPECT_TRUE(SameColor(selection.palette[1], InSubspace(0x500)));
}

TEST(PaletteSelection, ALargerLateSubspaceEntersAFullRanking) {
    // 300 one-pixel subspaces fill the ranking first; the two-pixel subspace
    // at a higher key still enters it, at the front, and gives the only colour.
    std::vector<ColorItem> pixels;
    for (std::uint32_t key = 0; key < 300; ++key) {
        pixels.push_back(InSubspace(key));
    }
    pixels.push_back(InSubspace(4000));
    pixels.push_back(InSubspace(4000));
    // The one-pixel subspaces have a cut of 0 and give nothing. A plain share of 64 * 2 / 302 is
    // below one place, yet the two-pixel subspace must still get its colour.
    Selection selection = Select(pixels);
    EXPECT_EQ(selection.count, 1u);
    EXPECT_TRUE(SameColor(selection.palette[0], InSubspace(4000)));
}

TEST(PaletteSelection, QuotaFollowsTheSubspaceShare) {
    // Subspace 0x100 holds 3/4 of the pixels (quota 48), 0x200 a quarter
    // (quota 16); each has 40 colours of equal count.
    std::vector<ColorItem> pixels;
    for (std::uint32_t shade = 0; shade < 40; ++shade) {
        for (int n = 0; n < 3; ++n) {
            pixels.push_back(InSubspace(0x100, shade));
        }
        pixels.push_back(InSubspace(0x200, shade));
    }
    Selection selection = Select(pixels);
    // 0x100: cut 102 of 120 pixels: 34 colours of 3 reach it. 0x200: quota
    // 16 < its cut of 34 colours.
    ASSERT_EQ(selection.count, 34u + 16u);
    // Places are grouped by subspace, the larger one first, although the pixels of both alternate
    // in the image.
    EXPECT_TRUE(SameColor(selection.palette[33], InSubspace(0x100, 33)));
    EXPECT_TRUE(SameColor(selection.palette[34], InSubspace(0x200, 0)));
    EXPECT_TRUE(SameColor(selection.palette[49], InSubspace(0x200, 15)));
}

TEST(PaletteSelection, FixedColoursKeepTheirIndexAndBucketColoursFillFromZero) {
    ColorHistogram histogram;
    const ColorItem fixed = Rgb(1, 2, 3);
    histogram.AddFixedColor(fixed, 200);
    std::vector<ColorItem> pixels;
    for (std::uint32_t key = 0; key < 10; ++key) {
        pixels.push_back(InSubspace(0x700 + key));
        pixels.push_back(InSubspace(0x700 + key));
    }
    pixels.push_back(fixed);  // not counted
    Selection selection = Select(pixels, histogram);
    // Ten bucket colours and the fixed one. The count is a number of used slots, not the end of a
    // used range: slot 200 lies far beyond it.
    EXPECT_EQ(selection.count, 11u);
    for (std::uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(selection.palette[i].value, 1u) << i;
    }
    EXPECT_EQ(selection.palette[10].value, 0u);
    EXPECT_EQ(selection.palette[200].value, 1u);
    EXPECT_TRUE(SameColor(selection.palette[200], fixed));
}

}  // namespace
