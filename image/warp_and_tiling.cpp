#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/true_color_image.h"

namespace pcp {

namespace {

constexpr std::uint32_t kMaxPercent = 100;

// Remainder of a truncating division, moved into 0 .. size - 1.
std::uint32_t WrapRow(std::int32_t row, std::uint32_t size) {
    std::int64_t r = static_cast<std::int64_t>(row) % static_cast<std::int64_t>(size);
    if (r < 0) {
        r += size;
    }
    return static_cast<std::uint32_t>(r);
}

}  // namespace

void TrueColorImage::Warp(std::uint32_t percent) {
    const std::uint32_t half = height / 2;
    if (percent == 0 || pixels == nullptr || half == 0) {
        return;
    }
    if (percent > kMaxPercent) {
        percent = kMaxPercent;
    }
    auto* sourceRow = static_cast<std::uint32_t*>(std::malloc(static_cast<std::size_t>(half) * sizeof(std::uint32_t)));
    if (sourceRow == nullptr) {
        return;
    }
    const double a = std::acos((100.0 - percent) / 100.0);
    const double h = static_cast<double>(half);
    double s = std::sin(a) * h;
    const double d = s / h;
    for (std::uint32_t i = 0; i < half; ++i) {
        // This order of operations decides the truncated row; a tiny negative
        // value at i = 0 truncates to 0.
        const auto src = static_cast<std::int32_t>(((a - std::asin(s / h)) / a) * h);
        // The profile stays within the top half; the bounds only guard the
        // copies against a rounding surprise.
        sourceRow[i] = src < 0 ? 0 : static_cast<std::uint32_t>(src) >= half ? half - 1 : static_cast<std::uint32_t>(src);
        s -= d;
    }

    // Rows move in place. The source row never decreases with i, so rows that
    // read from below (sourceRow[i] > i) are done top down and rows that read
    // from above bottom up: each row is read before it is overwritten, or
    // holds its own content. Since sin is concave on [0, pi/2] the profile
    // never lies below the identity, so the second pass only guards against
    // rounding. The bottom half mirrors the top half and shares no row with
    // it; an odd height's middle row, which no pair covers, keeps its own row.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(ColorItem);
    auto moveRow = [&](std::uint32_t i) {
        const std::uint32_t from = sourceRow[i];
        if (from == i) {
            return;
        }
        std::memcpy(pixels + static_cast<std::size_t>(i) * width, pixels + static_cast<std::size_t>(from) * width,
                    rowBytes);
        std::memcpy(pixels + static_cast<std::size_t>(height - 1 - i) * width,
                    pixels + static_cast<std::size_t>(height - 1 - from) * width, rowBytes);
    };
    for (std::uint32_t i = 0; i < half; ++i) {
        if (sourceRow[i] > i) {
            moveRow(i);
        }
    }
    for (std::uint32_t i = half; i-- > 0;) {
        if (sourceRow[i] < i) {
            moveRow(i);
        }
    }
    std::free(sourceRow);
}

void TrueColorImage::CopyRowsFrom(const TrueColorImage& src, std::int32_t dstRow, std::int32_t srcRow,
                                  std::uint32_t rows) {
    if (rows == 0 || height == 0 || src.height == 0 || pixels == nullptr || src.pixels == nullptr) {
        return;
    }
    // A wider source is clipped to this image's width.
    const std::uint32_t copyWidth = src.width < width ? src.width : width;
    std::uint32_t d = WrapRow(dstRow, height);
    std::uint32_t s = WrapRow(srcRow, src.height);
    for (std::uint32_t n = 0; n < rows; ++n) {
        // memmove: the source may be this image, even the same row.
        std::memmove(pixels + static_cast<std::size_t>(d) * width,
                     src.pixels + static_cast<std::size_t>(s) * src.width,
                     static_cast<std::size_t>(copyWidth) * sizeof(ColorItem));
        if (++d == height) {
            d = 0;
        }
        if (++s == src.height) {
            s = 0;
        }
    }
}

}  // namespace pcp
