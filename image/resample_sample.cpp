#include "image/resample_sample.h"

#include <algorithm>
#include <new>

#include "image/resample_core.h"

namespace pcp {
namespace {

// The neighbours a resample reads along one axis, ascending without repeats.
// Lower neighbours never move back and each upper one is at most one past its
// lower one, so an index not beyond the last one kept is already kept.
std::uint32_t PlanAxis(std::uint32_t sourceSize, std::uint32_t targetSize, std::unique_ptr<std::uint32_t[]>& kept) {
    kept.reset(new (std::nothrow) std::uint32_t[std::min<std::uint64_t>(sourceSize, 2ull * targetSize)]);
    if (kept == nullptr) {
        return 0;
    }
    std::uint32_t count = 0;
    const auto add = [&](std::uint32_t index) {
        if (count == 0 || index > kept[count - 1]) {
            kept[count++] = index;
        }
    };
    resample_detail::SamplePositions positions(sourceSize, targetSize);
    for (std::uint32_t i = 0; i < targetSize; ++i, positions.Advance()) {
        add(positions.Lower());
        add(positions.Upper());
    }
    return count;
}

// The resampling asks for columns in ascending order along each target row,
// so a cursor that starts over with each row replaces a search per pixel.
class KeptPixels {
public:
    KeptPixels(const ResampleSample& sample, const ResampleSample::Pixel* pixels) : sample(sample), pixels(pixels) {}
    const ResampleSample::Pixel* Row(std::uint32_t iy) const {
        return pixels + static_cast<std::size_t>(sample.SlotOfRow(iy)) * sample.ColumnCount();
    }
    [[gnu::always_inline]] std::uint32_t Column(std::uint32_t ix) const {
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
    mutable std::uint32_t slot = 0;
};

}  // namespace

bool ResampleSample::Plan(std::uint32_t newSourceWidth, std::uint32_t newSourceHeight, std::uint32_t newTargetWidth,
                          std::uint32_t newTargetHeight) {
    sourceWidth = newSourceWidth;
    sourceHeight = newSourceHeight;
    targetWidth = newTargetWidth;
    targetHeight = newTargetHeight;
    rowCount = PlanAxis(sourceHeight, targetHeight, rows);
    columnCount = PlanAxis(sourceWidth, targetWidth, columns);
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
    resample_detail::ResampleFrom(KeptPixels(*this, pixels.get()), sourceWidth, sourceHeight, target, targetWidth,
                                  targetHeight);
}

}  // namespace pcp
