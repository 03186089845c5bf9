/*
 * Finds the palette index for a colour by dividing RGB space into cells and comparing only the
 * palette colours listed for the colour's cell. Build counts each cell's candidates, carves all
 * lists from one allocation and fills them; Nearest then picks a cell and scans its packed words.
 * A cell without a list falls back to scanning the whole palette, which also covers a failed
 * allocation. The key colour is kept out of the lists and answered directly by its own index.
 */
#include "quantize/nearest_color_finder.h"

#include <algorithm>
#include <cstdlib>

namespace pcp {

namespace {

// A palette colour joins every cell whose centre is within this distance on
// every channel.
constexpr int kCellReach = 64;
// Above the largest possible distance, 3 * 255 * 255 = 195075, so the first candidate compared
// always replaces it.
constexpr int kNoDistanceYet = 500000;

int CellCentre(std::uint32_t coordinate) { return static_cast<int>(coordinate) * 64 + 32; }

// A cell number holds two bits per channel, red highest. The centres are 32, 96, 160 and 224, so
// red 100 fits coordinates 1 and 2 (4 and 60 away) but not 0 (68 away).
bool CellAdmits(std::uint32_t cell, const ColorItem& color) {
    const int dr = color.r - CellCentre(cell >> 4);
    const int dg = color.g - CellCentre((cell >> 2) & 3);
    const int db = color.b - CellCentre(cell & 3);
    return std::abs(dr) <= kCellReach && std::abs(dg) <= kCellReach && std::abs(db) <= kCellReach;
}

int Distance(const ColorItem& p, const ColorItem& c) {
    const int dr = p.r - c.r;
    const int dg = p.g - c.g;
    const int db = p.b - c.b;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

NearestColorFinder::NearestColorFinder()
    : cellCount{}, cellEntries{}, cellWords{}, cellStorage(nullptr), paletteCount(0), palette{}, hasKeyColor(0),
      keyIndex(0) {}

NearestColorFinder::~NearestColorFinder() { Clear(); }

void NearestColorFinder::Clear() {
    hasKeyColor = 0;
    for (std::uint32_t cell = 0; cell < kCells; ++cell) {
        cellCount[cell] = 0;
        cellEntries[cell] = nullptr;
        cellWords[cell] = nullptr;
    }
    // One free releases every cell's lists, as they all point into this block.
    std::free(cellStorage);
    cellStorage = nullptr;
}

bool NearestColorFinder::Build(const ColorItem* source, std::uint32_t count) {
    Clear();
    // A refused palette leaves the finder empty, and Nearest then returns 0.
    if (count > kMaxPalette) {
        paletteCount = 0;
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        palette[i] = source[i];
        if (IsKeyColor(source[i])) {
            continue;
        }
        for (std::uint32_t cell = 0; cell < kCells; ++cell) {
            // This test and the key colour's exclusion must match the filling pass below, or a
            // list would outrun the space counted for it.
            if (CellAdmits(cell, source[i])) {
                ++cellCount[cell];
            }
        }
    }
    paletteCount = count;
    // Every cell's lists in one block: each cell's entries, then its words.
    constexpr std::size_t kBytesPerCandidate = sizeof(ColorItem) + sizeof(std::uint32_t);
    std::size_t candidates = 0;
    for (std::uint32_t cell = 0; cell < kCells; ++cell) {
        candidates += cellCount[cell];
    }
    cellStorage = candidates != 0 ? std::malloc(candidates * kBytesPerCandidate) : nullptr;
    if (cellStorage == nullptr) {
        // Without lists every cell answers by the whole-palette scan.
        for (std::uint32_t& n : cellCount) {
            n = 0;
        }
    }
    // Without storage every count is 0, so the null pointer is never advanced or handed out.
    auto* next = static_cast<std::uint8_t*>(cellStorage);
    for (std::uint32_t cell = 0; cell < kCells; ++cell) {
        if (cellCount[cell] != 0) {
            cellEntries[cell] = reinterpret_cast<ColorItem*>(next);
            next += cellCount[cell] * sizeof(ColorItem);
            cellWords[cell] = reinterpret_cast<std::uint32_t*>(next);
            next += cellCount[cell] * sizeof(std::uint32_t);
        }
    }
    std::uint32_t filled[kCells] = {};
    for (std::uint32_t i = 0; i < count; ++i) {
        const ColorItem& color = palette[i];
        if (IsKeyColor(color)) {
            hasKeyColor = 1;
            keyIndex = static_cast<int>(i);
            continue;
        }
        for (std::uint32_t cell = 0; cell < kCells; ++cell) {
            if (cellEntries[cell] != nullptr && CellAdmits(cell, color)) {
                // Red sits in the lowest byte and the palette index in the top one, so indices
                // must stay below 256: (16, 32, 48) at index 5 becomes 0x05302010. The entry
                // written next shares this position, so filled advances only after both.
                cellWords[cell][filled[cell]] = std::uint32_t{color.r} | std::uint32_t{color.g} << 8 |
                                                std::uint32_t{color.b} << 16 | i << 24;
                cellEntries[cell][filled[cell]++] = ColorItem{color.r, color.g, color.b, color.a, i};
            }
        }
    }
    return true;
}

int NearestColorFinder::Nearest(const ColorItem& color) const {
    if (hasKeyColor != 0 && IsKeyColor(color)) {
        return keyIndex;
    }
    // CellKey has to number the cells the way CellAdmits takes them apart, or the wrong list is
    // searched.
    const std::uint32_t cell = CellKey(color);
    int best = kNoDistanceYet;
    int result = 0;
    if (cellCount[cell] == 0) {
        for (std::uint32_t i = 0; i < paletteCount; ++i) {
            const int distance = Distance(palette[i], color);
            if (distance < best) {
                best = distance;
                result = static_cast<int>(i);
            }
        }
        return result;
    }
    const std::uint32_t n = cellCount[cell];
    const std::uint32_t* words = cellWords[cell];
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t word = words[i];
        const int dr = static_cast<int>(word & 0xFF) - color.r;
        const int dg = static_cast<int>(word >> 8 & 0xFF) - color.g;
        const int db = static_cast<int>(word >> 16 & 0xFF) - color.b;
        const int distance = dr * dr + dg * dg + db * db;
        // Strictly less, so of equally near colours the lowest palette index wins: the lists were
        // filled in palette order.
        if (distance < best) {
            best = distance;
            result = static_cast<int>(word >> 24);
        }
    }
    return result;
}

}  // namespace pcp
