/*
 * Averages an RGB picture over target-pixel footprints in whole-number units that make a source
 * pixel targetWidth wide and targetHeight high. The constructor works out the horizontal overlaps
 * once. AddRows then cuts each incoming row at the target row boundaries and adds the pieces up
 * per source column. Whenever a boundary is reached, FinishTargetRow folds those sums sideways
 * into one row of the result. Rows must come top first, because position, targetRow and the sums
 * carry over between calls.
 */
#include "image/area_downscale.h"

#include <algorithm>

namespace pcp {

namespace {

// A narrow sum of whole rows holds this many rows of 255 before it must be
// spilled.
constexpr std::uint32_t kInteriorRowsBeforeSpill = 0xFFFF / 0xFF;

}  // namespace

AreaDownscaler::AreaDownscaler(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t targetWidth,
                               std::uint32_t targetHeight)
    : sourceWidth(sourceWidth), sourceHeight(sourceHeight), targetWidth(targetWidth), targetHeight(targetHeight),
      interiorSums(std::size_t{sourceWidth} * 3), wideSums(std::size_t{sourceWidth} * 3),
      result(std::size_t{targetWidth} * targetHeight) {
    // Source column x spans [x * targetWidth, (x + 1) * targetWidth) and
    // target column i spans [i * sourceWidth, (i + 1) * sourceWidth).
    columnStart.reserve(std::size_t{targetWidth} + 1);
    columnStart.push_back(0);
    const std::uint64_t sourceUnit = targetWidth;
    for (std::uint64_t i = 0; i < targetWidth; ++i) {
        const std::uint64_t begin = i * sourceWidth;
        const std::uint64_t end = begin + sourceWidth;
        // Starts at the source column holding begin and stops before end, so no overlap is zero.
        // With widths 5 to 2, target column 0 spans [0, 5) and takes source columns 0, 1, 2 with
        // weights 2, 2, 1; column 1 takes 2, 3, 4 with weights 1, 2, 2.
        for (std::uint64_t x = begin / sourceUnit; x * sourceUnit < end; ++x) {
            const std::uint64_t overlap = std::min(end, (x + 1) * sourceUnit) - std::max(begin, x * sourceUnit);
            footprintColumn.push_back(static_cast<std::uint32_t>(x));
            footprintWeight.push_back(static_cast<std::uint32_t>(overlap));
        }
        columnStart.push_back(static_cast<std::uint32_t>(footprintColumn.size()));
    }
}

void AreaDownscaler::AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) {
    const std::uint64_t rowUnits = targetHeight;
    for (std::uint32_t r = 0; r < rows && rowsSeen < sourceHeight; ++r, rgb += stride) {
        // This row spans [position, position + rowUnits); target row j spans
        // [j * sourceHeight, (j + 1) * sourceHeight). A row may feed several
        // target rows when the source is the shorter.
        std::uint64_t start = position;
        const std::uint64_t end = position + rowUnits;
        // Cuts the row at each band end it crosses. With heights 5 to 2, row 2 spans [4, 6): one
        // unit completes target row 0, the other opens target row 1.
        while (start < end) {
            const std::uint64_t bandEnd = (std::uint64_t{targetRow} + 1) * sourceHeight;
            const std::uint64_t take = std::min(end, bandEnd) - start;
            // A row wholly inside the band has the same weight as its fellows, so the
            // multiplication can wait for the spill.
            if (take == rowUnits) {
                AddRow(rgb);
            } else {
                AddWeightedRow(rgb, take);
            }
            start += take;
            // The last source row ends exactly on the last band end, so the final target row needs
            // no separate flush.
            if (start == bandEnd) {
                FinishTargetRow();
            }
        }
        position = end;
        ++rowsSeen;
    }
}

void AreaDownscaler::AddRow(const std::uint8_t* row) {
    // 257 rows of 255 make 65535, the most 16 bits hold; one more could wrap.
    if (interiorRows == kInteriorRowsBeforeSpill) {
        SpillInteriorSums();
    }
    std::uint16_t* __restrict sums = interiorSums.data();
    const std::uint8_t* __restrict bytes = row;
    const std::size_t count = interiorSums.size();
    for (std::size_t k = 0; k < count; ++k) {
        sums[k] = static_cast<std::uint16_t>(sums[k] + bytes[k]);
    }
    ++interiorRows;
}

void AreaDownscaler::AddWeightedRow(const std::uint8_t* row, std::uint64_t weight) {
    std::uint64_t* __restrict sums = wideSums.data();
    const std::size_t count = wideSums.size();
    for (std::size_t k = 0; k < count; ++k) {
        sums[k] += weight * row[k];
    }
}

void AreaDownscaler::SpillInteriorSums() {
    const std::uint64_t rowUnits = targetHeight;
    for (std::size_t k = 0; k < wideSums.size(); ++k) {
        wideSums[k] += rowUnits * interiorSums[k];
    }
    std::fill(interiorSums.begin(), interiorSums.end(), std::uint16_t{0});
    interiorRows = 0;
}

void AreaDownscaler::FinishTargetRow() {
    // The fold below reads only wideSums, so pending interior rows must be moved there first.
    SpillInteriorSums();
    // A target pixel's footprint is sourceWidth units across and
    // sourceHeight units down: its weights add up to that area.
    const std::uint64_t area = std::uint64_t{sourceWidth} * sourceHeight;
    const double scale = 1.0 / static_cast<double>(area);
    // Compared as integers before any rounding: the sum reaches 255 * area only if every
    // contributing sample is 255.
    const std::uint64_t white = 255 * area;
    AreaAverage* out = result.data() + std::size_t{targetRow} * targetWidth;
    for (std::uint32_t i = 0; i < targetWidth; ++i) {
        std::uint64_t sum[3] = {0, 0, 0};
        for (std::uint32_t k = columnStart[i]; k < columnStart[i + 1]; ++k) {
            const std::uint64_t* column = wideSums.data() + std::size_t{footprintColumn[k]} * 3;
            const std::uint64_t weight = footprintWeight[k];
            sum[0] += weight * column[0];
            sum[1] += weight * column[1];
            sum[2] += weight * column[2];
        }
        out[i].r = static_cast<float>(static_cast<double>(sum[0]) * scale);
        out[i].g = static_cast<float>(static_cast<double>(sum[1]) * scale);
        out[i].b = static_cast<float>(static_cast<double>(sum[2]) * scale);
        out[i].allWhite = sum[0] == white && sum[1] == white && sum[2] == white;
    }
    // The next band starts from zero; the spill has already cleared the narrow sums.
    std::fill(wideSums.begin(), wideSums.end(), std::uint64_t{0});
    ++targetRow;
}

}  // namespace pcp
