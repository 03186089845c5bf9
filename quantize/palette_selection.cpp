#include <algorithm>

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
    for (std::uint32_t i = 0; i < usedCount; ++i) {
        total += buckets[usedKeys[i]]->pixelCount;
    }

    // Subspaces by pixel count, largest first; of equal counts the lower key
    // first, and a count that only ties the last place does not get in: a
    // stable sort of the subspaces in key order, cut after the first 256.
    // Each subspace as one number that orders so, the complement of its
    // count above its key: only the first 256 need sorting.
    std::uint64_t order[kSubspaces];
    for (std::uint32_t i = 0; i < usedCount; ++i) {
        const std::uint32_t key = usedKeys[i];
        order[i] = std::uint64_t{~buckets[key]->pixelCount} << 12 | key;
    }
    const std::uint32_t ranked = std::min(usedCount, kRankingSize);
    std::nth_element(order, order + ranked, order + usedCount);
    std::sort(order, order + ranked);
    const SubspaceBucket* ranking[kRankingSize];
    for (std::uint32_t rank = 0; rank < ranked; ++rank) {
        ranking[rank] = buckets[order[rank] & (kSubspaces - 1)];
    }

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
