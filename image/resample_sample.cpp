#include "image/resample_sample.h"

#include <algorithm>
#include <new>

#include "image/resample_core.h"

namespace pcp {
namespace {

// The neighbours a resample reads along one axis, ascending without repeats.
// Lower neighbours never move back and each upper one is at most one past its
// lower one, so an index not beyond the last one kept is already kept.
std::uint32_t PlanAxis(std::uint32_t origin, std::uint32_t sourceSize, std::uint32_t targetSize,
                       std::unique_ptr<std::uint32_t[]>& kept) {
    kept.reset(new (std::nothrow) std::uint32_t[std::min<std::uint64_t>(sourceSize, 2ull * targetSize)]);
    if (kept == nullptr) {
        return 0;
    }
    std::uint32_t count = 0;
    const auto add = [&](std::uint32_t index) {
        if (count == 0 || origin + index > kept[count - 1]) {
            kept[count++] = origin + index;
        }
    };
    resample_detail::SamplePositions positions(sourceSize, targetSize);
    for (std::uint32_t i = 0; i < targetSize; ++i, positions.Advance()) {
        add(positions.Lower());
        add(positions.Upper());
    }
    return count;
}

// The resampling asks for the columns it samples in ascending order, so a
// cursor that starts over when asked for an earlier one replaces a search.
class KeptPixels {
public:
    // Positions within the window; the sample numbers rows and columns in
    // the whole source.
    KeptPixels(const ResampleSample& sample, const ResampleSample::Pixel* pixels, std::uint32_t originX,
               std::uint32_t originY)
        : sample(sample), pixels(pixels), originX(originX), originY(originY) {}
    const ResampleSample::Pixel* Row(std::uint32_t iy) const {
        return pixels + static_cast<std::size_t>(sample.SlotOfRow(originY + iy)) * sample.ColumnCount();
    }
    [[gnu::always_inline]] std::uint32_t Column(std::uint32_t windowX) const {
        const std::uint32_t ix = originX + windowX;
        if (sample.ColumnAt(slot) > ix) {
            slot = 0;
        }
        while (sample.ColumnAt(slot) < ix && slot + 1 < sample.ColumnCount()) {
            ++slot;
        }
        return slot;
    }

private:
    const ResampleSample& sample;
    const ResampleSample::Pixel* pixels;
    std::uint32_t originX;
    std::uint32_t originY;
    mutable std::uint32_t slot = 0;
};

}  // namespace

bool ResampleSample::Plan(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t newTargetWidth,
                          std::uint32_t newTargetHeight) {
    return Plan(PixelRect{0, 0, sourceWidth, sourceHeight}, newTargetWidth, newTargetHeight);
}

bool ResampleSample::Plan(const PixelRect& newWindow, std::uint32_t newTargetWidth, std::uint32_t newTargetHeight) {
    window = newWindow;
    targetWidth = newTargetWidth;
    targetHeight = newTargetHeight;
    rowCount = PlanAxis(window.y, window.height, targetHeight, rows);
    columnCount = PlanAxis(window.x, window.width, targetWidth, columns);
    if (rowCount == 0 || columnCount == 0) {
        return false;
    }
    pixels.reset(new (std::nothrow) Pixel[std::size_t{rowCount} * columnCount]());
    return pixels != nullptr;
}

std::uint32_t ResampleSample::SlotOfRow(std::uint32_t y) const {
    const std::uint32_t* found = std::lower_bound(rows.get(), rows.get() + rowCount, y);
    return found != rows.get() + rowCount && *found == y ? static_cast<std::uint32_t>(found - rows.get()) : kNotKept;
}

std::uint32_t ResampleSample::NextKeptRow(std::uint32_t y) const {
    const std::uint32_t* found = std::lower_bound(rows.get(), rows.get() + rowCount, y);
    return found != rows.get() + rowCount ? *found : kNotKept;
}

void ResampleSample::TakeRow(std::uint32_t y, const std::uint8_t* row, int red, int green, int blue) {
    const std::uint32_t slot = SlotOfRow(y);
    if (slot == kNotKept) {
        return;
    }
    Pixel* kept = KeptRow(slot);
    for (std::uint32_t c = 0; c < columnCount; ++c) {
        const std::uint8_t* pixel = row + 3 * static_cast<std::size_t>(columns[c]);
        kept[c] = Pixel{pixel[red], pixel[green], pixel[blue], 0};
    }
}

void ResampleSample::ResampleInto(ColorItem* target) const {
    resample_detail::ResampleFrom(KeptPixels(*this, pixels.get(), window.x, window.y), window.width, window.height,
                                  target, targetWidth, targetHeight);
}

}  // namespace pcp
