#pragma once

#include <cstdint>
#include <vector>

#include "shown_color.h"

namespace pcp {

struct ShownPaletteSettings {
    ChannelWeights weights;
    // Rounds of k-means after the initial split; 0 keeps the split's palette.
    std::uint32_t refinementRounds = 2;
};

// Chooses at most maxColors Rgb555 words for the colours, never the white
// word, so as to keep the weighted squared error between each colour and its
// nearest word small. The colours are gathered by the word nearest each
// (sums kept, so that means stay exact), and these cells are cut into boxes,
// always splitting the box of the largest error where its two halves err
// least along its widest axis; then k-means refines the words, each round
// assigning every cell to its nearest word and moving each word to the level
// nearest its colours' mean. A word that loses all its colours moves to the
// cell served worst, so that a small subject far from the rest keeps a
// colour of its own.
// Returns the number of words (0 for no colours), all distinct. With
// likelyWords, also gives each colour the index of a word likely to be its
// nearest (the one found in the last round), a good start for a search.
std::uint32_t ChooseShownPalette(const std::vector<ColorF>& colors, std::uint32_t maxColors,
                                 const ShownPaletteSettings& settings, std::uint16_t* words,
                                 std::vector<std::uint8_t>* likelyWords = nullptr);

// For each word, the mean of the colours nearest it (its shown colour when
// none is): the finer colour a word stands for before it is rounded to
// Rgb555 levels.
void MeansOfNearest(const std::vector<ColorF>& colors, const ChannelWeights& weights, const std::uint16_t* words,
                    std::uint32_t count, ColorF* means);

// The word nearest a colour among those the palette method may choose: every
// Rgb555 word but white.
std::uint16_t NearestShownWord(const ColorF& color, const ChannelWeights& weights);

}  // namespace pcp
