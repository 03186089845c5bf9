/*
 * Measures capped runs along a row and, after a single pixel, looks one run ahead for a possible
 * pair.
 */
#include "paircode/run_scanner.h"

#include "paircode/picture_format.h"

namespace pcp {

std::uint32_t ScanRun(const std::uint16_t* row, std::uint32_t start, std::uint32_t rowEnd, std::uint16_t& value,
                      std::uint32_t& end) {
    if (start >= rowEnd) {
        end = start;
        return 0;
    }
    value = row[start];
    constexpr std::uint32_t kMaxRun = picture_format::kLongRunMaximum;
    // Comparing the distance keeps start + 258 from overflowing; 300 equal elements give 258, then
    // 42 on the next scan.
    const std::uint32_t limit = rowEnd - start > kMaxRun ? start + kMaxRun : rowEnd;
    std::uint32_t i = start;
    while (i < limit && row[i] == value) {
        ++i;
    }
    end = i;
    return i - start;
}

RunStep ScanRunStep(const std::uint16_t* row, std::uint32_t start, std::uint32_t rowEnd) {
    RunStep step;
    step.length = ScanRun(row, start, rowEnd, step.value, step.end);
    step.nextEnd = step.end;
    // After any other length, nextLength stays 0 and nextEnd equals end.
    if (step.length == 1) {
        step.nextLength = ScanRun(row, step.end, rowEnd, step.nextValue, step.nextEnd);
    }
    return step;
}

}  // namespace pcp
