#pragma once

#include <cstddef>
#include <cstdint>

#include "color_item.h"

namespace pcp {

// The bilinear resampling loop, shared by the in-place resample of a whole
// picture and by the kept sample (ResampleSample), which holds only the
// source rows and columns that the loop will touch. `Source` supplies
//   const Pixel* Row(std::uint32_t iy)       the pixels of source row iy
//   std::uint32_t Column(std::uint32_t ix)   where column ix lies in a row
// where a Pixel has the channels r, g, b and a (a ColorItem, or the kept
// sample's smaller record), so both callers run the very same arithmetic
// and get the same bytes.
namespace resample_detail {

// Bilinear blend of one channel, every product rounded before it is added.
inline std::uint8_t Blend(double fx, double fy, std::uint8_t p00, std::uint8_t p10, std::uint8_t p01,
                          std::uint8_t p11) {
    const double top = (1 - fx) * p00 + fx * p10;
    const double bottom = (1 - fx) * p01 + fx * p11;
    const double result = (1 - fy) * top + fy * bottom;
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(result));
}

// Source neighbour numbers of one target row or column. Positions are
// running sums of the step, not products: the drift of the sum is part of
// the result. A sum that drifts past the last source row or column (only
// possible for enormous targets) stays on it rather than reading beyond.
class SamplePositions {
public:
    SamplePositions(std::uint32_t sourceSize, std::uint32_t targetSize)
        : last(sourceSize - 1),
          step(static_cast<double>(sourceSize) / static_cast<double>(targetSize)) {}

    std::uint32_t Lower() const {
        // Compared before the conversion, which is undefined beyond 2^32.
        return position < last ? static_cast<std::uint32_t>(position) : last;
    }
    // The missing neighbour at the far edge is the pixel itself.
    std::uint32_t Upper() const {
        const std::uint32_t i = Lower();
        return i < last ? i + 1 : i;
    }
    double Fraction() const { return position - Lower(); }
    void Advance() { position = position + step; }

private:
    std::uint32_t last;
    double step;
    double position = 0.0;
};

// Key colour by r, g and b, for any pixel record.
template <typename Pixel>
[[gnu::always_inline]] inline bool HasKeyColor(const Pixel& pixel) {
    return pixel.r == KeyColor.r && pixel.g == KeyColor.g && pixel.b == KeyColor.b;
}

// Where a target column samples its source row: the same for every row, so
// worked out once for a run of columns rather than again in each row.
struct ColumnSample {
    std::uint32_t left;
    std::uint32_t right;
    double fx;
};

template <typename Source>
void ResampleFrom(const Source& source, std::uint32_t sourceWidth, std::uint32_t sourceHeight, ColorItem* target,
                  std::uint32_t newWidth, std::uint32_t newHeight) {
    // Runs of columns, so that a target of any width needs no memory of its
    // own; the column positions carry on from one run to the next.
    constexpr std::uint32_t kRun = 256;
    ColumnSample plan[kRun];
    SamplePositions columns(sourceWidth, newWidth);
    for (std::uint32_t firstColumn = 0; firstColumn < newWidth; firstColumn += kRun) {
        const std::uint32_t run = newWidth - firstColumn < kRun ? newWidth - firstColumn : kRun;
        for (std::uint32_t i = 0; i < run; ++i, columns.Advance()) {
            plan[i] = ColumnSample{source.Column(columns.Lower()), source.Column(columns.Upper()), columns.Fraction()};
        }
        SamplePositions rows(sourceHeight, newHeight);
        for (std::uint32_t y = 0; y < newHeight; ++y, rows.Advance()) {
            const auto* upperRow = source.Row(rows.Lower());
            const auto* lowerRow = source.Row(rows.Upper());
            const double fy = rows.Fraction();
            ColorItem* out = target + static_cast<std::size_t>(y) * newWidth + firstColumn;
            for (std::uint32_t i = 0; i < run; ++i) {
                const ColumnSample& column = plan[i];
                const auto& p00 = upperRow[column.left];
                const auto& p10 = upperRow[column.right];
                const auto& p01 = lowerRow[column.left];
                const auto& p11 = lowerRow[column.right];
                const double fx = column.fx;

                ColorItem& pixel = out[i];
                pixel.r = Blend(fx, fy, p00.r, p10.r, p01.r, p11.r);
                pixel.g = Blend(fx, fy, p00.g, p10.g, p01.g, p11.g);
                pixel.b = Blend(fx, fy, p00.b, p10.b, p01.b, p11.b);
                // Key colour survives exactly where the top-left neighbour has it.
                if (HasKeyColor(p00)) {
                    pixel.r = KeyColor.r;
                    pixel.g = KeyColor.g;
                    pixel.b = KeyColor.b;
                } else {
                    ReplaceKeyColor(pixel);
                }
                pixel.a = Blend(fx, fy, p00.a, p10.a, p01.a, p11.a);
                pixel.value = 0;
            }
        }
    }
}

}  // namespace resample_detail

}  // namespace pcp
