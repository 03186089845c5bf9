#pragma once

#include <cstdint>

#include "paircode/picture_format.h"

namespace pcp {

// An unordered pair of adjacent single pixels, by code value, first < second.
struct PairEntry {
    std::uint32_t first;
    std::uint32_t second;
};

// The tables of one picture's coding: filled by BuildPairDictionary, read by
// the encoder and the file writer. A new object is all zero.
struct PairCodingTables {
    // Code value under which a palette index is written, and back.
    std::uint32_t CodeRemap[256] = {};
    std::uint32_t ReverseCodeRemap[256] = {};
    // The most frequent pairs, position 0 the most frequent.
    PairEntry PairDictionary[picture_format::kPairEntries] = {};
};

// Ranks the unordered pairs of adjacent single pixels of the index picture
// and keeps the 64 most frequent in tables.PairDictionary, which is emptied
// first, so entries past the pairs found hold {0, 0}; CodeRemap and
// ReverseCodeRemap become the identity on every value that occurs. A picture
// with an element of 64 or more, or more than 2^32 - 1 elements, is refused:
// the tables are left as they were and the call returns false.
[[nodiscard]] bool BuildPairDictionary(PairCodingTables& tables, const std::uint16_t* indices, std::uint32_t width,
                                       std::uint32_t height);

}  // namespace pcp
