/*
 * Checks TrueColorImage::Resample, which changes an image in place by bilinear blending, against
 * values worked out by hand and then against a plain reference version on pseudo-random pictures.
 * Source positions are running sums of source size / target size, and blends are truncated, so the
 * expected numbers include the rounding error of double arithmetic. White is the key colour: it is
 * taken from the top-left neighbour unblended, and a blend that turns white by chance becomes 254.
 * Results are compared exactly, without a tolerance, so reordering the arithmetic can break these
 * tests.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/true_color_image.h"

using namespace pcp;

namespace {

// Green and blue stay 0, so no pixel is key-coloured, even with red 255, and the red values show
// the blend alone.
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
    // From 2 pixels to 4 the step is 0.5: position 0.5 blends 0 and 255 to 127.5, cut to 127, and
    // position 1.5 has no pixel beyond it, so the last one serves as both neighbours. From 4 to 2
    // the step is 2, so 10 and 30 are picked and nothing is averaged.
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
        reds.resize(c.expectedPrefix.size());
        EXPECT_EQ(reds, c.expectedPrefix);
    }
}

// Both row neighbours are the one source row, so each result is (1 - fy) * 100 + fy * 100. At row
// 17 the rounded products add up to a hair under 100, and truncation makes that 99.
TEST(Resample, EqualNeighboursDoNotAlwaysKeepTheirValue) {
    TrueColorImage image(1, 1, ColorItem{100, 0, 0, 0, 0});
    image.Resample(1, 50);
    for (std::uint32_t y = 0; y < 50; ++y) {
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
            // At x = 1, y = 0 a plain blend of 255 and 0 would give 127. The top-left neighbour is
            // the key pixel there, so 255 is kept.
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
    const ColorItem& chance = *image.Pixel(10);
    EXPECT_EQ(chance.r, 254);
    EXPECT_EQ(chance.g, 254);
    EXPECT_EQ(chance.b, 254);
    EXPECT_EQ(image.Pixel(9)->r, 249);   // 0.1 * 200 + 0.9 * 255 = 249.5
    EXPECT_EQ(image.Pixel(11)->r, 255);  // P00 is the key pixel itself
}

// Equal sizes give a step of 1 and fractions of 0, so each blend returns its source pixel. The
// value field starts at 77, since a zero would not show whether it was cleared.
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
        EXPECT_EQ(image.Pixel(i)->value, 0u);
    }
}

TEST(Resample, EmptySizesGiveValidImages) {
    TrueColorImage image(5, 5, ColorItem{1, 2, 3, 4, 5});
    // The requested height is kept although no pixel is left, and this empty image is the source
    // of the next resample.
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

namespace {

// The resample written plainly, one target pixel at a time: positions are
// running sums of the step from the first row and column, the neighbours
// below and beyond them (the last row or column standing in past the edge),
// every product rounded before it is added, and the key colour kept exactly
// where the top-left neighbour has it.
std::uint8_t PlainBlend(double fx, double fy, int p00, int p10, int p01, int p11) {
    const double top = (1 - fx) * p00 + fx * p10;
    const double bottom = (1 - fx) * p01 + fx * p11;
    return static_cast<std::uint8_t>(static_cast<std::int32_t>((1 - fy) * top + fy * bottom));
}

struct PlainAxis {
    std::uint32_t lower;
    std::uint32_t upper;
    double fraction;
};

// The source size must be at least 1, because source - 1 is unsigned and would wrap at 0. For 2 to
// 4 the positions 0, 0.5, 1, 1.5 give the lower indices 0, 0, 1, 1, the upper ones 1, 1, 1, 1 and
// the fractions 0, 0.5, 0, 0.5.
std::vector<PlainAxis> PlainPositions(std::uint32_t source, std::uint32_t target) {
    std::vector<PlainAxis> axis;
    const double step = static_cast<double>(source) / static_cast<double>(target);
    double position = 0.0;
    // Adding the step differs from multiplying it: eight additions of 0.1 fall short of 0.8, which
    // 8 * 0.1 reaches, and truncation can turn that into a value one lower.
    for (std::uint32_t i = 0; i < target; ++i, position = position + step) {
        const std::uint32_t lower = position < source - 1 ? static_cast<std::uint32_t>(position) : source - 1;
        axis.push_back({lower, lower < source - 1 ? lower + 1 : lower, position - lower});
    }
    return axis;
}

TrueColorImage PlainResample(const TrueColorImage& source, std::uint32_t width, std::uint32_t height) {
    TrueColorImage result(width, height, ColorItem{0, 0, 0, 0, 0});
    const std::vector<PlainAxis> columns = PlainPositions(source.Width(), width);
    const std::vector<PlainAxis> rows = PlainPositions(source.Height(), height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto at = [&](std::uint32_t sx, std::uint32_t sy) { return *source.Pixel(sy * source.Width() + sx); };
            const ColorItem p00 = at(columns[x].lower, rows[y].lower);
            const ColorItem p10 = at(columns[x].upper, rows[y].lower);
            const ColorItem p01 = at(columns[x].lower, rows[y].upper);
            const ColorItem p11 = at(columns[x].upper, rows[y].upper);
            const double fx = columns[x].fraction;
            const double fy = rows[y].fraction;
            ColorItem pixel{PlainBlend(fx, fy, p00.r, p10.r, p01.r, p11.r), PlainBlend(fx, fy, p00.g, p10.g, p01.g, p11.g),
                            PlainBlend(fx, fy, p00.b, p10.b, p01.b, p11.b), PlainBlend(fx, fy, p00.a, p10.a, p01.a, p11.a),
                            0};
            // The kept key colour must be tested first, with the chance one as its else: otherwise
            // a true key pixel would be turned into 254. Alpha stays blended in both cases.
            if (IsKeyColor(p00)) {
                pixel.r = pixel.g = pixel.b = 255;
            } else if (IsKeyColor(pixel)) {
                pixel.r = pixel.g = pixel.b = 254;
            }
            *result.Pixel(y * width + x) = pixel;
        }
    }
    return result;
}

}  // namespace

TEST(Resample, EveryPixelIsThePlainBilinearBlendAtAnyWidth) {
    // Targets narrower and wider than the source, and wider than the runs of
    // columns the resample plans at a time (256), across their boundaries;
    // sources with white and with alpha.
    struct Case {
        std::uint32_t sourceWidth, sourceHeight, width, height;
    };
    // Widths of 256 and 257 end on a run boundary and one column past it; 513 and 700 need three
    // runs. The 1 x 1 source makes all four neighbours the same pixel.
    const Case cases[] = {{7, 5, 100, 50}, {300, 40, 100, 50}, {97, 3, 256, 4}, {97, 3, 257, 4},
                          {13, 9, 700, 6}, {1000, 2, 513, 3},  {1, 1, 300, 2}};
    // The fixed seed gives the same pictures on every run, and braced initialisers are evaluated
    // left to right, so the draws keep their order.
    std::mt19937 random(3);
    for (const Case& c : cases) {
        TrueColorImage image(c.sourceWidth, c.sourceHeight, ColorItem{0, 0, 0, 0, 0});
        for (std::uint32_t i = 0; i < image.PixelCount(); ++i) {
            const bool white = random() % 5 == 0;
            *image.Pixel(i) = white ? ColorItem{255, 255, 255, 0, 0}
                                    : ColorItem{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                                static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), 7};
        }
        // The reference must be taken first, since Resample replaces the image that it reads.
        const TrueColorImage expected = PlainResample(image, c.width, c.height);
        image.Resample(c.width, c.height);
        ASSERT_EQ(image.Width(), c.width);
        ASSERT_EQ(image.Height(), c.height);
        for (std::uint32_t i = 0; i < image.PixelCount(); ++i) {
            const ColorItem& got = *image.Pixel(i);
            const ColorItem& want = *expected.Pixel(i);
            ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a && got.value == 0)
                << c.sourceWidth << " x " << c.sourceHeight << " to " << c.width << " x " << c.height << ", pixel "
                << i;
        }
    }
}
