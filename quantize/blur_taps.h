#pragma once

#include <vector>

namespace pcp {

// The blur G by which the eye is modelled is a sampled Gaussian of deviation
// sigma, normalised, of radius ceil(4 sigma); the energy of an error e seen
// through it is e' (G'G) e, and G'G is the convolution with G's
// autocorrelation, separable like G. Returns that autocorrelation from
// offset 0 outwards, without the taps too small to matter.
std::vector<float> BlurAutocorrelationTaps(float sigma);

}  // namespace pcp
