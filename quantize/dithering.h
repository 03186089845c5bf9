#pragma once

#include <cstdint>

#include "../image/true_color_image.h"
#include "../planar/planar_image.h"
#include "nearest_color_finder.h"

namespace pcp {

// Serpentine error diffusion of `picture` onto the finder's palette, into a
// one-plane index picture of its size whose palette holds the first
// paletteCount colours (at most 256). A picture without rows, columns or
// pixel array gives an index picture of its size with no walk: a width of
// 0 yields no index bytes at all, a size without an array all-zero index
// bytes.
void DitherTo(const TrueColorImage& picture, PlanarImage& output, const NearestColorFinder& finder,
              std::uint32_t paletteCount);

}  // namespace pcp
