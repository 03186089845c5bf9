/*
 * Samples a Gaussian, scales its weights to sum to 1, correlates them with themselves and trims
 * the negligible tail, leaving one side of a symmetric kernel.
 */
#include "quantize/blur_taps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pcp {

std::vector<float> BlurAutocorrelationTaps(float sigma) {
    const int radius = std::max(1, static_cast<int>(std::ceil(4 * sigma)));
    std::vector<double> g(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int x = -radius; x <= radius; ++x) {
        g[static_cast<std::size_t>(x + radius)] = ExpOfNegative(-double(x) * x / (2.0 * sigma * sigma));
        sum += g[static_cast<std::size_t>(x + radius)];
    }
    for (double& v : g) {
        v /= sum;
    }
    std::vector<float> taps(static_cast<std::size_t>(2 * radius + 1));
    // Two copies of 2 * radius + 1 weights stop overlapping beyond an offset of 2 * radius.
    for (int offset = 0; offset <= 2 * radius; ++offset) {
        double acc = 0;
        for (int x = 0; x + offset < 2 * radius + 1; ++x) {
            acc += g[static_cast<std::size_t>(x)] * g[static_cast<std::size_t>(x + offset)];
        }
        taps[static_cast<std::size_t>(offset)] = static_cast<float>(acc);
    }
    // Only the tail goes, so an index stays its offset; at least two taps remain. With sigma 1,
    // offsets 0 to 8 shrink to 0 to 4.
    while (taps.size() > 2 && taps.back() < 2e-3f * taps[0]) {
        taps.pop_back();
    }
    return taps;
}

}  // namespace pcp
