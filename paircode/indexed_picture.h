#pragma once

#include <cstdint>

#include "picture_format.h"

namespace pcp {

// A 100 x 50 picture as the file holds it before pair coding: its palette as
// Rgb555 words and one palette index per pixel. Both palette methods produce
// one; the pair coding turns it into the file.
struct IndexedPicture {
    // Words from paletteCount on carry no colour and are 0.
    std::uint16_t paletteWords[picture_format::kPaletteWords] = {};
    std::uint32_t paletteCount = 0;  // at most 64
    // Row-major, row 0 at the top; each below paletteCount.
    std::uint16_t indices[picture_format::kPixels] = {};
};

}  // namespace pcp
