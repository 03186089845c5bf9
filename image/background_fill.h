#pragma once

#include <cstdint>

#include "image/color_item.h"

namespace pcp {

// One pending start point of the background fill: a column and a row.
struct FillSeed {
    std::int32_t x;
    std::int32_t y;
};
static_assert(sizeof(FillSeed) == 8, "FillSeed must stay an 8-byte record");

// A pixel the fill may take: r, g and b all at least threshold and not yet
// carrying alpha. Pixels that already carry alpha are walls, which is also
// how the fill tells what it has done.
bool IsBackgroundPixel(const ColorItem& pixel, std::uint8_t threshold, std::uint8_t alpha);

}  // namespace pcp
