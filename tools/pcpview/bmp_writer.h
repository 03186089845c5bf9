#pragma once

#include <cstdint>
#include <vector>

#include "paircode/picture_decoder.h"

namespace pcpview {

// The picture as an uncompressed 24-bit BMP with the 40-byte information
// header: positive height (bottom row first), blue-green-red pixels, each
// row padded with zero bytes to a multiple of 4 bytes, resolution fields 0.
// Channels are widened by pcp::WidenRgb555. A picture whose pixel count
// does not match its size gives no bytes.
std::vector<std::uint8_t> FormatBmp(const pcp::DecodedPicture& picture);

}  // namespace pcpview
