#pragma once

#include <cstdint>

#include "picture_format.h"

namespace pcp {

// An unordered pair of adjacent single pixels, by palette index (the code
// value a pixel is written under), first < second.
struct PairEntry {
    std::uint32_t first;
    std::uint32_t second;
};

// The tables of one picture's coding: filled by BuildPairDictionary, read by
// the encoder and the file writer. A new object is all zero.
struct PairCodingTables {
    // The most frequent pairs, position 0 the most frequent.
    PairEntry PairDictionary[picture_format::kPairEntries] = {};
};

// Ranks the unordered pairs of adjacent single pixels of the index picture
// and keeps the 64 most frequent in tables.PairDictionary, which is emptied
// first, so entries past the pairs found hold {0, 0}. A picture with an
// element of 64 or more, or more than 2^32 - 1 elements, is refused: the
// tables are left as they were and the call returns false.
[[nodiscard]] bool BuildPairDictionary(PairCodingTables& tables, const std::uint16_t* indices, std::uint32_t width,
                                       std::uint32_t height);

}  // namespace pcp
