#include "quantize/cielab.h"

#include <array>
#include <cstddef>

namespace pcp {

namespace {

// x^(1/n) for x in (0, 1], by `steps` steps of Newton's method from `start`
// (at or above the root, which it then approaches from above).
constexpr double RootOfUnitInterval(double x, int n, double start = 1, int steps = 60) {
    double r = start;
    for (int step = 0; step < steps; ++step) {
        double power = 1;
        for (int k = 0; k < n - 1; ++k) {
            power *= r;
        }
        r = ((n - 1) * r + x / power) / n;
    }
    return r;
}

// The sRGB decoding curve every quarter of a step on the 0-255 scale:
// v / 12.92 up to 0.04045, above ((v + 0.055) / 1.055)^2.4 = u^2 (u^2)^(1/5).
// Each root's Newton steps start from the next value's root, just above it,
// walking down from 1 (few steps each, within what a compiler evaluates).
constexpr int kDecodeSteps = 4 * 255;
constexpr std::array<double, kDecodeSteps + 1> kDecoded = [] {
    std::array<double, kDecodeSteps + 1> table{};
    double root = 1;
    for (int i = kDecodeSteps; i >= 0; --i) {
        const double v = i / double{kDecodeSteps};
        if (v <= 0.04045) {
            table[static_cast<std::size_t>(i)] = v / 12.92;
            continue;
        }
        const double u = (v + 0.055) / 1.055;
        root = RootOfUnitInterval(u * u, 5, root, 8);
        table[static_cast<std::size_t>(i)] = u * u * root;
    }
    return table;
}();

// Cube roots over [0, kRootSpan], a start for one Newton step.
constexpr int kRootSteps = 2048;
constexpr double kRootSpan = 1.25;
constexpr std::array<double, kRootSteps + 1> kRoots = [] {
    std::array<double, kRootSteps + 1> table{};
    // The cube root of t / 8, within (0, 1], doubled; walking down as above.
    double root = 1;
    for (int i = kRootSteps; i >= 1; --i) {
        const double t = i * kRootSpan / kRootSteps;
        root = RootOfUnitInterval(t / 8, 3, root, i == kRootSteps ? 60 : 8);
        table[static_cast<std::size_t>(i)] = root * 2;
    }
    return table;
}();

double Interpolate(const double* table, int steps, double at) {
    if (!(at > 0)) {
        return table[0];
    }
    if (at >= steps) {
        return table[steps];
    }
    const int i = static_cast<int>(at);
    const double f = at - i;
    return table[i] + (table[i + 1] - table[i]) * f;
}

double Linear(float channel) {
    return Interpolate(kDecoded.data(), kDecodeSteps, double{channel} * (kDecodeSteps / 255.0));
}

// CIELAB's f: a cube root above (6/29)^3, a line below.
double LabCurve(double t) {
    constexpr double kDelta = 6.0 / 29;
    if (t <= kDelta * kDelta * kDelta) {
        return t / (3 * kDelta * kDelta) + 4.0 / 29;
    }
    const double r = Interpolate(kRoots.data(), kRootSteps, t * (kRootSteps / kRootSpan));
    return (2 * r + t / (r * r)) / 3;
}

}  // namespace

LabColor CielabFromSrgb(const ColorF& color) {
    const double r = Linear(color.r);
    const double g = Linear(color.g);
    const double b = Linear(color.b);
    const double fx = LabCurve((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047);
    const double fy = LabCurve(0.2126729 * r + 0.7151522 * g + 0.0721750 * b);
    const double fz = LabCurve((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883);
    return LabColor{static_cast<float>(116 * fy - 16), static_cast<float>(500 * (fx - fy)),
                    static_cast<float>(200 * (fy - fz))};
}

}  // namespace pcp
