#include "quantize/nearest_color_finder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace pcp {

namespace {

// A palette colour joins every cell whose centre is within this distance on
// every channel.
constexpr int kCellReach = 64;
constexpr int kNoDistanceYet = 500000;

int CellCentre(std::uint32_t coordinate) { return static_cast<int>(coordinate) * 64 + 32; }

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

// The squared distances from a colour to the nearest and to the farthest
// colour of a cell (the colours whose top two bits of each channel make its
// key).
struct CellReach {
    int nearest = 0;
    int farthest = 0;
};

CellReach ReachOfCell(std::uint32_t cell, const ColorItem& color) {
    CellReach reach;
    const auto add = [&reach](std::uint32_t coordinate, int value) {
        const int low = static_cast<int>(coordinate) * 64;
        const int high = low + 63;
        const int below = value < low ? low - value : value > high ? value - high : 0;
        const int across = std::max(value - low, high - value);
        reach.nearest += below * below;
        reach.farthest += across * across;
    };
    add(cell >> 4, color.r);
    add(cell >> 2 & 3, color.g);
    add(cell & 3, color.b);
    return reach;
}

std::uint32_t CandidateWord(const ColorItem& color, std::uint32_t index) {
    return std::uint32_t{color.r} | std::uint32_t{color.g} << 8 | std::uint32_t{color.b} << 16 | index << 24;
}

}  // namespace

NearestColorFinder::NearestColorFinder()
    : cellCount{}, cellEntries{}, lookupCount{}, lookupWords{}, cellStorage(nullptr), paletteCount(0), palette{},
      hasKeyColor(0), keyIndex(0) {}

NearestColorFinder::~NearestColorFinder() { Clear(); }

void NearestColorFinder::Clear() {
    hasKeyColor = 0;
    for (std::uint32_t cell = 0; cell < kCells; ++cell) {
        cellCount[cell] = 0;
        cellEntries[cell] = nullptr;
        lookupCount[cell] = 0;
        lookupWords[cell] = nullptr;
    }
    std::free(cellStorage);
    cellStorage = nullptr;
}

bool NearestColorFinder::Build(const ColorItem* source, std::uint32_t count) {
    Clear();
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
            if (CellAdmits(cell, source[i])) {
                ++cellCount[cell];
            }
        }
    }
    paletteCount = count;
    // Every cell's lists in one block: all cells' entries, then all their
    // lookup words (as many as candidates at most, a whole palette for an
    // empty cell).
    std::size_t entries = 0;
    std::size_t words = 0;
    for (std::uint32_t cell = 0; cell < kCells; ++cell) {
        entries += cellCount[cell];
        words += cellCount[cell] != 0 ? cellCount[cell] : count;
    }
    cellStorage = words != 0 ? std::malloc(entries * sizeof(ColorItem) + words * sizeof(std::uint32_t)) : nullptr;
    if (cellStorage == nullptr) {
        // Without lists every cell answers by the whole-palette scan.
        for (std::uint32_t& n : cellCount) {
            n = 0;
        }
    }
    auto* nextEntry = static_cast<ColorItem*>(cellStorage);
    for (std::uint32_t cell = 0; cell < kCells; ++cell) {
        if (cellCount[cell] != 0) {
            cellEntries[cell] = nextEntry;
            nextEntry += cellCount[cell];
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
                cellEntries[cell][filled[cell]++] = ColorItem{color.r, color.g, color.b, color.a, i};
            }
        }
    }
    if (cellStorage == nullptr) {
        return true;
    }
    auto* nextWord = reinterpret_cast<std::uint32_t*>(nextEntry);
    CellReach reach[kMaxPalette];
    for (std::uint32_t cell = 0; cell < kCells; ++cell) {
        lookupWords[cell] = nextWord;
        if (cellCount[cell] != 0) {
            for (std::uint32_t j = 0; j < cellCount[cell]; ++j) {
                nextWord[j] = CandidateWord(cellEntries[cell][j], cellEntries[cell][j].value);
            }
            lookupCount[cell] = cellCount[cell];
            nextWord += cellCount[cell];
            continue;
        }
        // A colour whose nearest approach to the cell is farther than some
        // colour's farthest is beaten by that one for every colour of the
        // cell, strictly, so leaving it out changes no answer, ties included.
        // (A cell's own candidates lie close around it: few would go.)
        int bound = INT_MAX;
        for (std::uint32_t i = 0; i < count; ++i) {
            reach[i] = ReachOfCell(cell, palette[i]);
            bound = std::min(bound, reach[i].farthest);
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (reach[i].nearest <= bound) {
                nextWord[lookupCount[cell]++] = CandidateWord(palette[i], i);
            }
        }
        nextWord += count;
    }
    return true;
}

int NearestColorFinder::Nearest(const ColorItem& color) const {
    if (hasKeyColor != 0 && IsKeyColor(color)) {
        return keyIndex;
    }
    const std::uint32_t cell = CellKey(color);
    int best = kNoDistanceYet;
    int result = 0;
    const std::uint32_t* words = lookupWords[cell];
    if (words == nullptr) {
        for (std::uint32_t i = 0; i < paletteCount; ++i) {
            const int distance = Distance(palette[i], color);
            if (distance < best) {
                best = distance;
                result = static_cast<int>(i);
            }
        }
        return result;
    }
    const std::uint32_t n = lookupCount[cell];
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t word = words[i];
        const int dr = static_cast<int>(word & 0xFF) - color.r;
        const int dg = static_cast<int>(word >> 8 & 0xFF) - color.g;
        const int db = static_cast<int>(word >> 16 & 0xFF) - color.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
            best = distance;
            result = static_cast<int>(word >> 24);
        }
    }
    return result;
}

}  // namespace pcp
