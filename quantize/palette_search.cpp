#include "quantize/palette_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace pcp {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Distances are rounded; a colour is passed over only when it lies beyond
// the bound by more than rounding could account for.
constexpr float kSlack = 1.0f + 1e-5f;

// How many of each colour's neighbours are kept in order of distance; the
// rest follow in no order and are measured all, should a walk get there.
constexpr std::uint32_t kSortedNeighbours = 16;

}  // namespace

void PaletteSearch::Build(const float* px, const float* py, const float* pz, std::uint32_t colors) {
    count = std::min(colors, kMaxColors);
    std::copy(px, px + count, x);
    std::copy(py, py + count, y);
    std::copy(pz, pz + count, z);
    for (std::uint32_t k = 0; k < count; ++k) {
        // Sorted as one integer each: a distance's bit pattern orders as
        // the distance does, and the index below it breaks ties.
        std::uint64_t order[kMaxColors - 1];
        std::uint32_t others = 0;
        for (std::uint32_t j = 0; j < count; ++j) {
            if (j == k) {
                continue;
            }
            const float dx = x[j] - x[k];
            const float dy = y[j] - y[k];
            const float dz = z[j] - z[k];
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            std::uint32_t bits;
            std::memcpy(&bits, &distance, sizeof bits);
            order[others++] = std::uint64_t{bits} << 8 | j;
        }
        // Walks rarely go far: only the nearest few are put in order.
        const std::uint32_t sorted = std::min(others, kSortedNeighbours);
        std::nth_element(order, order + sorted - (sorted > 0 ? 1 : 0), order + others);
        std::sort(order, order + sorted);
        for (std::uint32_t j = 0; j < others; ++j) {
            neighbour[k][j] = static_cast<std::uint8_t>(order[j]);
            const auto bits = static_cast<std::uint32_t>(order[j] >> 8);
            std::memcpy(&neighbourDistance[k][j], &bits, sizeof bits);
        }
    }
}

float PaletteSearch::HalfGap(std::uint32_t k) const {
    return count > 1 ? neighbourDistance[k][0] / 2 : kInfinity;
}

template <bool kSecond>
std::uint32_t PaletteSearch::Search(std::uint32_t guess, float qx, float qy, float qz, float& best,
                                    float& second) const {
    second = kInfinity;
    if (count == 0) {
        best = kInfinity;
        return 0;
    }
    const auto measure = [&](std::uint32_t k) {
        const float dx = qx - x[k];
        const float dy = qy - y[k];
        const float dz = qz - z[k];
        return dx * dx + dy * dy + dz * dz;
    };
    if (guess >= count) {
        guess = 0;
    }
    std::uint32_t found = guess;
    best = measure(guess);
    const float fromGuess = std::sqrt(best);
    // Colours farther than this from the guess cannot beat what the search
    // still needs: the nearest, or with kSecond the second nearest.
    float reach = (fromGuess + (kSecond ? kInfinity : fromGuess)) * kSlack;
    const std::uint32_t others = count - 1;
    const std::uint32_t sorted = std::min(others, kSortedNeighbours);
    for (std::uint32_t j = 0; j < others; ++j) {
        if (neighbourDistance[guess][j] > reach) {
            if (j < sorted) {
                break;  // and so are all the rest
            }
            continue;
        }
        const std::uint32_t k = neighbour[guess][j];
        const float d = measure(k);
        if (d < best || (d == best && k < found)) {
            if (kSecond) {
                second = best;
            }
            best = d;
            found = k;
        } else if (kSecond && d < second) {
            second = d;
        } else {
            continue;
        }
        reach = (fromGuess + std::sqrt(kSecond ? second : best)) * kSlack;
    }
    return found;
}

std::uint32_t PaletteSearch::Nearest(std::uint32_t guess, float qx, float qy, float qz, float& best) const {
    float second;
    return Search<false>(guess, qx, qy, qz, best, second);
}

std::uint32_t PaletteSearch::Nearest(std::uint32_t guess, float qx, float qy, float qz, float& best,
                                     float& second) const {
    return Search<true>(guess, qx, qy, qz, best, second);
}

}  // namespace pcp
