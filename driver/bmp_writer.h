#pragma once

#include <cstdint>
#include <vector>

namespace pcp {

// A picture as an uncompressed 24-bit BMP file with the 40-byte information
// header, a file that DecodeBmp takes back unchanged: positive height (bottom
// row first), blue-green-red pixels, each row padded with zero bytes to a
// multiple of 4, resolution fields 0. `rgb` holds width x height pixels of 3
// bytes (red, green, blue), row 0 at the top, rows packed. A picture whose
// sizes do not fit the format's 32-bit fields, or a null `rgb` for a picture
// with pixels, gives no bytes.
std::vector<std::uint8_t> FormatBmp(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height);

}  // namespace pcp
