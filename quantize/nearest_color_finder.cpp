#include "quantize/nearest_color_finder.h"

#include <algorithm>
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

}  // namespace

NearestColorFinder::NearestColorFinder()
    : cellCount{}, cellEntries{}, cellColumns{}, cellStorage(nullptr), paletteCount(0), palette{}, hasKeyColor(0),
      keyIndex(0) {}

NearestColorFinder::~NearestColorFinder() { Clear(); }

void NearestColorFinder::Clear() {
    hasKeyColor = 0;
    for (std::uint32_t cell = 0; cell < kCells; ++cell) {
        cellCount[cell] = 0;
        cellEntries[cell] = nullptr;
        cellColumns[cell] = nullptr;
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
    // Every cell's lists in one block: each cell's entries, then its columns.
    constexpr std::size_t kBytesPerCandidate = sizeof(ColorItem) + 2 * sizeof(std::int32_t);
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
    auto* next = static_cast<std::uint8_t*>(cellStorage);
    for (std::uint32_t cell = 0; cell < kCells; ++cell) {
        if (cellCount[cell] != 0) {
            cellEntries[cell] = reinterpret_cast<ColorItem*>(next);
            next += cellCount[cell] * sizeof(ColorItem);
            cellColumns[cell] = reinterpret_cast<std::int32_t*>(next);
            next += 2 * std::size_t{cellCount[cell]} * sizeof(std::int32_t);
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
                const std::uint32_t n = cellCount[cell];
                std::int32_t* columns = cellColumns[cell];
                columns[filled[cell]] = color.r | color.g << 8 | color.b << 16;
                columns[n + filled[cell]] = static_cast<std::int32_t>(i);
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
    const std::int32_t* colors = cellColumns[cell];
    const std::int32_t* indices = colors + n;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::int32_t packed = colors[i];
        const std::int32_t dr = (packed & 0xFF) - color.r;
        const std::int32_t dg = (packed >> 8 & 0xFF) - color.g;
        const std::int32_t db = (packed >> 16) - color.b;
        const std::int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
            best = distance;
            result = indices[i];
        }
    }
    return result;
}

}  // namespace pcp
