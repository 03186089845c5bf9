#pragma once

#include <cstdint>

#include "../image/color_item.h"

namespace pcp {

// Maps a colour to a palette index near it. The RGB cube is cut into 64 cells
// by the top two bits of each channel; each cell lists the palette colours
// within 64 of its centre on every channel. A lookup searches its own cell
// and falls back to the whole palette when that cell is empty. The key colour
// stays out of the cells and is answered with its own index.
class NearestColorFinder {
public:
    static constexpr std::uint32_t kCells = 64;
    static constexpr std::uint32_t kMaxPalette = 256;

    NearestColorFinder();
    ~NearestColorFinder();
    NearestColorFinder(const NearestColorFinder&) = delete;
    NearestColorFinder& operator=(const NearestColorFinder&) = delete;

    // Replaces what an earlier build made. A count above 256 is refused: the
    // finder is left empty (no palette, every lookup answers 0) and the call
    // returns false.
    [[nodiscard]] bool Build(const ColorItem* palette, std::uint32_t count);

    int Nearest(const ColorItem& color) const;

    const ColorItem& PaletteEntry(std::uint32_t index) const { return palette[index]; }
    std::uint32_t PaletteCount() const { return paletteCount; }
    std::uint32_t CellCount(std::uint32_t cell) const { return cellCount[cell]; }
    const ColorItem* CellEntries(std::uint32_t cell) const { return cellEntries[cell]; }
    bool HasKeyColor() const { return hasKeyColor != 0; }
    int KeyIndex() const { return keyIndex; }

    static std::uint32_t CellKey(const ColorItem& color) {
        return (static_cast<std::uint32_t>(color.r) >> 6) * 16 + (static_cast<std::uint32_t>(color.g) >> 6) * 4 +
               (static_cast<std::uint32_t>(color.b) >> 6);
    }

private:
    void Clear();

    std::uint32_t cellCount[kCells];
    ColorItem* cellEntries[kCells];
    // What a lookup in each cell scans, one word a candidate, which is far
    // faster: r | g << 8 | b << 16 | palette index << 24 (below 256), in
    // palette order. The cell's candidates; for an empty cell the palette
    // less the colours that are farther from every colour of the cell than
    // another one is, which could never be the first nearest. Null when
    // memory was short: the lookup then scans the whole palette.
    std::uint32_t lookupCount[kCells];
    std::uint32_t* lookupWords[kCells];
    void* cellStorage;  // the block that every cell's lists share
    std::uint32_t paletteCount;
    ColorItem palette[kMaxPalette];
    int hasKeyColor;
    int keyIndex;
};

}  // namespace pcp
