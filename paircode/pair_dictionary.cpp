#include "paircode/pair_dictionary.h"

#include <cstring>

#include "paircode/run_scanner.h"

namespace pcp {
namespace {

using picture_format::kCodeValues;
using picture_format::kPairEntries;

bool AllBelowCodeLimit(const std::uint16_t* indices, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (indices[i] >= kCodeValues) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool BuildPairDictionary(PairCodingTables& tables, const std::uint16_t* indices, std::uint32_t width,
                         std::uint32_t height) {
    const std::uint64_t total = static_cast<std::uint64_t>(width) * height;
    if (total > UINT32_MAX || !AllBelowCodeLimit(indices, static_cast<std::uint32_t>(total))) {
        return false;
    }

    // Overlapping pairs of adjacent single pixels, counted by left then
    // right value.
    std::uint32_t counts[kCodeValues * kCodeValues] = {};
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint16_t* row = indices + static_cast<std::size_t>(y) * width;
        std::uint32_t x = 0;
        while (x < width) {
            const RunStep step = ScanRunStep(row, x, width);
            if (step.IsCandidatePair()) {
                // The right pixel opens the next scan, so pairs overlap.
                ++counts[step.value * kCodeValues + step.nextValue];
                x = step.end;
            } else {
                // A longer run after a single pixel is passed over whole.
                x = step.nextEnd;
            }
        }
    }

    // One count per unordered pair, in the row of the smaller value.
    for (std::uint32_t a = 0; a < kCodeValues; ++a) {
        for (std::uint32_t b = a + 1; b < kCodeValues; ++b) {
            counts[a * kCodeValues + b] += counts[b * kCodeValues + a];
            counts[b * kCodeValues + a] = 0;
        }
    }

    // A table left from an earlier picture would keep stale pairs and could
    // hold one pair twice, so each build starts from an empty table.
    std::memset(tables.PairDictionary, 0, sizeof tables.PairDictionary);

    // Keep the 64 largest counts; equal counts keep the visiting order
    // (column outer, row inner), and a tie with the 64th does not get in.
    std::uint32_t ranking[kPairEntries] = {};
    std::uint32_t threshold = 0;
    for (std::uint32_t b = 0; b < kCodeValues; ++b) {
        for (std::uint32_t a = 0; a < kCodeValues; ++a) {
            const std::uint32_t c = counts[a * kCodeValues + b];
            if (c == 0 || c < threshold) {
                continue;
            }
            std::uint32_t p = 0;
            while (p < kPairEntries && ranking[p] >= c) {
                ++p;
            }
            if (p == kPairEntries) {
                continue;
            }
            const std::uint32_t moved = kPairEntries - 1 - p;
            std::memmove(ranking + p + 1, ranking + p, moved * sizeof ranking[0]);
            std::memmove(tables.PairDictionary + p + 1, tables.PairDictionary + p, moved * sizeof tables.PairDictionary[0]);
            ranking[p] = c;
            tables.PairDictionary[p] = PairEntry{a, b};
            if (ranking[kPairEntries - 1] > threshold) {
                threshold = ranking[kPairEntries - 1];
            }
        }
    }
    return true;
}

}  // namespace pcp
