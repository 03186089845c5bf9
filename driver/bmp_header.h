#pragma once

// The BMP readers' header checks; used by them alone.

#include <cstdint>

#include "bmp_reader.h"
#include "forward_reader.h"

namespace pcp::bmp_detail {

// Where the pixels of an accepted file lie.
struct BmpLayout {
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    bool topDown = false;
    std::uint64_t pixelStart = 0;
    std::uint64_t rowBytes = 0;

    std::uint32_t FileRowOf(std::uint32_t pictureRow) const { return topDown ? pictureRow : rows - 1 - pictureRow; }
    std::uint64_t PixelOffset(std::uint32_t pictureRow, std::uint32_t column) const {
        return pixelStart + FileRowOf(pictureRow) * rowBytes + 3 * static_cast<std::uint64_t>(column);
    }
};

BmpReadResult Refused(BmpRefusal refusal, std::uint32_t width = 0, std::uint32_t height = 0);

// Checks the headers in file order, leaving the reader after them; the
// first fault refuses the file. A header byte past the end of the file
// fails whichever check reads it. Fills `layout` for an accepted file.
BmpReadResult ReadBmpHeader(ForwardReader& reader, BmpLayout& layout);

}  // namespace pcp::bmp_detail
