#pragma once

#include <cstdint>

// An unordered pair of adjacent single pixels, by code value, first < second.
struct PairEntry {
    std::uint32_t first;
    std::uint32_t second;
};

inline constexpr std::uint32_t kPairDictionarySize = 64;
// Element values of an index picture must stay below this: the pair-count
// matrix has 64 rows and the code values have 6 bits.
inline constexpr std::uint32_t kMaxCodeValues = 64;

// Filled by BuildPairDictionary, read by the encoder and the file writer.
// Static storage, all zero at program start.
extern std::uint32_t CodeRemap[256];
extern std::uint32_t ReverseCodeRemap[256];
extern PairEntry PairDictionary[kPairDictionarySize];

// Measures the run of equal elements that starts at `start` in one row whose
// end is `rowEnd`; runs are capped at 258 elements. Returns the length (0 at
// the row end) and sets the run's value and end.
std::uint32_t ScanRun(const std::uint16_t* row, std::uint32_t start, std::uint32_t rowEnd,
                      std::uint16_t& value, std::uint32_t& end);

// Ranks the unordered pairs of adjacent single pixels and keeps the 64 most
// frequent in PairDictionary, which is emptied first, so entries past the
// pairs found hold {0, 0}. A picture with an element of 64 or more is
// refused: the tables are left as they were and the call returns false.
bool BuildPairDictionary(const std::uint16_t* indices, std::uint32_t width, std::uint32_t height);
