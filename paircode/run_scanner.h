#pragma once

#include <cstdint>

namespace pcp {

// Measures the run of equal elements that starts at `start` in one row whose
// end is `rowEnd` (start <= rowEnd); runs are capped at 258 elements, the
// longest that one code can carry. Returns the length (0 at the row end,
// where nothing is read) and sets the run's value and its end.
std::uint32_t ScanRun(const std::uint16_t* row, std::uint32_t start, std::uint32_t rowEnd, std::uint16_t& value,
                      std::uint32_t& end);

// One step of a row walk: the run at a position and, when that run is a
// single pixel, the run right after it, which may make a pair with it. The
// pair dictionary and the encoder walk their rows with it alike.
struct RunStep {
    std::uint32_t length = 0;
    std::uint16_t value = 0;
    std::uint32_t end = 0;
    // Scanned only after a single pixel; 0 there at the row end.
    std::uint32_t nextLength = 0;
    std::uint16_t nextValue = 0;
    std::uint32_t nextEnd = 0;

    bool IsCandidatePair() const { return length == 1 && nextLength == 1; }
};

RunStep ScanRunStep(const std::uint16_t* row, std::uint32_t start, std::uint32_t rowEnd);

}  // namespace pcp
