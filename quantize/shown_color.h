#pragma once

// Colours as the best palette method handles them: floating-point RGB on the
// 0-255 scale, compared by a weighted squared distance, and the Rgb555 levels
// that a viewer actually shows.

#include <cstdint>
#include <initializer_list>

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

// The 5-bit level whose widened value lies nearest to v (any float; values
// outside 0-255 give level 0 or 31).
constexpr std::uint32_t NearestLevel(float v) {
    if (!(v > 0)) {
        return 0;
    }
    if (v >= 255) {
        return 31;
    }
    // Widened levels lie 255 / 31 apart, give or take the rounding of each:
    // the nearest is the rounded guess or one of its neighbours.
    const auto guess = static_cast<std::uint32_t>(v * 31.0f / 255.0f + 0.5f);
    std::uint32_t best = guess;
    float bestGap = v > WidenChannel(guess) ? v - WidenChannel(guess) : WidenChannel(guess) - v;
    for (std::uint32_t c : {guess - 1, guess + 1}) {
        if (c <= 31) {
            const float gap = v > WidenChannel(c) ? v - WidenChannel(c) : WidenChannel(c) - v;
            if (gap < bestGap) {
                best = c;
                bestGap = gap;
            }
        }
    }
    return best;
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
