#pragma once

// Colours as the best palette method handles them: floating-point RGB on the
// 0-255 scale, compared by a weighted squared distance, and the Rgb555 levels
// that a viewer actually shows.

#include <cstdint>

#include "../paircode/rgb555.h"

namespace pcp {

struct ColorF {
    float r = 0;
    float g = 0;
    float b = 0;
};

// Squared distance with a weight per channel. Equal weights give the plain
// RGB error that PSNR counts.
struct ChannelWeights {
    float r = 1;
    float g = 1;
    float b = 1;

    float Distance(const ColorF& x, const ColorF& y) const {
        const float dr = x.r - y.r;
        const float dg = x.g - y.g;
        const float db = x.b - y.b;
        return r * dr * dr + g * dg * dg + b * db * db;
    }
};

namespace shown_color_detail {
// Halfway between widened levels c and c + 1: the bounds of each level's reach.
struct LevelBounds {
    float midpoint[31] = {};
    constexpr LevelBounds() {
        for (std::uint32_t c = 0; c < 31; ++c) {
            midpoint[c] = (WidenChannel(c) + WidenChannel(c + 1)) / 2.0f;
        }
    }
};
inline constexpr LevelBounds kLevelBounds;
}  // namespace shown_color_detail

// The 5-bit level whose widened value lies nearest to v (any float; values
// outside 0-255 give level 0 or 31); halfway between two, the lower.
constexpr std::uint32_t NearestLevel(float v) {
    if (!(v > 0)) {
        return 0;
    }
    if (v >= 255) {
        return 31;
    }
    // Widened levels lie 255 / 31 apart, give or take the rounding of each:
    // the nearest is the rounded guess or one of its neighbours.
    auto level = static_cast<std::uint32_t>(v * (31.0f / 255.0f) + 0.5f);
    const float* midpoint = shown_color_detail::kLevelBounds.midpoint;
    if (level < 31 && v > midpoint[level]) {
        ++level;
    } else if (level > 0 && v <= midpoint[level - 1]) {
        --level;
    }
    return level;
}

constexpr std::uint16_t Rgb555FromLevels(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
}

// The colour a viewer shows for a word.
constexpr ColorF ShownColor(std::uint16_t word) {
    const Rgb8 c = WidenRgb555(word);
    return ColorF{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
}

// The white word, reserved for the key colour.
inline constexpr std::uint16_t kWhiteWord = 0x7FFF;

}  // namespace pcp
