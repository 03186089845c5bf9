#include "quantize/palette_search.h"

#include <algorithm>

namespace pcp {

void PaletteSearch::Build(const float* x, const float* y, const float* z, std::uint32_t colors) {
    count = std::min(colors, kMaxColors);
    const float* axes[3] = {x, y, z};
    float widest = -1;
    for (int a = 0; a < 3; ++a) {
        if (count == 0) {
            break;
        }
        const auto [low, high] = std::minmax_element(axes[a], axes[a] + count);
        if (*high - *low > widest) {
            widest = *high - *low;
            axis = a;
        }
    }
    std::uint8_t order[kMaxColors];
    for (std::uint32_t k = 0; k < count; ++k) {
        order[k] = static_cast<std::uint8_t>(k);
    }
    const float* sortKey = axes[axis];
    std::stable_sort(order, order + count, [&](std::uint8_t a, std::uint8_t b) { return sortKey[a] < sortKey[b]; });
    const float* first = axes[(axis + 1) % 3];
    const float* second = axes[(axis + 2) % 3];
    for (std::uint32_t k = 0; k < count; ++k) {
        index[k] = order[k];
        key[k] = sortKey[order[k]];
        other1[k] = first[order[k]];
        other2[k] = second[order[k]];
    }
}

template <bool kSecond>
std::uint32_t PaletteSearch::Search(const float* q, float& best, float& second) const {
    best = std::numeric_limits<float>::infinity();
    second = best;
    std::uint32_t found = 0;
    if (count == 0) {
        return 0;
    }
    const float qk = q[axis];
    const float q1 = q[(axis + 1) % 3];
    const float q2 = q[(axis + 2) % 3];
    // up walks towards larger keys from the first key >= qk, down from the
    // one before it.
    auto up = static_cast<std::uint32_t>(std::lower_bound(key, key + count, qk) - key);
    std::int32_t down = static_cast<std::int32_t>(up) - 1;
    const auto visit = [&](std::uint32_t k) {
        const float dk = qk - key[k];
        const float d1 = q1 - other1[k];
        const float d2 = q2 - other2[k];
        const float d = dk * dk + d1 * d1 + d2 * d2;
        // Ties go to the colour a full scan in index order meets first.
        if (d < best || (d == best && index[k] < found)) {
            if (kSecond) {
                second = best;
            }
            best = d;
            found = index[k];
        } else if (kSecond && d < second) {
            second = d;
        }
    };
    for (;;) {
        const float limit = kSecond ? second : best;
        const float gapUp = up < count ? key[up] - qk : std::numeric_limits<float>::infinity();
        const float gapDown = down >= 0 ? qk - key[down] : std::numeric_limits<float>::infinity();
        const float gap = std::min(gapUp, gapDown);
        if (!(gap * gap <= limit)) {
            break;
        }
        if (gapUp <= gapDown) {
            visit(up++);
        } else {
            visit(static_cast<std::uint32_t>(down--));
        }
    }
    return found;
}

std::uint32_t PaletteSearch::Nearest(float qx, float qy, float qz, float& best) const {
    const float q[3] = {qx, qy, qz};
    float second;
    return Search<false>(q, best, second);
}

std::uint32_t PaletteSearch::Nearest(float qx, float qy, float qz, float& best, float& second) const {
    const float q[3] = {qx, qy, qz};
    return Search<true>(q, best, second);
}

}  // namespace pcp
