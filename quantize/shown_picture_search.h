#pragma once

#include <cstdint>
#include <vector>

#include "../paircode/laid_out_picture.h"
#include "shown_color.h"

namespace pcp {

struct ShownSearchSettings {
    ChannelWeights weights;
    // Weight of each pixel's own error, in the weighted RGB channels, against
    // the error seen through the blur: large keeps every pixel near its own
    // colour (sharp, no dither pattern), small lets pixels trade error to
    // match the blurred picture (tone kept, more pattern).
    float sharpness = 0.5f;
    // Weight of each pixel's own error measured in CIELAB, where equal
    // distances look about equally different: it steers the choice between
    // words that RGB rates alike towards the one the eye finds nearer.
    float perceptualWeight = 0;
    // Extra weight of each pixel's own luma error where the picture is
    // flat, as SSIM's structure term weighs it: a pattern of pixels in a
    // smooth area is seen at once, the same in a textured one is not.
    float flatWeight = 0;
    // The share of that weight on the error's colour (the weighted RGB
    // axes that change no luma): speckles of another hue in a smooth sky.
    float flatChromaShare = 0;
    // Weight of the error seen through the blur (weighted RGB); 0 leaves
    // each pixel its nearest word.
    float blurWeight = 1.0f;
    // The blur by which the eye is modelled: a Gaussian of this deviation,
    // in pixels.
    float blurSigma = 1.0f;
    // Most passes over the picture; each visits the pixels (the first all
    // of them, later ones those near a change), then lets every word move.
    // 0 leaves the picture as it came.
    std::uint32_t passes = 0;
    // Whether the words (palette and pair table) move to fit the pixels that
    // show them.
    bool refitWords = true;
    // Whether a pass also tries each two neighbours as a pair reference of
    // each pair-table entry, in either order (without, no reference is
    // made; those the picture came with may stay).
    bool pairMoves = true;
    // Random swaps of the pair table's entries tried after the passes, the
    // least useful entries first, each one's colours drawn where the
    // picture is served worst.
    std::uint32_t swaps = 0;
};

// The error that RefineShownPicture lowers, for checks and measurements,
// measured on the picture that the file of `picture` shows when decoded: the
// sum over pixels not fixed of each one's own error (weighted RGB, CIELAB and
// the flat areas' extra), plus the weighted squared error of the picture
// blurred (the blur sees zero error outside the picture).
double ShownPictureError(const std::vector<ColorF>& pixels, const std::vector<std::uint8_t>& fixed,
                         const LaidOutPicture& picture, const ShownSearchSettings& settings);

// Improves a 100 x 50 picture already laid out on palette and pair-table
// words so that the picture its file shows looks closer to `pixels`, by
// direct binary search as halftones are made (Analoui and Allebach, 1992).
// The layout is free: any two neighbours may form a reference of any entry
// in either order. Each pass visits every pixel: it takes its best palette
// word, or it and its right neighbour take the entry's two words that lower
// the error most; a reference that such a change breaks leaves its other
// pixel its own best palette word, and the change is weighed with every
// pixel whose word it changes. Then every word, palette and pair table alike,
// moves to the Rgb555 level that lowers the error most for the pixels that
// show it (as Puzicha, Held, Ketterer, Buhmann and Fellner's spatial
// quantisation fits the palette to the same spatial error). The pair table's
// words move once before the first pass too. Stops when a pass changes
// nothing, or after the last; then tries `swaps` random swaps of the pair
// table's entries (an entry takes new colours, its references fall back to
// palette words, it stands wherever it pays; undone unless the error
// fell), and ends with one more look at each pixel. The error never rises. Pixels marked fixed keep their cell and shown word, and a
// word they show never moves; every other palette cell stays below count,
// palette words stay distinct, and no pixel that is not fixed shows white.
// A layout whose references are not whole is left as it came.
void RefineShownPicture(const std::vector<ColorF>& pixels, const std::vector<std::uint8_t>& fixed,
                        std::uint32_t count, const ShownSearchSettings& settings, LaidOutPicture& picture);

}  // namespace pcp
