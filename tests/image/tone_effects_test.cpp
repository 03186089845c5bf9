/*
 * Tests the effects that change a true-colour image in place: tinting by a second image, averaging
 * over vertical windows, and a contrast curve. Expected values come from worked numbers or, for
 * the averages, from a plain reference computation on an untouched source. Comparisons include
 * alpha and value, because the effects differ there: tinting and the curve keep value, while
 * smearing resets it to 0. Across all three, a pixel that would end up white is stored as 254,
 * 254, 254. Refused arguments must leave the picture exactly as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/true_color_image.h"

using namespace pcp;

namespace {

// Compares value as well as the channels, so an effect that wrongly keeps or clears it fails.
bool SameItem(const ColorItem& x, const ColorItem& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a && x.value == y.value;
}

// Copies the items out, which gives a snapshot that later changes to the image cannot touch.
// HasPixels is tested first, so Pixel is not dereferenced on an empty image.
std::vector<ColorItem> Items(const TrueColorImage& image) {
    std::vector<ColorItem> items;
    for (std::uint32_t i = 0; image.HasPixels() && i < image.PixelCount(); ++i) {
        items.push_back(*image.Pixel(i));
    }
    return items;
}

// The size check comes first because a fatal failure returns from this helper, before the loop
// could index past the shorter list.
void ExpectSameItems(const std::vector<ColorItem>& actual, const std::vector<ColorItem>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_TRUE(SameItem(actual[i], expected[i])) << "pixel " << i;
    }
}

// A picture whose every pixel differs, value included.
TrueColorImage Varied(std::uint32_t width, std::uint32_t height) {
    // The factors are odd, so bytes do not repeat within 256 pixels, and value carries the index.
    TrueColorImage image(width, height, ColorItem{});
    for (std::uint32_t i = 0; i < image.PixelCount(); ++i) {
        *image.Pixel(i) = ColorItem{static_cast<std::uint8_t>(i * 37 + 11), static_cast<std::uint8_t>(i * 91 + 3),
                                    static_cast<std::uint8_t>(i * 53 + 200), static_cast<std::uint8_t>(i * 29 + 7),
                                    0xC0DE0000u + i};
    }
    return image;
}

TEST(TintWith, WeightsTheMultiplyByEachPixelsAlpha) {
    struct Case {
        ColorItem self;
        ColorItem other;
        ColorItem expected;
    };
    // First case, red: 200 * 100 / 255 is about 78; 128 parts of that and 127 parts of the old 200
    // give just under 139, cut to 138. The image's own alpha is the weight, and the other's is
    // ignored. Alpha 0 keeps the colour, yet white still turns into 254, 254, 254, while 255, 255,
    // 254 is not the key and stays.
    const Case cases[] = {
        {{200, 100, 50, 128, 7}, {100, 255, 0, 9, 8}, {138, 100, 24, 128, 7}},
        {{200, 100, 50, 0, 7}, {0, 0, 0, 255, 8}, {200, 100, 50, 0, 7}},
        {{255, 255, 255, 0, 7}, {0, 0, 0, 0, 0}, {254, 254, 254, 0, 7}},
        {{200, 100, 50, 255, 7}, {128, 255, 2, 0, 0}, {100, 100, 0, 255, 7}},
        {{255, 255, 255, 255, 1}, {255, 255, 255, 0, 0}, {254, 254, 254, 255, 1}},
        {{255, 255, 254, 0, 1}, {0, 0, 0, 0, 0}, {255, 255, 254, 0, 1}},
        {{255, 10, 255, 255, 1}, {1, 1, 1, 0, 0}, {1, 0, 1, 255, 1}},
    };
    for (const Case& c : cases) {
        TrueColorImage image(1, 1, c.self);
        const TrueColorImage other(1, 1, c.other);
        EXPECT_EQ(&image.TintWith(other), &image);
        const ColorItem& p = *image.Pixel(0);
        EXPECT_TRUE(SameItem(p, c.expected)) << int(c.self.r) << "," << int(c.self.g) << "," << int(c.self.b)
                                              << " a" << int(c.self.a) << " -> " << int(p.r) << "," << int(p.g)
                                              << "," << int(p.b) << " a" << int(p.a);
    }
}

TEST(TintWith, PairsPixelsByIndexAndRefusesOtherCounts) {
    // Both images have 6 pixels in different shapes; only the count has to match, and pixels pair
    // up by index.
    TrueColorImage image(2, 3, ColorItem{100, 100, 100, 255, 0});
    TrueColorImage other(3, 2, ColorItem{});
    for (std::uint32_t i = 0; i < 6; ++i) {
        other.Pixel(i)->r = static_cast<std::uint8_t>(i * 51);
    }
    image.TintWith(other);
    for (std::uint32_t i = 0; i < 6; ++i) {
        // Alpha 255 applies the whole product, so red climbs 0, 20, 40 up to 100.
        EXPECT_EQ(image.Pixel(i)->r, i * 51 * 100 / 255) << i;
    }

    TrueColorImage untouched = Varied(2, 2);
    const auto before = Items(untouched);
    // Counts of 5 and 0 against 4 are both refused, and the call still returns the image itself.
    for (const TrueColorImage& wrong : {TrueColorImage(5, 1, ColorItem{}), TrueColorImage(0, 4, ColorItem{})}) {
        EXPECT_EQ(&untouched.TintWith(wrong), &untouched);
        ExpectSameItems(Items(untouched), before);
    }

    TrueColorImage empty(0, 3, ColorItem{});
    empty.TintWith(TrueColorImage(4, 0, ColorItem{}));
    EXPECT_FALSE(empty.HasPixels());
}

// Reference average over the window of rows y .. y + rows - 1.
ColorItem WindowAverage(const TrueColorImage& source, std::uint32_t x, std::uint32_t y, std::uint32_t rows) {
    // 32 bits are ample here: at most 8 rows of 255 add up to 2040.
    std::uint32_t sum[4] = {};
    for (std::uint32_t k = 0; k < rows; ++k) {
        const ColorItem& p = *source.Pixel((y + k) * source.Width() + x);
        sum[0] += p.r;
        sum[1] += p.g;
        sum[2] += p.b;
        sum[3] += p.a;
    }
    ColorItem c{static_cast<std::uint8_t>(sum[0] / rows), static_cast<std::uint8_t>(sum[1] / rows),
                static_cast<std::uint8_t>(sum[2] / rows), static_cast<std::uint8_t>(sum[3] / rows), 0};
    // The key colour is replaced after averaging, since only the finished average tells whether
    // the result is white.
    ReplaceKeyColor(c);
    return c;
}

TEST(SmearVertically, AveragesEachWindowAndDropsTheBottomRows) {
    // The source stays separate because smearing overwrites the image, and each window must
    // average original rows.
    const TrueColorImage source = Varied(3, 9);
    // Stops at 8, as a window of the full height is refused. The last window starts at row 8 -
    // rows and ends at row 7, so row 8 takes no part.
    for (std::uint32_t rows = 1; rows < 9; ++rows) {
        TrueColorImage image(source);
        image.SmearVertically(rows);
        ASSERT_EQ(image.Width(), 3u);
        ASSERT_EQ(image.Height(), 9 - rows);
        ASSERT_EQ(image.PixelCount(), 3 * (9 - rows));
        for (std::uint32_t y = 0; y < image.Height(); ++y) {
            for (std::uint32_t x = 0; x < 3; ++x) {
                EXPECT_TRUE(SameItem(*image.Pixel(y * 3 + x), WindowAverage(source, x, y, rows)))
                    << "rows " << rows << " at " << x << "," << y;
            }
        }
    }
}

TEST(SmearVertically, WorkedExampleTruncatesAndNeverUsesTheLastRow) {
    // Height 5 by 2: row 0 averages rows 0-1, row 2 rows 2-3; row 4 is bright
    // enough to show if it ever took part.
    TrueColorImage image(1, 5, ColorItem{});
    const std::uint8_t levels[5] = {1, 2, 10, 21, 250};
    for (std::uint32_t y = 0; y < 5; ++y) {
        *image.Pixel(y) = ColorItem{levels[y], levels[y], levels[y], levels[y], 99};
    }
    image.SmearVertically(2);
    ASSERT_EQ(image.Height(), 3u);
    // 1.5 is cut to 1, 12 / 2 is 6 and 15.5 is cut to 15. Reading row 4 would give a fourth value,
    // (21 + 250) / 2 = 135.
    const std::uint8_t expected[3] = {1, 6, 15};
    for (std::uint32_t y = 0; y < 3; ++y) {
        EXPECT_TRUE(SameItem(*image.Pixel(y), ColorItem{expected[y], expected[y], expected[y], expected[y], 0})) << y;
    }
}

TEST(SmearVertically, WhiteWindowsGiveTheSubstituteAndAveragedAlpha) {
    TrueColorImage image(2, 3, ColorItem{255, 255, 255, 255, 5});
    // Pixel 1 is the top of the second column, so that column's alpha averages (0 + 255) / 2 =
    // 127. The key test looks at colour only, hence 254 in both columns whatever the alpha.
    image.Pixel(1)->a = 0;
    image.SmearVertically(2);
    EXPECT_TRUE(SameItem(*image.Pixel(0), ColorItem{254, 254, 254, 255, 0}));
    EXPECT_TRUE(SameItem(*image.Pixel(1), ColorItem{254, 254, 254, 127, 0}));
}

TEST(SmearVertically, RefusedWindowsLeaveThePictureAlone) {
    // No rows, exactly the height, one more, and the largest number, for which an unsigned height
    // minus rows would wrap round to 6.
    for (std::uint32_t rows : {0u, 5u, 6u, 0xFFFFFFFFu}) {
        TrueColorImage image = Varied(3, 5);
        const auto before = Items(image);
        image.SmearVertically(rows);
        EXPECT_EQ(image.Height(), 5u) << rows;
        ExpectSameItems(Items(image), before);
    }
    // A window that fits still shortens an image without columns: 5 - 2 = 3 rows.
    TrueColorImage columnless(0, 5, ColorItem{});
    columnless.SmearVertically(2);
    EXPECT_EQ(columnless.Height(), 3u);
    EXPECT_EQ(columnless.PixelCount(), 0u);
    EXPECT_FALSE(columnless.HasPixels());
}

TEST(SmearVertically, WindowsTooTallFor32BitSumsStillAverage) {
    // 255 * 16,843,010 exceeds 32 bits; a wrapped sum would average to 0.
    const std::uint32_t rows = 16843010;
    // One row more than the window leaves exactly one result row. The sum is 4,294,967,550, which
    // is 254 after wrapping at 32 bits. The colour average of 255 is then replaced as key colour,
    // while alpha keeps 255.
    TrueColorImage image(1, rows + 1, ColorItem{255, 255, 255, 255, 0});
    image.SmearVertically(rows);
    ASSERT_EQ(image.Height(), 1u);
    EXPECT_TRUE(SameItem(*image.Pixel(0), ColorItem{254, 254, 254, 255, 0}));
}

TEST(ApplyContrastCurve, BlendsTowardsTheToneCurve) {
    const std::uint8_t inputs[] = {32, 64, 96, 100, 150, 192, 224};
    struct Case {
        std::uint32_t percent;
        std::uint8_t expected[7];
    };
    // At 50 percent each result is the midpoint of input and full curve, cut down: 32 and 3 give
    // 17, 192 and 221 give 206.
    const Case cases[] = {
        {100, {3, 35, 95, 102, 144, 221, 251}},
        {50, {17, 49, 95, 101, 147, 206, 237}},
        {150, {3, 35, 95, 102, 144, 221, 251}},  // beyond 100 acts as 100
    };
    for (const Case& c : cases) {
        TrueColorImage image(7, 1, ColorItem{});
        for (std::uint32_t i = 0; i < 7; ++i) {
            // Each channel carries a different input to catch crossed channels.
            *image.Pixel(i) = ColorItem{inputs[i], inputs[(i + 1) % 7], inputs[(i + 2) % 7], 42, 1000 + i};
        }
        image.ApplyContrastCurve(c.percent);
        for (std::uint32_t i = 0; i < 7; ++i) {
            const ColorItem& p = *image.Pixel(i);
            EXPECT_TRUE(SameItem(p, ColorItem{c.expected[i], c.expected[(i + 1) % 7], c.expected[(i + 2) % 7], 42,
                                              1000 + i}))
                << "percent " << c.percent << " input " << int(inputs[i]) << " gave " << int(p.r);
        }
    }
}

TEST(ApplyContrastCurve, KeepsTheFixedPointsAndRemovesTheKeyColour) {
    // Checks each strength, because rounding in the blend could move a fixed point at a single
    // percentage.
    for (std::uint32_t percent = 1; percent <= 100; ++percent) {
        TrueColorImage image(4, 1, ColorItem{});
        const std::uint8_t fixed[4] = {0, 127, 128, 255};
        for (std::uint32_t i = 0; i < 4; ++i) {
            *image.Pixel(i) = ColorItem{fixed[i], fixed[i], fixed[i], 0, 0};
        }
        image.ApplyContrastCurve(percent);
        // White is left out here: the curve keeps it at 255, but the key colour rule then replaces
        // it.
        for (std::uint32_t i = 0; i < 3; ++i) {
            ASSERT_EQ(image.Pixel(i)->r, fixed[i]) << "percent " << percent;
        }
        ASSERT_TRUE(SameItem(*image.Pixel(3), KeySubstitute)) << "percent " << percent;
    }

    // Zero percent does nothing at all, so even the key colour stays.
    TrueColorImage untouched(1, 1, ColorItem{255, 255, 255, 3, 4});
    untouched.ApplyContrastCurve(0);
    EXPECT_TRUE(SameItem(*untouched.Pixel(0), ColorItem{255, 255, 255, 3, 4}));
}

TEST(ToneEffects, EmptyPicturesStayEmpty) {
    for (auto [w, h] : {std::pair{0u, 3u}, std::pair{3u, 0u}}) {
        TrueColorImage image(w, h, ColorItem{});
        image.ApplyContrastCurve(50);
        // Swapping width and height keeps both counts at 0, so the pictures match in count but
        // have nothing to tint.
        image.TintWith(TrueColorImage(h, w, ColorItem{}));
        EXPECT_EQ(image.Width(), w);
        EXPECT_EQ(image.Height(), h);
        EXPECT_FALSE(image.HasPixels());
    }
}

}  // namespace
