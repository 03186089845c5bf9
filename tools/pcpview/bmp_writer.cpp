/*
 * Builds a BMP in one zero-filled buffer of its final size: shared helpers give the row size and
 * write the headers, then pixels are stored through a moving pointer. The sizes are checked before
 * the buffer is made, so a picture that does not fit returns an empty vector.
 */
#include "pcpview/bmp_writer.h"

#include "driver/bmp_format.h"
#include "paircode/rgb555.h"

namespace pcpview {

std::vector<std::uint8_t> FormatBmp(const pcp::DecodedPicture& picture) {
    namespace bmp = pcp::bmp_format;
    std::vector<std::uint8_t> out;
    const std::uint64_t width = picture.width;
    const std::uint64_t height = picture.height;
    const std::uint64_t rowBytes = bmp::RowBytes(picture.width);
    const std::uint64_t pixelBytes = rowBytes * height;
    // The BMP size fields are 32-bit; decoded pictures are far smaller.
    if (picture.pixels.size() != width * height || bmp::kHeadersSize + pixelBytes > 0xFFFFFFFFu ||
        width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
        return out;
    }
    out.resize(static_cast<std::size_t>(bmp::kHeadersSize + pixelBytes));

    bmp::Headers headers;
    headers.fileSize = static_cast<std::uint32_t>(out.size());
    headers.width = picture.width;
    headers.height = picture.height;
    headers.imageSize = static_cast<std::uint32_t>(pixelBytes);
    // Only a bare pointer is passed, without a length, so the buffer must already have its full
    // size here.
    bmp::WriteHeaders(headers, out.data());

    std::uint8_t* row = out.data() + bmp::kHeadersSize;
    // y falls while row moves forward by rowBytes, padding included, so the picture's last row
    // comes first in the file.
    for (std::uint64_t y = height; y-- > 0; row += rowBytes) {
        std::uint8_t* pixel = row;
        for (std::uint64_t x = 0; x < width; ++x) {
            const pcp::Rgb8 color = pcp::WidenRgb555(picture.pixels[static_cast<std::size_t>(y * width + x)]);
            *pixel++ = color.b;
            *pixel++ = color.g;
            *pixel++ = color.r;
        }
        // The padding stays 0 from the resize.
    }
    return out;
}

}  // namespace pcpview
