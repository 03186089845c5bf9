/*
 * Builds a BMP in memory by appending the header fields one by one and then the rows, widening
 * each pixel on the way. The sizes are checked first, so a picture that does not fit returns an
 * empty vector and the pixel indexing stays within bounds. The Put helpers store the low byte
 * first whatever the host's byte order.
 */
#include "pcpview/bmp_format.h"

#include "pcpview/rgb555_color.h"

namespace pcpview {
namespace {

void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    PutLe16(out, value & 0xFFFFu);
    PutLe16(out, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> FormatBmp(const DecodedPicture& picture) {
    std::vector<std::uint8_t> out;
    const std::uint64_t width = picture.width;
    const std::uint64_t height = picture.height;
    // Rounds three bytes a pixel up to a multiple of 4: a width of 101 needs 303 bytes and takes
    // 304.
    const std::uint64_t rowBytes = (3 * width + 3) / 4 * 4;
    const std::uint64_t pixelBytes = rowBytes * height;
    // The BMP size fields are 32-bit; decoded pictures are far smaller.
    if (picture.pixels.size() != width * height || kBmpHeaderSize + pixelBytes > 0xFFFFFFFFu ||
        width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
        return out;
    }
    out.reserve(static_cast<std::size_t>(kBmpHeaderSize + pixelBytes));

    out.push_back('B');
    out.push_back('M');
    PutLe32(out, static_cast<std::uint32_t>(kBmpHeaderSize + pixelBytes));
    PutLe32(out, 0);  // reserved
    // Offset of the first pixel byte, just past the 14-byte file header and the 40-byte
    // information header.
    PutLe32(out, kBmpHeaderSize);
    PutLe32(out, 40);
    PutLe32(out, static_cast<std::uint32_t>(width));
    PutLe32(out, static_cast<std::uint32_t>(height));
    PutLe16(out, 1);   // planes
    PutLe16(out, 24);  // bits per pixel
    PutLe32(out, 0);   // no compression
    PutLe32(out, static_cast<std::uint32_t>(pixelBytes));
    PutLe32(out, 0);  // horizontal resolution: unspecified
    PutLe32(out, 0);  // vertical resolution: unspecified
    PutLe32(out, 0);  // colours used: no colour table
    PutLe32(out, 0);  // important colours

    // The test comes before the decrement, so the unsigned counter serves rows height - 1 down to
    // 0, and a height of 0 writes none.
    for (std::uint64_t row = height; row-- > 0;) {
        for (std::uint64_t x = 0; x < width; ++x) {
            const Rgb8 color = ExpandRgb555(picture.pixels[static_cast<std::size_t>(row * width + x)]);
            out.push_back(color.b);
            out.push_back(color.g);
            out.push_back(color.r);
        }
        // Adds 0 to 3 bytes, one at a width of 101.
        out.insert(out.end(), static_cast<std::size_t>(rowBytes - 3 * width), 0);
    }
    return out;
}

}  // namespace pcpview
