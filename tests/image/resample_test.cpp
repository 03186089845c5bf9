/*
 * Pins down the exact results of Resample, including the effects of floating-point steps and of
 * cutting fractions off. The expected numbers depend on the source position being a running sum,
 * so computing it another way can change them. White is treated as a key colour: it is taken over
 * unblended from the top-left neighbour, and a blend that happens to reach it is replaced. Further
 * cases cover unchanged and empty sizes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/true_color_image.h"

using namespace pcp;

namespace {

// Green and blue stay 0, so no pixel can be the white key colour and red shows the plain
// interpolation.
TrueColorImage OneRow(const std::vector<std::uint8_t>& reds) {
    TrueColorImage image(static_cast<std::uint32_t>(reds.size()), 1, ColorItem{0, 0, 0, 0, 0});
    for (std::uint32_t i = 0; i < reds.size(); ++i) {
        image.Pixel(i)->r = reds[i];
    }
    return image;
}

std::vector<int> Reds(const TrueColorImage& image) {
    std::vector<int> reds;
    for (std::uint32_t i = 0; i < image.PixelCount(); ++i) {
        reds.push_back(image.Pixel(i)->r);
    }
    return reds;
}

TEST(Resample, OneRowCasesShowTruncationDriftAndTheRightEdge) {
    struct Case {
        std::vector<std::uint8_t> source;
        std::uint32_t newWidth;
        std::vector<int> expectedPrefix;
    };
    // From 2 to 4 columns the step is 0.5: column 1 lies halfway and gives 50, or 127 for 127.5
    // cut off. Column 3 has no source pixel to its right and repeats the last one.
    const std::vector<Case> cases = {
        {{0, 100}, 4, {0, 50, 100, 100}},
        {{0, 255}, 4, {0, 127, 255, 255}},
        {{10, 20, 30, 40}, 2, {10, 30}},
        // The running sum of 0.1 steps falls just short of 0.8 and 1.0.
        {{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, 100, {0, 1, 2, 3, 4, 5, 6, 7, 7, 9, 9, 11}},
    };
    for (const Case& c : cases) {
        TrueColorImage image = OneRow(c.source);
        image.Resample(c.newWidth, 1);
        ASSERT_EQ(image.Width(), c.newWidth);
        std::vector<int> reds = Reds(image);
        // Cuts the row down to the listed columns; of the 100-column result only the first 12 are
        // compared.
        reds.resize(c.expectedPrefix.size());
        EXPECT_EQ(reds, c.expectedPrefix);
    }
}

TEST(Resample, EqualNeighboursDoNotAlwaysKeepTheirValue) {
    TrueColorImage image(1, 1, ColorItem{100, 0, 0, 0, 0});
    image.Resample(1, 50);
    for (std::uint32_t y = 0; y < 50; ++y) {
        // Row 17 sits at about 0.34. Its weighted parts add up to slightly less than 100, and
        // cutting off the fraction leaves 99.
        EXPECT_EQ(image.Pixel(y)->r, y == 17 ? 99 : 100) << "row " << y;
    }
}

TEST(Resample, KeyColourFollowsTheTopLeftNeighbour) {
    TrueColorImage image(2, 2, ColorItem{0, 0, 0, 0, 0});
    *image.Pixel(0) = ColorItem{255, 255, 255, 0, 0};
    image.Resample(4, 4);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            const ColorItem& p = *image.Pixel(y * 4 + x);
            // Target pixels 0 and 1 on each axis have source pixel 0 as top-left neighbour and
            // copy its white. Ordinary blending would have given 127 at x = 1, y = 0.
            const int expected = (x < 2 && y < 2) ? 255 : 0;
            EXPECT_EQ(p.r, expected) << x << "," << y;
            EXPECT_EQ(p.g, expected) << x << "," << y;
            EXPECT_EQ(p.b, expected) << x << "," << y;
        }
    }
}

TEST(Resample, InterpolatedKeyColourBecomesTheSubstitute) {
    // Column 10 of a 10 -> 100 resample sits a hair before source pixel 1
    // (fx = 0.9999999999999999); 0.0000000000000001 * 200 + fx * 255 rounds
    // to exactly 255, although P00 is not key-coloured.
    TrueColorImage image(10, 1, ColorItem{0, 0, 0, 0, 0});
    *image.Pixel(0) = ColorItem{200, 200, 200, 0, 0};
    *image.Pixel(1) = ColorItem{255, 255, 255, 0, 0};
    image.Resample(100, 1);
    // The substitute is 254 in each colour channel, so a blended pixel cannot pass for a key
    // pixel.
    const ColorItem& chance = *image.Pixel(10);
    EXPECT_EQ(chance.r, 254);
    EXPECT_EQ(chance.g, 254);
    EXPECT_EQ(chance.b, 254);
    EXPECT_EQ(image.Pixel(9)->r, 249);   // 0.1 * 200 + 0.9 * 255 = 249.5
    EXPECT_EQ(image.Pixel(11)->r, 255);  // P00 is the key pixel itself
}

TEST(Resample, SameSizeKeepsChannelsAndClearsValue) {
    TrueColorImage image(3, 2, ColorItem{0, 0, 0, 0, 0});
    for (std::uint32_t i = 0; i < 6; ++i) {
        *image.Pixel(i) = ColorItem{static_cast<std::uint8_t>(10 * i), static_cast<std::uint8_t>(i + 1),
                                    static_cast<std::uint8_t>(200 - i), static_cast<std::uint8_t>(30 + i), 77};
    }
    const TrueColorImage before(image);
    image.Resample(3, 2);
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(image.Pixel(i)->r, before.Pixel(i)->r);
        EXPECT_EQ(image.Pixel(i)->g, before.Pixel(i)->g);
        EXPECT_EQ(image.Pixel(i)->b, before.Pixel(i)->b);
        EXPECT_EQ(image.Pixel(i)->a, before.Pixel(i)->a);
        // The 77 set above must be gone: value is reset even where no channel changes.
        EXPECT_EQ(image.Pixel(i)->value, 0u);
    }
}

TEST(Resample, EmptySizesGiveValidImages) {
    TrueColorImage image(5, 5, ColorItem{1, 2, 3, 4, 5});
    // A zero width drops the pixels but keeps the new height, and the image can still be resampled
    // afterwards.
    image.Resample(0, 50);
    EXPECT_EQ(image.Width(), 0u);
    EXPECT_EQ(image.Height(), 50u);
    EXPECT_FALSE(image.HasPixels());

    // No source pixel to sample: the target keeps the all-zero fill.
    image.Resample(3, 2);
    ASSERT_TRUE(image.HasPixels());
    for (std::uint32_t i = 0; i < 6; ++i) {
        const ColorItem& p = *image.Pixel(i);
        EXPECT_EQ(p.r | p.g | p.b | p.a, 0);
    }
}

}  // namespace
