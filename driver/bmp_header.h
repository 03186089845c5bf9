#pragma once

// The BMP readers' header checks; used by them alone. Their own source file,
// so that a fuzzer traces the comparisons that decide on a file.

#include <cstddef>
#include <cstdint>

#include "bmp_reader.h"

namespace pcp::bmp_detail {

// Where the pixels of an accepted file lie.
struct BmpLayout {
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    bool topDown = false;
    std::uint64_t pixelStart = 0;
    std::uint64_t rowBytes = 0;

    std::uint32_t FileRowOf(std::uint32_t pictureRow) const { return topDown ? pictureRow : rows - 1 - pictureRow; }
    std::uint64_t RowStart(std::uint32_t pictureRow) const { return pixelStart + FileRowOf(pictureRow) * rowBytes; }
};

// Checks the file's first `present` bytes of its headers (at most
// bmp_format::kHeadersSize) in file order; the first fault refuses the file.
// A header byte past the end of the file fails whichever check reads it.
// Fills `layout` for an accepted file.
BmpReadResult CheckBmpHeaders(const std::uint8_t* header, std::size_t present, BmpLayout& layout);

}  // namespace pcp::bmp_detail
