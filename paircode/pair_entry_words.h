#pragma once

#include <cstddef>
#include <cstdint>

#include "indexed_picture.h"
#include "picture_format.h"

namespace pcp {

// Each pair-table entry holds two colour words of its own, and a pair
// reference shows them as they stand. WriteIndexedPicture fills them with the
// palette words of the entry's two values; nothing in the file ties them to
// those, so a caller may choose its own: up to 128 colours beside the
// palette, each shown on two neighbouring pixels.
struct PairEntryWords {
    // shown[a][b]: the word that a pair reference of values a and b shows for
    // its pixel of value a (whichever of the two comes first).
    std::uint16_t shown[picture_format::kCodeValues][picture_format::kCodeValues] = {};
};

// The words WriteIndexedPicture itself writes: each value's palette word.
void SetPaletteWordsAsPairWords(const IndexedPicture& picture, PairEntryWords& words);

// WriteIndexedPicture with the pair table's words taken from `words`: the
// same codes, palette and length, only the entries' colours differ.
[[nodiscard]] std::size_t WriteIndexedPictureWithPairWords(const IndexedPicture& picture, const PairEntryWords& words,
                                                           std::uint8_t* file, std::size_t capacity);

// Which pixels the pair coding of `picture` shows through a pair reference
// (1) rather than through the palette (0), as a decoder of its file sees
// them; row-major, picture_format::kPixels marks.
void MarkPairReferencePixels(const IndexedPicture& picture, std::uint8_t* marks);

}  // namespace pcp
