#include "quantize/nearest_color_finder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

namespace pcp {

namespace {

// A palette colour joins every cell whose centre is within this distance on
// every channel.
constexpr int kCellReach = 64;
// Above the largest possible distance, 3 * 255 * 255 = 195075, so the first candidate compared
// always replaces it.
constexpr int kNoDistanceYet = 500000;

int CellCentre(std::uint32_t coordinate) { return static_cast<int>(coordinate) * 64 + 32; }

// Calls visit(cell) for every cell that admits the colour, in the cells'
// order: those whose centre is within reach on every channel.
template <typename Visit>
void ForEachCellInReach(const ColorItem& color, Visit visit) {
    const auto within = [](std::uint32_t coordinate, int value) {
        return std::abs(value - CellCentre(coordinate)) <= kCellReach;
    };
    for (std::uint32_t r = 0; r < 4; ++r) {
        if (!within(r, color.r)) {
            continue;
        }
        for (std::uint32_t g = 0; g < 4; ++g) {
            if (!within(g, color.g)) {
                continue;
            }
            for (std::uint32_t b = 0; b < 4; ++b) {
                if (within(b, color.b)) {
                    visit(r * 16 + g * 4 + b);
                }
            }
        }
    }
}

int Distance(const ColorItem& p, const ColorItem& c) {
    const int dr = p.r - c.r;
    const int dg = p.g - c.g;
    const int db = p.b - c.b;
    return dr * dr + dg * dg + db * db;
}

// The squared distances along one channel from a value to the nearest and
// to the farthest value of each cell coordinate's range (the values whose top
// two bits are the coordinate).
struct ChannelReach {
    int nearest[4];
    int farthest[4];
};

ChannelReach ReachAlong(int value) {
    ChannelReach reach{};
    for (int coordinate = 0; coordinate < 4; ++coordinate) {
        const int low = coordinate * 64;
        const int high = low + 63;
        const int below = value < low ? low - value : value > high ? value - high : 0;
        const int across = std::max(value - low, high - value);
        reach.nearest[coordinate] = below * below;
        reach.farthest[coordinate] = across * across;
    }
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
        ForEachCellInReach(source[i], [this](std::uint32_t cell) { ++cellCount[cell]; });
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
        ForEachCellInReach(color, [&](std::uint32_t cell) {
            if (cellEntries[cell] != nullptr) {
                cellEntries[cell][filled[cell]++] = ColorItem{color.r, color.g, color.b, color.a, i};
            }
        });
    }
    if (cellStorage == nullptr) {
        return true;
    }
    auto* nextWord = reinterpret_cast<std::uint32_t*>(nextEntry);
    ChannelReach reach[kMaxPalette][3];
    const bool anyEmpty = std::find(std::begin(cellCount), std::end(cellCount), 0u) != std::end(cellCount);
    for (std::uint32_t i = 0; anyEmpty && i < count; ++i) {
        reach[i][0] = ReachAlong(palette[i].r);
        reach[i][1] = ReachAlong(palette[i].g);
        reach[i][2] = ReachAlong(palette[i].b);
    }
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
        const std::uint32_t r = cell >> 4;
        const std::uint32_t g = cell >> 2 & 3;
        const std::uint32_t b = cell & 3;
        int bound = INT_MAX;
        for (std::uint32_t i = 0; i < count; ++i) {
            bound = std::min(bound, reach[i][0].farthest[r] + reach[i][1].farthest[g] + reach[i][2].farthest[b]);
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (reach[i][0].nearest[r] + reach[i][1].nearest[g] + reach[i][2].nearest[b] <= bound) {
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
