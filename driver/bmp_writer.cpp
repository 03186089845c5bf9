/*
 * Builds a complete BMP in memory: sizes are checked before anything is allocated, one resize then
 * gives a zeroed buffer, and the headers are followed by the rows from last to first, red and blue
 * exchanged.
 */
#include "driver/bmp_writer.h"

#include "codecs/bmp_format.h"

namespace pcp {

std::vector<std::uint8_t> FormatBmp(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height) {
    namespace bmp = bmp_format;
    std::vector<std::uint8_t> out;
    // A height above 2^31 - 1 would read as a top-down file.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
        return out;
    }
    const std::uint64_t rowBytes = bmp::RowBytes(width);
    // A row takes about 3 x 2^31 bytes at most, so times a height below 2^31 this stays within 64
    // bits.
    const std::uint64_t pixelBytes = rowBytes * height;
    if (bmp::kHeadersSize + pixelBytes > 0xFFFFFFFFu || (rgb == nullptr && pixelBytes != 0)) {
        return out;
    }
    out.resize(static_cast<std::size_t>(bmp::kHeadersSize + pixelBytes));

    bmp::Headers headers;
    headers.fileSize = static_cast<std::uint32_t>(out.size());
    headers.width = width;
    headers.height = height;
    headers.imageSize = static_cast<std::uint32_t>(pixelBytes);
    bmp::WriteHeaders(headers, out.data());

    const std::size_t sourceRowBytes = 3 * static_cast<std::size_t>(width);
    std::uint8_t* row = out.data() + bmp::kHeadersSize;
    // The test precedes the decrement: height 2 visits rows 1 and 0, height 0 none.
    for (std::uint32_t y = height; y-- > 0; row += rowBytes) {
        const std::uint8_t* source = rgb + y * sourceRowBytes;
        for (std::size_t i = 0; i < sourceRowBytes; i += 3) {
            row[i] = source[i + 2];
            row[i + 1] = source[i + 1];
            row[i + 2] = source[i];
        }
        // The padding stays 0 from the resize.
    }
    return out;
}

}  // namespace pcp
