/*
 * Checks CielabFromSrgb in two independent ways. Reference converts one colour in double
 * precision; the first test sweeps a grid of the colour cube and keeps the largest gap in l, a or
 * b. The second compares black and white with fixed numbers, so it holds even if Reference is
 * wrong.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quantize/cielab.h"

using namespace pcp;

namespace {

// The textbook formula, with the C library's powers and roots.
LabColor Reference(const ColorF& c) {
    auto linear = [](float v) {
        const double u = v / 255.0;
        return u <= 0.04045 ? u / 12.92 : std::pow((u + 0.055) / 1.055, 2.4);
    };
    // Both branches give 6/29 where they meet, so there is no jump. Black takes the straight one:
    // 4/29, and 116 * 4/29 - 16 = 0.
    auto f = [](double t) {
        const double d = 6.0 / 29;
        return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29;
    };
    const double r = linear(c.r);
    const double g = linear(c.g);
    const double b = linear(c.b);
    const double fx = f((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047);
    const double fy = f(0.2126729 * r + 0.7151522 * g + 0.0721750 * b);
    const double fz = f((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883);
    return LabColor{float(116 * fy - 16), float(500 * (fx - fy)), float(200 * (fy - fz))};
}

TEST(Cielab, AgreesWithTheFormulaOverTheCube) {
    float worst = 0;
    for (float r = 0; r <= 255; r += 7.3f) {
        for (float g = 0; g <= 255; g += 5.1f) {
            // 0.4, 3 and 10 lie on the straight part of linear(), which ends near 10.3 (0.04045 *
            // 255).
            for (float b : {0.0f, 0.4f, 3.0f, 10.0f, 64.5f, 128.0f, 200.25f, 254.9f, 255.0f}) {
                const LabColor got = CielabFromSrgb(ColorF{r, g, b});
                const LabColor want = Reference(ColorF{r, g, b});
                worst = std::max({worst, std::abs(got.l - want.l), std::abs(got.a - want.a), std::abs(got.b - want.b)});
            }
        }
    }
    // A thousandth of the smallest difference the eye tells apart.
    EXPECT_LT(worst, 1e-3f);
}

TEST(Cielab, BlackAndWhiteAreTheAxisEnds) {
    const LabColor white = CielabFromSrgb(ColorF{255, 255, 255});
    EXPECT_NEAR(white.l, 100, 1e-3);
    EXPECT_NEAR(white.a, 0, 1e-3);
    EXPECT_NEAR(white.b, 0, 1e-3);
    const LabColor black = CielabFromSrgb(ColorF{0, 0, 0});
    EXPECT_NEAR(black.l, 0, 1e-4);
    EXPECT_NEAR(black.a, 0, 1e-4);
    EXPECT_NEAR(black.b, 0, 1e-4);
}

}  // namespace
