#pragma once

#include <cstdint>
#include <vector>

namespace pcp {

// A picture as a PNG file: 8-bit indices into a palette of its colours in
// order of first appearance, in stored deflate blocks, which a picture of the
// format's size needs no more than. Needs no library and gives the same bytes
// on every system. `rgb` holds width x height pixels of 3 bytes (red, green,
// blue), row 0 at the top, rows packed. A picture without pixels, with more
// than 256 colours, or a null `rgb` gives no bytes.
std::vector<std::uint8_t> FormatPng(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height);

}  // namespace pcp
