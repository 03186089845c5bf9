/*
 * Resizes a picture in place by running the shared bilinear loop from its pixels into a scratch
 * image, which then replaces it.
 */
#include "image/resample_core.h"
#include "image/true_color_image.h"

namespace pcp {

namespace {

// Row source for a picture held in full: no column is left out, so Column returns its argument
// unchanged.
class WholePicture {
public:
    WholePicture(const ColorItem* pixels, std::uint32_t width) : pixels(pixels), width(width) {}
    const ColorItem* Row(std::uint32_t iy) const { return pixels + static_cast<std::size_t>(iy) * width; }
    std::uint32_t Column(std::uint32_t ix) const { return ix; }

private:
    const ColorItem* pixels;
    std::uint32_t width;
};

}  // namespace

void TrueColorImage::Resample(std::uint32_t newWidth, std::uint32_t newHeight) {
    TrueColorImage scratch;
    // A refused size leaves this picture as it was.
    if (!scratch.Create(newWidth, newHeight, ColorItem{0, 0, 0, 0, 0})) {
        return;
    }
    // Without source pixels the result keeps the all-zero fill.
    if (pixels != nullptr && scratch.pixels != nullptr) {
        resample_detail::ResampleFrom(WholePicture(pixels, width), width, height, scratch.pixels, newWidth,
                                      newHeight);
    }
    *this = scratch;
}

}  // namespace pcp
