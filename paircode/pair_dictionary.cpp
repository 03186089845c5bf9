#include "paircode/pair_dictionary.h"

#include <cstring>

std::uint32_t CodeRemap[256];
std::uint32_t ReverseCodeRemap[256];
PairEntry PairDictionary[kPairDictionarySize];

namespace {

constexpr std::uint32_t kMaxRun = 258;

bool AllBelowCodeLimit(const std::uint16_t* indices, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (indices[i] >= kMaxCodeValues) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::uint32_t ScanRun(const std::uint16_t* row, std::uint32_t start, std::uint32_t rowEnd,
                      std::uint16_t& value, std::uint32_t& end) {
    if (start >= rowEnd) {
        end = start;
        return 0;
    }
    value = row[start];
    const std::uint32_t limit = rowEnd - start > kMaxRun ? start + kMaxRun : rowEnd;
    std::uint32_t i = start;
    while (i < limit && row[i] == value) {
        ++i;
    }
    end = i;
    return i - start;
}

bool BuildPairDictionary(const std::uint16_t* indices, std::uint32_t width, std::uint32_t height) {
    const std::uint64_t total = static_cast<std::uint64_t>(width) * height;
    if (total > UINT32_MAX || !AllBelowCodeLimit(indices, static_cast<std::uint32_t>(total))) {
        return false;
    }

    // Both maps are the identity on every value that occurs.
    std::int32_t firstSeen[256];
    for (std::int32_t& mark : firstSeen) {
        mark = -1;
    }
    for (std::uint32_t i = 0; i < total; ++i) {
        const std::uint16_t v = indices[i];
        if (firstSeen[v] == -1) {
            firstSeen[v] = v;
            CodeRemap[v] = v;
            ReverseCodeRemap[v] = v;
        }
    }

    // Overlapping pairs of adjacent single pixels, counted by left then
    // right value.
    std::uint32_t counts[kMaxCodeValues * kMaxCodeValues] = {};
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint16_t* row = indices + static_cast<std::size_t>(y) * width;
        std::uint32_t x = 0;
        while (x < width) {
            std::uint16_t a = 0;
            std::uint32_t end = 0;
            const std::uint32_t length = ScanRun(row, x, width, a, end);
            x = end;
            if (length != 1) {
                continue;
            }
            std::uint16_t b = 0;
            std::uint32_t end2 = 0;
            const std::uint32_t length2 = ScanRun(row, x, width, b, end2);
            if (length2 == 1) {
                // The right pixel opens the next scan, so pairs overlap.
                ++counts[firstSeen[a] * kMaxCodeValues + firstSeen[b]];
            } else {
                x = end2;
            }
        }
    }

    // One count per unordered pair, in the row of the smaller value.
    for (std::uint32_t a = 0; a < kMaxCodeValues; ++a) {
        for (std::uint32_t b = a + 1; b < kMaxCodeValues; ++b) {
            counts[a * kMaxCodeValues + b] += counts[b * kMaxCodeValues + a];
            counts[b * kMaxCodeValues + a] = 0;
        }
    }

    // A table left from an earlier picture would keep stale pairs and could
    // hold one pair twice, so each build starts from an empty table.
    std::memset(PairDictionary, 0, sizeof PairDictionary);

    // Keep the 64 largest counts; equal counts keep the visiting order
    // (column outer, row inner), and a tie with the 64th does not get in.
    std::uint32_t ranking[kPairDictionarySize] = {};
    std::uint32_t threshold = 0;
    for (std::uint32_t b = 0; b < kMaxCodeValues; ++b) {
        for (std::uint32_t a = 0; a < kMaxCodeValues; ++a) {
            const std::uint32_t c = counts[a * kMaxCodeValues + b];
            if (c == 0 || c < threshold) {
                continue;
            }
            std::uint32_t p = 0;
            while (p < kPairDictionarySize && ranking[p] >= c) {
                ++p;
            }
            if (p == kPairDictionarySize) {
                continue;
            }
            const std::uint32_t moved = kPairDictionarySize - 1 - p;
            std::memmove(ranking + p + 1, ranking + p, moved * sizeof ranking[0]);
            std::memmove(PairDictionary + p + 1, PairDictionary + p, moved * sizeof PairDictionary[0]);
            ranking[p] = c;
            PairDictionary[p] = PairEntry{a, b};
            if (ranking[kPairDictionarySize - 1] > threshold) {
                threshold = ranking[kPairDictionarySize - 1];
            }
        }
    }
    return true;
}
