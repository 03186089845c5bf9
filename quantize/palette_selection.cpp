#include <algorithm>
#include <cstring>

#include "quantize/color_histogram.h"

namespace pcp {

namespace {

constexpr std::uint32_t kRankingSize = 256;
constexpr std::uint32_t kTargetColors = 64;
// A subspace stops giving colours once they cover this percentage of it.
constexpr std::uint32_t kCoveragePercent = 85;

}  // namespace

std::uint32_t ColorHistogram::SelectPalette(ColorItem* palette) const {
    std::uint32_t total = 0;
    for (const SubspaceBucket* bucket : buckets) {
        if (bucket != nullptr) {
            total += bucket->pixelCount;
        }
    }

    // Subspaces by pixel count, largest first; of equal counts the lower key
    // first, and a count that only ties the last place does not get in: a
    // stable sort of the subspaces in key order, cut after the first 256.
    const SubspaceBucket* ranking[kSubspaces];
    std::uint32_t used = 0;
    for (const SubspaceBucket* bucket : buckets) {
        if (bucket != nullptr) {
            ranking[used++] = bucket;
        }
    }
    std::stable_sort(ranking, ranking + used, [](const SubspaceBucket* a, const SubspaceBucket* b) {
        return a->pixelCount > b->pixelCount;
    });
    const std::uint32_t ranked = std::min(used, kRankingSize);

    for (std::uint32_t i = 0; i < kPaletteSize; ++i) {
        palette[i].value = 0;
    }
    for (std::uint32_t i = 0; i < fixedCount; ++i) {
        ColorItem& slot = palette[fixedColors[i].value];
        slot = fixedColors[i];
        slot.value = 1;
    }

    std::uint32_t taken = fixedCount;
    std::uint32_t cursor = 0;
    for (std::uint32_t rank = 0; rank < ranked && taken <= kTargetColors; ++rank) {
        const SubspaceBucket& bucket = *ranking[rank];
        // Unsigned 32-bit on purpose: the product keeps its low 32 bits.
        // The total only wraps to 0 after 2^32 counted pixels; no division then.
        std::uint32_t quota = total == 0 ? 0 : bucket.pixelCount * (kTargetColors - fixedCount) / total;
        if (quota == 0) {
            quota = 1;
        }
        if (quota > bucket.length) {
            quota = bucket.length;
        }
        const std::uint32_t cut = bucket.pixelCount * kCoveragePercent / 100;
        std::uint32_t covered = 0;
        for (std::uint32_t entry = 0; taken < kTargetColors && entry < quota && covered < cut; ++entry) {
            while (palette[cursor].value != 0) {
                ++cursor;
            }
            const ColorItem& color = bucket.entries[entry];
            palette[cursor] = ColorItem{color.r, color.g, color.b, color.a, 1};
            covered += color.value;
            ++cursor;
            ++taken;
        }
    }
    return taken;
}

}  // namespace pcp
