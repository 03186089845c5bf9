#include <cstdint>

#include "image/true_color_image.h"

namespace {

// Bilinear blend of one channel, every product rounded before it is added.
std::uint8_t Blend(double fx, double fy, std::uint8_t p00, std::uint8_t p10, std::uint8_t p01, std::uint8_t p11) {
    const double top = (1 - fx) * p00 + fx * p10;
    const double bottom = (1 - fx) * p01 + fx * p11;
    const double result = (1 - fy) * top + fy * bottom;
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(result));
}

}  // namespace

void TrueColorImage::Resample(std::uint32_t newWidth, std::uint32_t newHeight) {
    TrueColorImage scratch;
    if (!scratch.Create(newWidth, newHeight, ColorItem{0, 0, 0, 0, 0})) {
        return;
    }
    if (pixels == nullptr || scratch.pixels == nullptr) {
        // Without source pixels the result keeps the all-zero fill.
        *this = scratch;
        return;
    }

    const std::uint32_t sourceWidth = width;
    const std::uint32_t sourceHeight = height;
    const double stepX = static_cast<double>(sourceWidth) / static_cast<double>(newWidth);
    const double stepY = static_cast<double>(sourceHeight) / static_cast<double>(newHeight);

    // Positions are running sums of the step, not products: the drift of the
    // sum is part of the result.
    double sy = 0.0;
    for (std::uint32_t y = 0; y < newHeight; ++y) {
        double sx = 0.0;
        // A sum that drifts past the last row or column (only possible for
        // enormous targets) stays on it rather than reading beyond.
        std::uint32_t iy = static_cast<std::uint32_t>(sy);
        if (iy > sourceHeight - 1) {
            iy = sourceHeight - 1;
        }
        const double fy = sy - iy;
        const ColorItem* row = pixels + static_cast<std::size_t>(iy) * sourceWidth;
        const ColorItem* below = iy < sourceHeight - 1 ? row + sourceWidth : nullptr;
        ColorItem* out = scratch.pixels + static_cast<std::size_t>(y) * newWidth;
        for (std::uint32_t x = 0; x < newWidth; ++x) {
            std::uint32_t ix = static_cast<std::uint32_t>(sx);
            if (ix > sourceWidth - 1) {
                ix = sourceWidth - 1;
            }
            const bool hasRight = ix < sourceWidth - 1;
            const ColorItem& p00 = row[ix];
            const ColorItem& p10 = hasRight ? row[ix + 1] : p00;
            const ColorItem& p01 = below != nullptr ? below[ix] : p00;
            const ColorItem& p11 = below != nullptr ? (hasRight ? below[ix + 1] : p01) : p10;
            const double fx = sx - ix;

            ColorItem& target = out[x];
            target.r = Blend(fx, fy, p00.r, p10.r, p01.r, p11.r);
            target.g = Blend(fx, fy, p00.g, p10.g, p01.g, p11.g);
            target.b = Blend(fx, fy, p00.b, p10.b, p01.b, p11.b);
            // Key colour survives exactly where the top-left neighbour has it.
            if (IsKeyColor(p00)) {
                target.r = KeyColor.r;
                target.g = KeyColor.g;
                target.b = KeyColor.b;
            } else {
                ReplaceKeyColor(target);
            }
            target.a = Blend(fx, fy, p00.a, p10.a, p01.a, p11.a);
            target.value = 0;

            sx = sx + stepX;
        }
        sy = sy + stepY;
    }
    *this = scratch;
}
