#pragma once

// The BMP files this system reads and writes: a 14-byte file header, the
// 40-byte information header, then rows of blue-green-red pixels, each row
// padded with zero bytes to a multiple of 4. Numbers are little-endian.

#include <cstddef>
#include <cstdint>

#include "util/little_endian.h"

namespace pcp::bmp_format {

inline constexpr std::uint8_t kSignature0 = 'B';
inline constexpr std::uint8_t kSignature1 = 'M';

// Field offsets from the start of the file.
inline constexpr std::size_t kSignatureOffset = 0;      // 2 bytes
inline constexpr std::size_t kFileSizeOffset = 2;       // 4
inline constexpr std::size_t kReservedOffset = 6;       // 4
inline constexpr std::size_t kPixelOffsetOffset = 10;   // 4: where the rows start
inline constexpr std::size_t kFileHeaderSize = 14;
inline constexpr std::size_t kInfoSizeOffset = 14;      // 4
inline constexpr std::size_t kWidthOffset = 18;         // 4
inline constexpr std::size_t kHeightOffset = 22;        // 4: negative for top-down rows
inline constexpr std::size_t kPlanesOffset = 26;        // 2
inline constexpr std::size_t kBitsPerPixelOffset = 28;  // 2
inline constexpr std::size_t kCompressionOffset = 30;   // 4
inline constexpr std::size_t kImageSizeOffset = 34;     // 4, then resolutions and colour counts
inline constexpr std::size_t kInfoHeaderSize = 40;
inline constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
static_assert(kHeadersSize == 54 && kInfoSizeOffset == kFileHeaderSize);

inline constexpr std::uint32_t kPlanes = 1;
inline constexpr std::uint32_t kBitsPerPixel = 24;
inline constexpr std::uint32_t kBytesPerPixel = kBitsPerPixel / 8;
inline constexpr std::uint32_t kRowAlignment = 4;

constexpr std::uint64_t RowBytes(std::uint32_t width) {
    return (kBytesPerPixel * static_cast<std::uint64_t>(width) + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

// Every field of the two headers as stored; a writer of odd files (a test)
// may set any of them.
struct Headers {
    std::uint32_t fileSize = 0;
    std::uint32_t pixelOffset = kHeadersSize;
    std::uint32_t infoSize = kInfoHeaderSize;
    std::uint32_t width = 0;
    std::uint32_t height = 0;  // two's complement of the row count for top-down rows
    std::uint16_t planes = kPlanes;
    std::uint16_t bitsPerPixel = kBitsPerPixel;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
};

// Writes the kHeadersSize header bytes; resolutions and colour counts are 0.
constexpr void WriteHeaders(const Headers& fields, std::uint8_t* out) {
    for (std::size_t i = 0; i < kHeadersSize; ++i) {
        out[i] = 0;
    }
    out[kSignatureOffset] = kSignature0;
    out[kSignatureOffset + 1] = kSignature1;
    WriteLe32(out + kFileSizeOffset, fields.fileSize);
    WriteLe32(out + kPixelOffsetOffset, fields.pixelOffset);
    WriteLe32(out + kInfoSizeOffset, fields.infoSize);
    WriteLe32(out + kWidthOffset, fields.width);
    WriteLe32(out + kHeightOffset, fields.height);
    WriteLe16(out + kPlanesOffset, fields.planes);
    WriteLe16(out + kBitsPerPixelOffset, fields.bitsPerPixel);
    WriteLe32(out + kCompressionOffset, fields.compression);
    WriteLe32(out + kImageSizeOffset, fields.imageSize);
}

}  // namespace pcp::bmp_format
