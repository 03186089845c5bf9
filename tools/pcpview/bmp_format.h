#pragma once

#include <cstdint>
#include <vector>

#include "pcpview/picture_decoder.h"

namespace pcpview {

inline constexpr std::uint32_t kBmpHeaderSize = 54;

// The picture as an uncompressed 24-bit BMP with the 40-byte information
// header: positive height (bottom row first), blue-green-red pixels, each
// row padded with zero bytes to a multiple of 4 bytes, resolution fields 0.
// Channels are widened by ExpandRgb555. A picture whose pixel count does not
// match its size gives no bytes.
std::vector<std::uint8_t> FormatBmp(const DecodedPicture& picture);

}  // namespace pcpview
