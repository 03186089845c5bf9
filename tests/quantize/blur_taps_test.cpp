#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "quantize/blur_taps.h"

using namespace pcp;

namespace {

TEST(BlurTaps, ExponentialAgreesWithTheLibrary) {
    for (double x = 0; x >= -60; x -= 0.37) {
        EXPECT_NEAR(ExpOfNegative(x), std::exp(x), std::exp(x) * 1e-13) << x;
    }
    EXPECT_EQ(ExpOfNegative(0), 1.0);
}

// The taps are the blur's autocorrelation: at offset 0 the sum of the
// blur's squared weights, falling with the offset, and (the blur's weights
// summing to 1) summing, both sides counted, to about 1.
TEST(BlurTaps, AreTheBlursAutocorrelation) {
    for (const float sigma : {0.8f, 1.0f, 1.5f}) {
        const std::vector<float> taps = BlurAutocorrelationTaps(sigma);
        ASSERT_GE(taps.size(), 2u) << sigma;
        double squares = 0;
        double total = 0;
        for (int x = -20; x <= 20; ++x) {
            total += std::exp(-x * x / (2.0 * sigma * sigma));
        }
        for (int x = -20; x <= 20; ++x) {
            const double g = std::exp(-x * x / (2.0 * sigma * sigma)) / total;
            squares += g * g;
        }
        EXPECT_NEAR(taps[0], squares, 1e-4) << sigma;
        for (std::size_t k = 1; k < taps.size(); ++k) {
            EXPECT_LT(taps[k], taps[k - 1]) << sigma << " at " << k;
        }
        const double mass = 2 * std::accumulate(taps.begin(), taps.end(), 0.0) - taps[0];
        EXPECT_NEAR(mass, 1.0, 0.01) << sigma;
    }
}

}  // namespace
