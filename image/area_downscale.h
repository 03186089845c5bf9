#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pcp {

// One target pixel of an area average: the mean of the source over the
// pixel's footprint, channel by channel on the 0-255 scale, and whether every
// source pixel that touches the footprint is exactly (255, 255, 255).
struct AreaAverage {
    float r = 0;
    float g = 0;
    float b = 0;
    bool allWhite = false;
};

// Averages an RGB picture over each target pixel's footprint: target pixel
// (i, j) of a W x H source scaled to w x h covers the source rectangle
// [i * W / w, (i + 1) * W / w) x [j * H / h, (j + 1) * H / h), and every
// source pixel counts by the area it shares with it, fractions included.
// Any two sizes work, the target larger than the source too.
//
// The sums are exact integers (positions are counted in units of 1 / w of a
// source pixel across and 1 / h down), so the average is exact up to the
// final division and allWhite is exact too. The source arrives as a stream
// of rows, top first; memory grows with the source's width, never with its
// height: one band of rows is summed per source column, then folded into
// the target row when the band is complete.
class AreaDownscaler {
public:
    AreaDownscaler(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t targetWidth,
                   std::uint32_t targetHeight);

    // The next `rows` source rows: 3 bytes a pixel (R, G, B), rows `stride`
    // bytes apart. Rows past the source's height are ignored.
    void AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows);

    // The target pixels, row-major, top row first; rows the source has not
    // reached yet are all zero.
    const std::vector<AreaAverage>& Result() const { return result; }
    bool Complete() const { return rowsSeen == sourceHeight; }

private:
    void AddRow(const std::uint8_t* row);
    void AddWeightedRow(const std::uint8_t* row, std::uint64_t weight);
    void SpillInteriorSums();
    void FinishTargetRow();

    std::uint32_t sourceWidth;
    std::uint32_t sourceHeight;
    std::uint32_t targetWidth;
    std::uint32_t targetHeight;

    // Horizontal footprints: target column i takes the source columns
    // columnStart[i] to columnStart[i + 1] - 1 with the weights in
    // columnWeight (units of 1 / targetWidth of a source pixel), flattened.
    std::vector<std::uint32_t> columnStart;
    std::vector<std::uint32_t> footprintColumn;
    std::vector<std::uint32_t> footprintWeight;

    // The band of the target row in progress, per source column and channel:
    // rows lying wholly inside the band are plain sums (their weight is
    // targetHeight each), kept narrow so that the loop over a row stays
    // cheap and spilled into the wide sums before they could overflow; rows
    // split between two bands go straight into the wide sums, weighted.
    std::vector<std::uint16_t> interiorSums;
    std::vector<std::uint64_t> wideSums;
    std::uint32_t interiorRows = 0;

    std::uint32_t rowsSeen = 0;
    std::uint32_t targetRow = 0;
    std::uint64_t position = 0;      // of the next source row, in units of 1 / targetHeight
    std::vector<AreaAverage> result;
};

}  // namespace pcp
