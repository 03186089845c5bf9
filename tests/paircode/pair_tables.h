#pragma once

#include <cstring>

#include "paircode/pair_dictionary.h"

// The pair tables are module-wide; every test starts from the all-zero state
// of a fresh program.
inline void ResetPairTables() {
    std::memset(CodeRemap, 0, sizeof CodeRemap);
    std::memset(ReverseCodeRemap, 0, sizeof ReverseCodeRemap);
    std::memset(PairDictionary, 0, sizeof PairDictionary);
}
