#pragma once

#include <cstdint>
#include <vector>

#include "shown_color.h"

namespace pcp {

struct ShownDitherSettings {
    ChannelWeights weights;
    // Share of a pixel's error passed on to its neighbours: below 1 the
    // noise that dithering adds costs less sharpness than it buys tone.
    float strength = 1.0f;
    // The most error, per channel, that a pixel takes in from its
    // neighbours; limits the streaks that error carried over many pixels
    // draws along edges.
    float errorLimit = 255.0f;
};

// Maps a width x height picture onto palette words by serpentine
// Floyd-Steinberg error diffusion. The error is measured against the colour a
// viewer shows for the chosen word (widened Rgb555), not against any finer
// colour, so that the diffusion aims at what is seen. Pixels marked fixed
// keep the index already in `indices` and neither take in nor pass on error;
// every other pixel gets the index of a word in words[0, count). `likely`,
// one index a pixel, says where each pixel's search starts (any index below
// count; a good guess saves time, a bad one changes nothing). With `aims`,
// one colour a word, the diffusion chooses and measures its error against
// those colours instead of the ones shown (for measurements of what aiming
// at the shown colours buys).
void DitherToShownPalette(const std::vector<ColorF>& pixels, const std::vector<std::uint8_t>& fixed,
                          const std::vector<std::uint8_t>& likely, std::uint32_t width, std::uint32_t height,
                          const std::uint16_t* words, std::uint32_t count, const ShownDitherSettings& settings,
                          std::uint16_t* indices, const ColorF* aims = nullptr);

}  // namespace pcp
