#include "image/picture_scaling.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each target pixel of a halving is the rounded mean of its 2 x 2 block;
// a third of a pixel counts for a third (4 x 1 to 3 x 1).
TEST(PictureScaling, AreaAverageTakesTheRoundedMeanOfEachFootprint) {
    const Bytes square = {
        0,   0,   0,   10,  20,  30,  255, 0,   0,   255, 0,   0,    //
        1,   2,   3,   11,  21,  31,  255, 0,   0,   0,   255, 0,    //
    };
    EXPECT_EQ(pcp::ResampleByAreaAverage(square.data(), 4, 2, 2, 1),
              (Bytes{6, 11, 16, 191, 64, 0}));  // (0+10+1+11)/4 = 5.5 -> 6; 255*3/4 = 191.25 -> 191

    const Bytes row = {0, 0, 0, 30, 30, 30, 60, 60, 60, 90, 90, 90};
    // Target pixel 0 covers pixels 0 and a third of 1: (0 + 30/3) / (4/3) = 7.5 -> 8.
    EXPECT_EQ(pcp::ResampleByAreaAverage(row.data(), 4, 1, 3, 1), (Bytes{8, 8, 8, 45, 45, 45, 83, 83, 83}));
    EXPECT_EQ(pcp::ResampleByAreaAverage(row.data(), 4, 1, 4, 1), row);
    EXPECT_TRUE(pcp::ResampleByAreaAverage(row.data(), 4, 1, 0, 1).empty());
    EXPECT_TRUE(pcp::ResampleByAreaAverage(nullptr, 4, 1, 2, 1).empty());
}

TEST(PictureScaling, EnlargingRepeatsEveryPixelAsASquare) {
    const Bytes picture = {1, 2, 3, 4, 5, 6,  //
                           7, 8, 9, 10, 11, 12};
    const Bytes enlarged = pcp::EnlargeByRepeating(picture.data(), 2, 2, 3);
    ASSERT_EQ(enlarged.size(), 6u * 6u * 3u);
    for (std::uint32_t y = 0; y < 6; ++y) {
        for (std::uint32_t x = 0; x < 6; ++x) {
            const std::uint8_t* got = enlarged.data() + (y * 6 + x) * 3;
            const std::uint8_t* want = picture.data() + ((y / 3) * 2 + x / 3) * 3;
            EXPECT_EQ(Bytes(got, got + 3), Bytes(want, want + 3)) << x << ", " << y;
        }
    }
    EXPECT_EQ(pcp::EnlargeByRepeating(picture.data(), 2, 2, 1), picture);
    EXPECT_TRUE(pcp::EnlargeByRepeating(picture.data(), 2, 2, 0).empty());
}

}  // namespace
