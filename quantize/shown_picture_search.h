#pragma once

#include <cstdint>
#include <vector>

#include "shown_color.h"

namespace pcp {

struct ShownSearchSettings {
    ChannelWeights weights;
    // Weight of each pixel's own error against the error seen through the
    // blur: large keeps every pixel near its own colour (sharp, no dither
    // pattern), small lets pixels trade error to match the blurred picture
    // (tone kept, more pattern).
    float sharpness = 0.5f;
    // Weight of the error seen through the blur; 0 leaves each pixel its
    // nearest word.
    float blurWeight = 1.0f;
    // The blur by which the eye is modelled: a Gaussian of this deviation,
    // in pixels.
    float blurSigma = 1.0f;
    // Most passes over the picture; each pass visits every pixel, then lets
    // each palette word move. 0 leaves the picture as it came.
    std::uint32_t passes = 0;
    // Whether the palette words move to fit the pixels that show them.
    bool refitPalette = true;
};

// The error that RefineShownPicture lowers, for checks and measurements: the
// sum of each pixel's weighted squared error, plus the weighted squared error
// of the picture blurred (the blur sees zero error outside the picture).
double ShownPictureError(const std::vector<ColorF>& pixels, std::uint32_t width, std::uint32_t height,
                         const std::uint16_t* words, const std::uint16_t* indices,
                         const ShownSearchSettings& settings);

// Improves a picture already mapped onto palette words so that it looks
// closer to `pixels` through the eye's blur, by direct binary search as
// halftones are made (Analoui and Allebach, 1992): each pixel in turn takes
// the word that lowers ShownPictureError most; after each pass each word
// moves to the Rgb555 level that lowers it most for the pixels that show it
// (never to white, never onto another word), so that palette and pixels are
// chosen for one spatial error together (as Puzicha, Held, Ketterer,
// Buhmann and Fellner's spatial quantisation does). Stops when a pass
// changes nothing, or after the last pass with one more look at each
// pixel. The error never rises. Pixels marked fixed keep their index and
// colour (a word they show never moves) and count as shown exactly; every
// other index stays below count and words stay distinct.
void RefineShownPicture(const std::vector<ColorF>& pixels, const std::vector<std::uint8_t>& fixed,
                        std::uint32_t width, std::uint32_t height, std::uint16_t* words, std::uint32_t count,
                        const ShownSearchSettings& settings, std::uint16_t* indices);

}  // namespace pcp
