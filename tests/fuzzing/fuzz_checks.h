#pragma once

#include <cstdint>
#include <string>

#include "image/true_color_image.h"

namespace fuzz_targets {

using pcp::ColorItem;
using pcp::TrueColorImage;

inline bool SameItem(const ColorItem& x, const ColorItem& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a && x.value == y.value;
}

// Same size, same storage state and the same bytes in every pixel.
inline bool SamePicture(const TrueColorImage& x, const TrueColorImage& y) {
    if (x.Width() != y.Width() || x.Height() != y.Height() || x.PixelCount() != y.PixelCount() ||
        x.HasPixels() != y.HasPixels()) {
        return false;
    }
    if (!x.HasPixels()) {
        return true;
    }
    for (std::uint32_t i = 0; i < x.PixelCount(); ++i) {
        if (!SameItem(*x.Pixel(i), *y.Pixel(i))) {
            return false;
        }
    }
    return true;
}

// The size bookkeeping that every operation must keep: the count is the
// product of the sides, and an array exists only for a non-empty picture.
inline std::string CheckShape(const TrueColorImage& picture, const char* after) {
    if (static_cast<std::uint64_t>(picture.Width()) * picture.Height() != picture.PixelCount()) {
        return std::string("pixel count is not width x height after ") + after;
    }
    if (picture.HasPixels() && picture.PixelCount() == 0) {
        return std::string("an empty picture holds a pixel array after ") + after;
    }
    return std::string();
}

}  // namespace fuzz_targets
