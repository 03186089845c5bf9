#pragma once

#include <cstdint>
#include <memory>

#include "color_item.h"
#include "picture_frame.h"

namespace pcp {

// The source pixels that a bilinear resample (TrueColorImage::Resample) of a
// source, or of a window of it, to a given size reads: at most two rows per target row and two columns per
// target column, whatever the source's size. A reader fills the kept pixels
// in whatever order its source allows (rows as they stream past, or
// scattered reads of a file) and then resamples from them alone, with the
// very same bytes as resampling the whole picture.
class ResampleSample {
public:
    // Marks "no such kept row".
    static constexpr std::uint32_t kNotKept = UINT32_MAX;

    // A kept pixel: the channels a resample blends, half a ColorItem, so
    // that the sample of a 100 x 50 target (up to 200 x 100 pixels) stays
    // small enough for memory that the allocator keeps at hand.
    struct Pixel {
        std::uint8_t r;
        std::uint8_t g;
        std::uint8_t b;
        std::uint8_t a;
    };

    // Plans the kept rows and columns and makes room for their pixels, all
    // zero. Sizes must be at least 1; false when memory is short.
    [[nodiscard]] bool Plan(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t targetWidth,
                            std::uint32_t targetHeight);
    // The same for the window of a source, resampled as if it were the whole
    // picture. Kept rows and columns are numbered in the whole source, so a
    // reader hands over rows as before and pixels outside are never read.
    [[nodiscard]] bool Plan(const PixelRect& window, std::uint32_t targetWidth, std::uint32_t targetHeight);

    std::uint32_t RowCount() const { return rowCount; }
    std::uint32_t ColumnCount() const { return columnCount; }
    // Source row (column) of kept slot i; ascending in i.
    std::uint32_t RowAt(std::uint32_t slot) const { return rows[slot]; }
    std::uint32_t ColumnAt(std::uint32_t slot) const { return columns[slot]; }
    // The ColumnCount() kept columns, ascending.
    const std::uint32_t* Columns() const { return columns.get(); }
    // The first kept row at or after source row y, or kNotKept.
    std::uint32_t NextKeptRow(std::uint32_t y) const;
    // The slot of source row y, or kNotKept.
    std::uint32_t SlotOfRow(std::uint32_t y) const;
    // The ColumnCount() kept pixels of a kept row, in column order.
    Pixel* KeptRow(std::uint32_t slot) { return pixels.get() + static_cast<std::size_t>(slot) * columnCount; }

    // Stores the kept pixels of source row y (when it is kept) from a row of
    // 3-byte pixels, given the byte offsets of red, green and blue within a
    // pixel: (0, 1, 2) for RGB, (2, 1, 0) for a BMP's BGR.
    void TakeRow(std::uint32_t y, const std::uint8_t* row, int red, int green, int blue);

    // The resampled picture, targetWidth x targetHeight as planned.
    void ResampleInto(ColorItem* target) const;

private:
    PixelRect window;
    std::uint32_t targetWidth = 0;
    std::uint32_t targetHeight = 0;
    std::unique_ptr<std::uint32_t[]> rows;
    std::unique_ptr<std::uint32_t[]> columns;
    std::uint32_t rowCount = 0;
    std::uint32_t columnCount = 0;
    std::unique_ptr<Pixel[]> pixels;
};

}  // namespace pcp
