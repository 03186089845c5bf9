/*
 * Checks the area downscaler against a slow reference that follows the definition of an area
 * average in double arithmetic. ExpectMatchesDefinition runs both on the same pixels and compares
 * colours within a tolerance and the white flag exactly. The tests on portions and strides need no
 * reference: they feed the same picture to two downscalers in different ways and demand identical
 * results. The last test uses a picture so tall that its sums must survive 1,000 rows per target
 * row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "image/area_downscale.h"

using namespace pcp;

namespace {

struct Size {
    std::uint32_t width;
    std::uint32_t height;
};

// The generator's sequence is fixed by its seed, so a failing case comes back with the same pixels
// on the next run.
std::vector<std::uint8_t> RandomRgb(Size size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> rgb(std::size_t{size.width} * size.height * 3);
    for (std::uint8_t& byte : rgb) {
        byte = static_cast<std::uint8_t>(random());
    }
    return rgb;
}

// Share of source pixel s in target pixel t along one axis, in real numbers.
double Overlap(std::uint32_t s, std::uint32_t t, std::uint32_t source, std::uint32_t target) {
    // Going from 7 to 3 pixels, target 1 spans 2.33 to 4.67 of the source: it takes 0.67 of pixel
    // 2, all of pixel 3 and 0.67 of pixel 4. Converting t first keeps the product out of 32-bit
    // arithmetic.
    const double begin = static_cast<double>(t) * source / target;
    const double end = static_cast<double>(t + 1) * source / target;
    // Intervals that do not meet give a negative difference, which counts as no share.
    return std::max(0.0, std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s)));
}

// The area average straight from its definition: every source pixel
// against every target pixel.
std::vector<double> ByDefinition(const std::vector<std::uint8_t>& rgb, Size from, Size to, std::vector<bool>& white) {
    std::vector<double> out(std::size_t{to.width} * to.height * 3, 0.0);
    white.assign(std::size_t{to.width} * to.height, true);
    // Source pixels per target pixel, which is also what the weights of one target pixel add up
    // to: 7 x 5 to 3 x 2 gives 5.83. It falls below 1 when enlarging, as in 0.02 for 1 x 1 to 10 x
    // 5.
    const double area = static_cast<double>(from.width) / to.width * from.height / to.height;
    for (std::uint32_t ty = 0; ty < to.height; ++ty) {
        for (std::uint32_t tx = 0; tx < to.width; ++tx) {
            const std::size_t t = std::size_t{ty} * to.width + tx;
            for (std::uint32_t sy = 0; sy < from.height; ++sy) {
                const double wy = Overlap(sy, ty, from.height, to.height);
                for (std::uint32_t sx = 0; sx < from.width && wy > 0; ++sx) {
                    const double w = wy * Overlap(sx, tx, from.width, to.width);
                    // Skipping is more than a saving: a pixel of no weight adds nothing to the
                    // colour, but it would still clear the white flag below.
                    if (w <= 0) {
                        continue;
                    }
                    const std::uint8_t* p = rgb.data() + (std::size_t{sy} * from.width + sx) * 3;
                    for (int c = 0; c < 3; ++c) {
                        out[t * 3 + c] += w * p[c] / area;
                    }
                    white[t] = white[t] && p[0] == 255 && p[1] == 255 && p[2] == 255;
                }
            }
        }
    }
    return out;
}

void ExpectMatchesDefinition(const std::vector<std::uint8_t>& rgb, Size from, Size to) {
    AreaDownscaler downscaler(from.width, from.height, to.width, to.height);
    downscaler.AddRows(rgb.data(), std::size_t{from.width} * 3, from.height);
    ASSERT_TRUE(downscaler.Complete());
    std::vector<bool> white;
    const std::vector<double> expected = ByDefinition(rgb, from, to, white);
    const std::vector<AreaAverage>& result = downscaler.Result();
    // Stops here on a wrong size, since the loop indexes the expected values by the positions of
    // the result.
    ASSERT_EQ(result.size(), std::size_t{to.width} * to.height);
    for (std::size_t t = 0; t < result.size(); ++t) {
        EXPECT_NEAR(result[t].r, expected[t * 3], 1e-3) << t;
        EXPECT_NEAR(result[t].g, expected[t * 3 + 1], 1e-3) << t;
        EXPECT_NEAR(result[t].b, expected[t * 3 + 2], 1e-3) << t;
        EXPECT_EQ(result[t].allWhite, white[t]) << t;
    }
}

TEST(AreaDownscale, AveragesOverFractionalFootprints) {
    // Larger, smaller and mixed in each direction, with ratios that are not
    // whole numbers, and the sizes at the extremes.
    const std::vector<std::pair<Size, Size>> cases = {
        {{7, 5}, {3, 2}},     {{3, 2}, {7, 5}},     {{1, 1}, {10, 5}},    {{10, 5}, {1, 1}},
        {{1, 13}, {4, 5}},    {{13, 1}, {5, 4}},    {{250, 3}, {100, 50}}, {{3, 120}, {100, 50}},
        {{101, 51}, {100, 50}}, {{100, 50}, {100, 50}}, {{99, 49}, {100, 50}},
    };
    std::uint32_t seed = 1;
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(testing::Message() << from.width << "x" << from.height << " to " << to.width << "x"
                                        << to.height);
        ExpectMatchesDefinition(RandomRgb(from, seed++), from, to);
    }
}

TEST(AreaDownscale, WhiteOnlyWhereEveryTouchingPixelIsWhite) {
    // White everywhere but a few pixels of almost white, whose footprints
    // touch one, two or four target pixels.
    const Size from{23, 17};
    std::vector<std::uint8_t> rgb(std::size_t{from.width} * from.height * 3, 255);
    // A corner pixel, one from the inside and one on the right edge. With one channel at 254 the
    // average can stay within a fraction of 255, so the flag cannot be derived from the rounded
    // colour.
    for (const std::size_t pixel : {std::size_t{0}, std::size_t{5 * 23 + 7}, std::size_t{11 * 23 + 22}}) {
        rgb[pixel * 3 + pixel % 3] = 254;  // a different channel each
    }
    // Shrinking first, then enlarging, where a target pixel can lie wholly inside one source
    // pixel.
    ExpectMatchesDefinition(rgb, from, {10, 7});
    ExpectMatchesDefinition(rgb, from, {40, 30});
}

TEST(AreaDownscale, RowsMayArriveInAnyPortions) {
    const Size from{57, 131};
    const std::vector<std::uint8_t> rgb = RandomRgb(from, 7);
    const std::size_t stride = std::size_t{from.width} * 3;
    AreaDownscaler whole(from.width, from.height, 100, 50);
    whole.AddRows(rgb.data(), stride, from.height);

    AreaDownscaler portions(from.width, from.height, 100, 50);
    std::mt19937 random(3);
    for (std::uint32_t y = 0; y < from.height;) {
        // One to nine rows at a time, cut to what is left, so that the last portion ends exactly
        // at the height.
        const std::uint32_t rows = std::min<std::uint32_t>(from.height - y, random() % 9 + 1);
        EXPECT_FALSE(portions.Complete());
        portions.AddRows(rgb.data() + y * stride, stride, rows);
        y += rows;
    }
    ASSERT_TRUE(portions.Complete());
    // Rows beyond the height change nothing.
    portions.AddRows(rgb.data(), stride, 5);
    // Compared without a tolerance: how the rows are split must not change even the last bit.
    // Reading the result after the surplus rows also shows that they left no trace.
    for (std::size_t t = 0; t < whole.Result().size(); ++t) {
        EXPECT_EQ(whole.Result()[t].r, portions.Result()[t].r);
        EXPECT_EQ(whole.Result()[t].g, portions.Result()[t].g);
        EXPECT_EQ(whole.Result()[t].b, portions.Result()[t].b);
    }
}

TEST(AreaDownscale, RowsSpacedByTheirStride) {
    const Size from{5, 4};
    const std::vector<std::uint8_t> rgb = RandomRgb(from, 11);
    // Each row has 15 colour bytes and 5 bytes of filler, which would shift the averages if the
    // stride were ignored.
    std::vector<std::uint8_t> padded(4 * 20, 0xAB);
    for (std::uint32_t y = 0; y < from.height; ++y) {
        std::copy_n(rgb.begin() + y * 15, 15, padded.begin() + y * 20);
    }
    AreaDownscaler tight(from.width, from.height, 3, 3);
    tight.AddRows(rgb.data(), 15, from.height);
    AreaDownscaler spaced(from.width, from.height, 3, 3);
    spaced.AddRows(padded.data(), 20, from.height);
    for (std::size_t t = 0; t < 9; ++t) {
        EXPECT_EQ(tight.Result()[t].r, spaced.Result()[t].r);
        EXPECT_EQ(tight.Result()[t].b, spaced.Result()[t].b);
    }
}

TEST(AreaDownscale, TallBandsStayExact) {
    // 1,000 rows per target row: the narrow per-column sums would overflow
    // many times over if they were not spilled in time.
    const Size from{3, 50000};
    const std::vector<std::uint8_t> row(9, 255);
    AreaDownscaler downscaler(from.width, from.height, 2, 50);
    for (std::uint32_t y = 0; y < from.height; ++y) {
        downscaler.AddRows(row.data(), 9, 1);
    }
    for (const AreaAverage& average : downscaler.Result()) {
        // Each target pixel takes one and a half columns, yet the average of pure white must come
        // out as exactly 255, so any lost or wrapped sum shows.
        EXPECT_EQ(average.r, 255.0f);
        EXPECT_TRUE(average.allWhite);
    }
}

}  // namespace
