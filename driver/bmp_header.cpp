#include "driver/bmp_header.h"

#include <algorithm>

#include "driver/bmp_format.h"
#include "util/little_endian.h"

namespace pcp::bmp_detail {

BmpReadResult CheckBmpHeaders(const std::uint8_t* header, std::size_t present, BmpLayout& layout) {
    using namespace bmp_format;
    const auto byteIs = [&](std::size_t offset, std::uint8_t value) {
        return offset < present && header[offset] == value;
    };
    const auto refused = [](BmpRefusal refusal, std::uint32_t width = 0, std::uint32_t height = 0) {
        return BmpReadResult{refusal, width, height};
    };

    if (!byteIs(kSignatureOffset, kSignature0) || !byteIs(kSignatureOffset + 1, kSignature1)) {
        return refused(BmpRefusal::kNotBmp);
    }
    // Only the lowest byte of each of these fields is examined.
    if (!byteIs(kInfoSizeOffset, kInfoHeaderSize)) {
        return refused(BmpRefusal::kNotVersion3);
    }
    if (!byteIs(kPlanesOffset, kPlanes)) {
        return refused(BmpRefusal::kNotOnePlane);
    }
    if (!byteIs(kBitsPerPixelOffset, kBitsPerPixel)) {
        return refused(BmpRefusal::kNot24Bit);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (!byteIs(kCompressionOffset + i, 0)) {
            return refused(BmpRefusal::kCompressed);
        }
    }

    // Every byte up to here is present.
    const std::uint32_t width = ReadLe32(header + kWidthOffset);
    const std::uint32_t heightField = ReadLe32(header + kHeightOffset);
    // A negative height marks a top-down file.
    if (heightField == 0x80000000u) {
        return refused(BmpRefusal::kInvalidHeight, width, heightField);
    }
    layout.topDown = (heightField & 0x80000000u) != 0;
    layout.rows = layout.topDown ? 0u - heightField : heightField;
    layout.width = width;
    if (width == 0 || layout.rows == 0) {
        return refused(BmpRefusal::kNoPixels, width, layout.rows);
    }
    if (static_cast<std::uint64_t>(width) * layout.rows > kMaxBmpPixels) {
        return refused(BmpRefusal::kTooLarge, width, layout.rows);
    }

    // A gap between the headers and the pixels is skipped; an offset inside
    // the headers reads the pixels right after them.
    layout.pixelStart = std::max<std::uint64_t>(ReadLe32(header + kPixelOffsetOffset), kHeadersSize);
    layout.rowBytes = RowBytes(width);
    return BmpReadResult{BmpRefusal::kNone, width, layout.rows};
}

}  // namespace pcp::bmp_detail
