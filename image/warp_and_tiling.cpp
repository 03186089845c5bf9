#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "image/true_color_image.h"

namespace {

constexpr ColorItem kWhiteFill{255, 255, 255, 0, 0};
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
    if (percent == 0 || pixels == nullptr) {
        return;
    }
    if (percent > kMaxPercent) {
        percent = kMaxPercent;
    }
    TrueColorImage scratch;
    if (!scratch.Create(width, height, kWhiteFill)) {
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(ColorItem);
    auto copyRow = [&](std::uint32_t to, std::uint32_t from) {
        std::memcpy(scratch.pixels + static_cast<std::size_t>(to) * width,
                    pixels + static_cast<std::size_t>(from) * width, rowBytes);
    };

    const std::uint32_t half = height / 2;
    const double a = std::acos((100.0 - percent) / 100.0);
    const double h = static_cast<double>(half);
    double s = std::sin(a) * h;
    const double d = s / h;
    for (std::uint32_t i = 0; i < half; ++i) {
        // This order of operations decides the truncated row; a tiny negative
        // value at i = 0 truncates to 0.
        std::int32_t src = static_cast<std::int32_t>(((a - std::asin(s / h)) / a) * h);
        // The profile stays within the top half; the bounds only guard the
        // copies against a rounding surprise.
        if (src < 0) {
            src = 0;
        } else if (static_cast<std::uint32_t>(src) >= half) {
            src = static_cast<std::int32_t>(half - 1);
        }
        const std::uint32_t from = static_cast<std::uint32_t>(src);
        copyRow(i, from);
        copyRow(height - 1 - i, height - 1 - from);
        s -= d;
    }
    // An odd height leaves a middle row that no mirrored pair covers; it
    // keeps its own source row rather than a white line.
    if (height % 2 != 0) {
        copyRow(half, half);
    }
    std::swap(pixels, scratch.pixels);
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
