#pragma once

#include <cstddef>
#include <cstdint>

#include "indexed_picture.h"
#include "picture_format.h"

namespace pcp {

// A 100 x 50 picture whose maker chooses every code: each pixel shows a
// palette word, or is one of the two pixels of a pair reference, which shows
// two words of the pair table's own. The file's reading order accepts any
// such layout: a reference may stand at any two neighbours of a row, name
// any entry in either order, and an entry may hold any two words. The pair
// coding of an IndexedPicture is one layout among them, with references only
// where its table of frequent pairs and its walk along the row put them.
struct LaidOutPicture {
    // Words from paletteCount on carry no colour.
    std::uint16_t paletteWords[picture_format::kPaletteWords] = {};
    std::uint32_t paletteCount = 0;  // at most 64
    // Entry e's two words: the first and the second.
    std::uint16_t pairWords[picture_format::kPairEntries][2] = {};
    // Row-major, row 0 at the top: a palette index (below kPairCells), or
    // PairCell(e, w), a pixel that shows word w of entry e. Read along a row,
    // a pair cell that does not close a reference opens one, and the pixel
    // after it must hold the entry's other word.
    std::uint8_t cells[picture_format::kPixels] = {};
};

inline constexpr std::uint8_t kPairCells = picture_format::kPaletteWords;
inline constexpr std::uint32_t kCellValues = kPairCells + 2 * picture_format::kPairEntries;

constexpr std::uint8_t PairCell(std::uint32_t entry, std::uint32_t word) {
    return static_cast<std::uint8_t>(kPairCells + 2 * entry + word);
}
constexpr bool IsPairCell(std::uint8_t cell) { return cell >= kPairCells; }
constexpr std::uint32_t EntryOfCell(std::uint8_t cell) { return (cell - kPairCells) / 2u; }
constexpr std::uint32_t WordOfCell(std::uint8_t cell) { return (cell - kPairCells) % 2u; }

// Whether every pair cell stands in a whole reference: opened by a pair
// cell, closed on the same row by the same entry's other word, every cell
// below kCellValues.
[[nodiscard]] bool ReferencesAreWhole(const LaidOutPicture& picture);

// The file of the layout as it stands: equal palette cells in a row become
// runs, each reference's flag bit says which of its entry's words comes
// first. Returns the file's length, or 0 when the references are not whole
// or the file would not fit in `capacity` bytes (kLargestFileSize always
// holds one).
[[nodiscard]] std::size_t WriteLaidOutPicture(const LaidOutPicture& picture, std::uint8_t* file,
                                              std::size_t capacity);

// The layout that the pair coding gives `indexed` (WriteIndexedPicture's
// file): references where its table and walk put them, each entry showing
// its two values' palette words. False, and the layout left as it was, when
// the coding refuses the picture.
[[nodiscard]] bool LayOutAsPairCoded(const IndexedPicture& indexed, LaidOutPicture& picture);

}  // namespace pcp
