#pragma once

#include <vector>

namespace pcp {

// e^x for x <= 0, by its series after halving x below 1/2 and squaring back:
// arithmetic alone, so the same bits on every system (the C library's last
// bits differ from one to the next).
constexpr double ExpOfNegative(double x) {
    int halvings = 0;
    while (x < -0.5) {
        x /= 2;
        ++halvings;
    }
    double term = 1;
    double sum = 1;
    for (int n = 1; n < 30; ++n) {
        term *= x / n;
        sum += term;
    }
    for (int k = 0; k < halvings; ++k) {
        sum *= sum;
    }
    return sum;
}

// The blur G by which the eye is modelled is a sampled Gaussian of deviation
// sigma, normalised, of radius ceil(4 sigma); the energy of an error e seen
// through it is e' (G'G) e, and G'G is the convolution with G's
// autocorrelation, separable like G. Returns that autocorrelation from
// offset 0 outwards, without the taps too small to matter.
std::vector<float> BlurAutocorrelationTaps(float sigma);

}  // namespace pcp
