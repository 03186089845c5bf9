/*
 * Checks two row operations of TrueColorImage, Warp and CopyRowsFrom, by painting pictures whose
 * pixels encode their own row and column and reading back which row ended up where. Tagged paints,
 * the operation moves rows, and RowOrigin turns a resulting row into its source row number, so
 * expectations can be written as lists of numbers. The Warp lists are held against literals, a
 * symmetry rule and a separate computation of the profile. For CopyRowsFrom the source is painted
 * with a second tag that keeps its rows apart from the destination's own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "image/true_color_image.h"

using namespace pcp;

namespace {

// Every pixel of row y carries tag + y * 100 + x in value and a colour of
// its own, so a row's origin can be read back from any of its pixels.
TrueColorImage Tagged(std::uint32_t width, std::uint32_t height, std::uint32_t tag) {
    TrueColorImage image(width, height, ColorItem{});
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The step of 100 keeps rows apart only while the width is at most 100: with tag 0,
            // row 2 column 1 gives 201.
            const std::uint32_t id = tag + y * 100 + x;
            *image.Pixel(y * width + x) = ColorItem{static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                                    static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x), id};
        }
    }
    return image;
}

// The tagged row whose pixels row y holds, or -1 when they do not form
// one whole tagged row.
std::int64_t RowOrigin(const TrueColorImage& image, std::uint32_t y, std::uint32_t tag, std::uint32_t width) {
    const std::uint32_t first = image.Pixel(y * image.Width())->value;
    // The subtraction is unsigned, so values below the tag must be turned away before it can wrap.
    // A remainder other than 0 means the row does not begin with a column 0 pixel.
    if (first < tag || (first - tag) % 100 != 0) {
        return -1;
    }
    const std::uint32_t row = (first - tag) / 100;
    for (std::uint32_t x = 0; x < width; ++x) {
        const ColorItem& p = *image.Pixel(y * image.Width() + x);
        const std::uint32_t id = tag + row * 100 + x;
        // Checking the colour bytes besides the value catches a move that separates the two. It
        // also tells tags apart: row 1 tagged 100000 reads as row 1001 under tag 0, but its b is 1
        // and not 233.
        if (p.value != id || p.r != static_cast<std::uint8_t>(id) || p.g != static_cast<std::uint8_t>(id >> 8) ||
            p.b != static_cast<std::uint8_t>(row) || p.a != static_cast<std::uint8_t>(x)) {
            return -1;
        }
    }
    return row;
}

std::vector<std::int64_t> WarpedRows(std::uint32_t height, std::uint32_t percent) {
    TrueColorImage image = Tagged(3, height, 0);
    image.Warp(percent);
    // These are EXPECT because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(image.Width(), 3u);
    EXPECT_EQ(image.Height(), height);
    std::vector<std::int64_t> rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(RowOrigin(image, y, 0, 3));
    }
    return rows;
}

std::vector<std::int64_t> Identity(std::uint32_t height) {
    std::vector<std::int64_t> rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(y);
    }
    return rows;
}

TEST(Warp, FollowsTheArcSineProfile) {
    // The map is not one to one: rows 1 and 2 both take source row 2, so source row 1 vanishes,
    // and rows 7 and 8 mirror this with source row 7.
    EXPECT_EQ(WarpedRows(10, 100), (std::vector<std::int64_t>{0, 2, 2, 3, 4, 5, 6, 7, 7, 9}));
    EXPECT_EQ(WarpedRows(20, 100), (std::vector<std::int64_t>{0, 2, 4, 5, 5, 6, 7, 8, 8, 9,  //
                                                              10, 11, 11, 12, 13, 14, 14, 15, 17, 19}));
    const auto tall = WarpedRows(100, 100);
    EXPECT_EQ(std::vector<std::int64_t>(tall.begin(), tall.begin() + 5), (std::vector<std::int64_t>{0, 6, 9, 11, 12}));
    // At 50 percent row 1 computes about 1.35, which truncates to 1, so so low a picture does not
    // change.
    EXPECT_EQ(WarpedRows(10, 50), Identity(10));
    EXPECT_EQ(WarpedRows(100, 10), Identity(100));
    EXPECT_EQ(WarpedRows(10, 0), Identity(10));
    EXPECT_EQ(WarpedRows(20, 250), WarpedRows(20, 100));
}

TEST(Warp, KeepsTheEdgesAndMirrorsTheHalves) {
    for (std::uint32_t height = 2; height <= 41; ++height) {
        for (std::uint32_t percent = 1; percent <= 100; ++percent) {
            const auto rows = WarpedRows(height, percent);
            ASSERT_EQ(rows.front(), 0) << height << " " << percent;
            ASSERT_EQ(rows.back(), height - 1) << height << " " << percent;
            for (std::uint32_t i = 0; i < height / 2; ++i) {
                ASSERT_GE(rows[i], 0);
                // A source never crosses into the other half. Together with the mirror rule below,
                // this also bounds where the lower half reads.
                ASSERT_LT(rows[i], height / 2);
                if (i > 0) {
                    ASSERT_GE(rows[i], rows[i - 1]);
                }
                ASSERT_EQ(rows[height - 1 - i], height - 1 - rows[i]) << height << " " << percent;
            }
        }
    }
}

// The arc-sine row map evaluated on its own, to check that moving rows in
// place never reads a row that was already overwritten.
std::vector<std::int64_t> ProfileRows(std::uint32_t height, std::uint32_t percent) {
    // Rounding down leaves the middle row of an odd height at its identity entry. The percentage
    // must be 1 to 100: at 0, a is acos(1) = 0 and the profile would divide by it.
    const std::uint32_t half = height / 2;
    const double a = std::acos((100.0 - percent) / 100.0);
    const double h = half;
    double s = std::sin(a) * h;
    const double d = s / h;
    std::vector<std::int64_t> rows = Identity(height);
    for (std::uint32_t i = 0; i < half; ++i) {
        // For height 10, 100 percent and i = 1, s / h is 0.8 and its arc sine 0.927, so (1.571 -
        // 0.927) / 1.571 * 5 = 2.05 gives row 2. The cast truncates toward zero, so a tiny
        // negative rounding error at i = 0 still gives row 0.
        const auto src = static_cast<std::int64_t>(((a - std::asin(s / h)) / a) * h);
        rows[i] = src;
        rows[height - 1 - i] = height - 1 - src;
        // Equal steps in s, not in the angle, make the sources jump fastest at the outer edge: 0,
        // 6, 9, 11, 12 for height 100.
        s -= d;
    }
    return rows;
}

TEST(Warp, EveryRowReceivesItsOriginalSourceRow) {
    for (std::uint32_t height : {2u, 3u, 7u, 16u, 33u, 64u, 101u, 250u}) {
        for (std::uint32_t percent = 1; percent <= 100; ++percent) {
            // The order of the moves matters: at height 20 and 100 percent row 1 takes row 2 and
            // row 2 takes row 4, so filling row 2 first would leave row 4 in both.
            ASSERT_EQ(WarpedRows(height, percent), ProfileRows(height, percent)) << height << " " << percent;
        }
    }
}

TEST(Warp, OddHeightsKeepTheirMiddleRow) {
    EXPECT_EQ(WarpedRows(1, 100), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(WarpedRows(5, 100), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(WarpedRows(11, 100), (std::vector<std::int64_t>{0, 2, 2, 3, 4, 5, 6, 7, 8, 8, 10}));
}

TEST(Warp, MovesKeyColouredPixelsUnchanged) {
    TrueColorImage image(2, 10, ColorItem{255, 255, 255, 0, 0});
    // The alpha and value differ from the fill, which makes this pixel traceable, while r, g and b
    // still form the key colour.
    image.Pixel(2 * 2 + 1)->a = 9;
    image.Pixel(2 * 2 + 1)->value = 77;
    image.Warp(100);
    // Source row 2 lands on rows 1 and 2.
    for (std::uint32_t y : {1u, 2u}) {
        const ColorItem& p = *image.Pixel(y * 2 + 1);
        EXPECT_TRUE(IsKeyColor(p));
        EXPECT_EQ(p.a, 9);
        EXPECT_EQ(p.value, 77u);
    }
    EXPECT_TRUE(IsKeyColor(*image.Pixel(0)));

    TrueColorImage empty(0, 6, ColorItem{});
    empty.Warp(100);
    EXPECT_EQ(empty.Height(), 6u);
    EXPECT_FALSE(empty.HasPixels());
}

// Above any value of a tag 0 destination here, which has at most 8 rows.
constexpr std::uint32_t kSourceTag = 100000;
constexpr std::int64_t kKept = -2;  // the destination row's own pixels

// For each destination row: the source row now in it, or kKept.
std::vector<std::int64_t> CopiedRows(const TrueColorImage& image, std::uint32_t copiedWidth) {
    std::vector<std::int64_t> rows;
    for (std::uint32_t y = 0; y < image.Height(); ++y) {
        const std::int64_t own = RowOrigin(image, y, 0, image.Width());
        rows.push_back(own == y ? kKept : RowOrigin(image, y, kSourceTag, copiedWidth));
        if (own != y) {
            // Beyond the copied width the row keeps its own pixels.
            for (std::uint32_t x = copiedWidth; x < image.Width(); ++x) {
                EXPECT_EQ(image.Pixel(y * image.Width() + x)->value, y * 100 + x) << "row " << y << " column " << x;
            }
        }
    }
    return rows;
}

TEST(CopyRowsFrom, WrapsBothRowPositions) {
    struct Case {
        std::uint32_t dstHeight;
        std::uint32_t srcWidth;
        std::uint32_t srcHeight;
        std::int32_t dstRow;
        std::int32_t srcRow;
        std::uint32_t rows;
        std::vector<std::int64_t> expected;
    };
    const std::int64_t K = kKept;
    // Positions wrap modulo the height, negative ones included: destination row -5 of 4 is row 3.
    // In the sixth case five rows go into three, so rows 0 and 1 are written twice and end with
    // source rows 3 and 0. INT32_MIN and INT32_MAX wrap to rows 0 and 3.
    const Case cases[] = {
        {4, 5, 4, -1, 0, 2, {1, K, K, 0}},
        {4, 5, 4, -5, 2, 1, {K, K, K, 2}},
        {4, 5, 4, 9, -1, 1, {K, 3, K, K}},
        {8, 5, 4, 0, 0, 6, {0, 1, 2, 3, 0, 1, K, K}},
        {8, 5, 4, 1, 5, 3, {K, 1, 2, 3, K, K, K, K}},
        {3, 5, 4, 0, 0, 5, {3, 0, 2}},
        {4, 3, 4, 1, 1, 2, {K, 1, 2, K}},
        {4, 5, 4, 0, 0, 0, {K, K, K, K}},
        {4, 5, 4, INT32_MIN, INT32_MAX, 1, {3, K, K, K}},
    };
    for (const Case& c : cases) {
        TrueColorImage image = Tagged(5, c.dstHeight, 0);
        const TrueColorImage src = Tagged(c.srcWidth, c.srcHeight, kSourceTag);
        image.CopyRowsFrom(src, c.dstRow, c.srcRow, c.rows);
        EXPECT_EQ(CopiedRows(image, c.srcWidth), c.expected)
            << "dst " << c.dstRow << " src " << c.srcRow << " rows " << c.rows;
    }
}

TEST(CopyRowsFrom, WiderSourcesAreClippedToThisWidth) {
    TrueColorImage image = Tagged(3, 2, 0);
    const TrueColorImage src = Tagged(7, 2, kSourceTag);
    image.CopyRowsFrom(src, 0, 1, 1);
    EXPECT_EQ(RowOrigin(image, 0, kSourceTag, 3), 1);
    // The surplus columns of the source must not spill into the next row.
    EXPECT_EQ(RowOrigin(image, 1, 0, 3), 1);
}

TEST(CopyRowsFrom, CopyingFromItselfReadsRowsAlreadyOverwritten) {
    TrueColorImage image = Tagged(4, 4, 0);
    // Rows are copied one after another from the top, so row 1 becomes row 0 before it serves as
    // the source of row 2, and row 0 spreads to the end.
    image.CopyRowsFrom(image, 1, 0, 3);
    for (std::uint32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(RowOrigin(image, y, 0, 4), 0) << y;
    }
}

TEST(CopyRowsFrom, RowlessPicturesCopyNothing) {
    TrueColorImage image = Tagged(3, 2, 0);
    // With no rows there is nothing to wrap a position into, so the row count of 5 has to be
    // ignored.
    image.CopyRowsFrom(TrueColorImage(3, 0, ColorItem{}), 0, 0, 5);
    EXPECT_EQ(CopiedRows(image, 3), (std::vector<std::int64_t>{kKept, kKept}));

    TrueColorImage rowless(3, 0, ColorItem{});
    rowless.CopyRowsFrom(image, 0, 0, 5);
    EXPECT_FALSE(rowless.HasPixels());

    TrueColorImage columnless(0, 4, ColorItem{});
    image.CopyRowsFrom(columnless, 1, 1, 3);
    EXPECT_EQ(CopiedRows(image, 3), (std::vector<std::int64_t>{kKept, kKept}));
}

}  // namespace
