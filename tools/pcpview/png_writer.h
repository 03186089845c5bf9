#pragma once

#include <cstdint>
#include <vector>

#include "paircode/picture_decoder.h"

namespace pcpview {

// The picture as a PNG file: 8-bit indices into a palette of its colours
// (a pair-coded picture has fewer than 256), widened by pcp::WidenRgb555, in
// stored deflate blocks, which a picture of this size needs no more than.
// Needs no library and gives the same bytes on every system. A picture whose
// pixel count does not match its size gives no bytes.
std::vector<std::uint8_t> FormatPng(const pcp::DecodedPicture& picture);

}  // namespace pcpview
