#include <cstddef>

#include "image/true_color_image.h"
#include "planar/planar_image.h"

namespace pcp {

void TrueColorImage::AssignFromPlanar(const PlanarImage& planar, std::uint8_t defaultAlpha) {
    Release();
    const std::uint32_t w = planar.Width();
    const std::uint32_t h = planar.Height();
    const std::uint32_t planes = planar.Planes();
    // A planar image without samples may still record a size whose pixel
    // count does not fit; this image then stays empty like any refused size.
    if (static_cast<std::uint64_t>(w) * h > UINT32_MAX) {
        return;
    }
    width = w;
    height = h;
    pixelCount = w * h;
    // The one state with a size but no pixels: there is nothing to read.
    if (pixelCount == 0 || planes == 0 || planar.Data() == nullptr) {
        return;
    }
    if (!Allocate(w, h)) {
        return;
    }
    const std::uint8_t* source = planar.Data();
    const std::size_t stride = static_cast<std::size_t>(planes) * w;
    ColorItem* target = pixels;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* red = source + stride * y;
        const std::uint8_t* green = planes > 1 ? red + w : nullptr;
        const std::uint8_t* blue = planes > 2 ? red + 2 * static_cast<std::size_t>(w) : nullptr;
        const std::uint8_t* alpha = planes > 3 ? red + 3 * static_cast<std::size_t>(w) : nullptr;
        for (std::uint32_t x = 0; x < w; ++x) {
            // value is not a channel; 0 keeps the new pixels fully defined.
            *target++ = ColorItem{red[x], green != nullptr ? green[x] : std::uint8_t{0},
                                  blue != nullptr ? blue[x] : std::uint8_t{0},
                                  alpha != nullptr ? alpha[x] : defaultAlpha, 0};
        }
    }
}

void TrueColorImage::ToPlanar(PlanarImage& planar, std::int32_t withAlpha) const {
    const std::uint32_t planes = withAlpha != 0 ? 4 : 3;
    // A size whose samples do not fit leaves the planar image empty.
    if (!planar.Create(width, height, planes) || pixels == nullptr || width == 0 || height == 0 ||
        planar.Data() == nullptr) {
        return;
    }
    const std::size_t stride = static_cast<std::size_t>(planes) * width;
    const ColorItem* source = pixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* red = planar.Data() + stride * y;
        std::uint8_t* green = red + width;
        std::uint8_t* blue = green + width;
        std::uint8_t* alpha = blue + width;
        for (std::uint32_t x = 0; x < width; ++x) {
            const ColorItem& pixel = *source++;
            red[x] = pixel.r;
            green[x] = pixel.g;
            blue[x] = pixel.b;
            if (withAlpha != 0) {
                alpha[x] = pixel.a;
            }
        }
    }
}

}  // namespace pcp
