/*
 * Reduces a true-colour picture to palette indices and 15-bit palette words for the pair coding.
 * The pixels are first counted into a histogram, which yields the palette; the finder is built on
 * that palette, and dithering uses both to choose an index per pixel. The indices are then copied
 * into their place in the full picture, so each stage needs the one before it finished.
 */
#include "driver/conversion_sequence.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "paircode/picture_format.h"
#include "paircode/rgb555.h"
#include "planar/planar_image.h"
#include "quantize/color_histogram.h"
#include "quantize/dithering.h"
#include "quantize/nearest_color_finder.h"

namespace pcp {

using namespace picture_format;

bool BuildReferencePicture(const TrueColorImage& content, const PixelRect& placed,
                           const std::optional<ColorItem>& background, IndexedPicture& picture) {
    if (content.Width() != placed.width || content.Height() != placed.height || placed.x + placed.width > kWidth ||
        placed.y + placed.height > kHeight) {
        return false;
    }
    constexpr std::uint8_t kBackgroundIndex = 0;
    // The histogram's buckets and the finder's cells are large: off the stack.
    const auto histogram = std::make_unique<ColorHistogram>();
    // The background gets its index before the pixels are counted and the palette is selected.
    if (background) {
        histogram->AddFixedColor(*background, kBackgroundIndex);
    }
    histogram->Accumulate(content);
    ColorItem palette[ColorHistogram::kPaletteSize] = {};
    picture.paletteCount = histogram->SelectPalette(palette);
    const auto finder = std::make_unique<NearestColorFinder>();
    if (!finder->Build(palette, picture.paletteCount)) {
        return false;
    }
    PlanarImage indexPicture;
    DitherTo(content, indexPicture, *finder, picture.paletteCount);
    const std::size_t contentPixels = std::size_t{placed.width} * placed.height;
    // Without an index buffer of the expected size the placed area takes index 0 as well.
    const bool hasIndices = indexPicture.Data() != nullptr && indexPicture.DataSize() == contentPixels;
    std::fill(std::begin(picture.indices), std::end(picture.indices), std::uint16_t{kBackgroundIndex});
    for (std::uint32_t y = 0; y < placed.height; ++y) {
        for (std::uint32_t x = 0; x < placed.width; ++x) {
            // With `placed` at x 10, y 5, the content's first pixel lands at 5 * 100 + 10 = 510.
            picture.indices[(placed.y + y) * kWidth + placed.x + x] =
                hasIndices ? *indexPicture.Pixel(y * placed.width + x) : kBackgroundIndex;
        }
    }
    std::fill(std::begin(picture.paletteWords), std::end(picture.paletteWords), std::uint16_t{0});
    // The smaller count bounds the writes; words beyond it stay 0.
    const std::uint32_t words = std::min(picture.paletteCount, kPaletteWords);
    for (std::uint32_t i = 0; i < words; ++i) {
        picture.paletteWords[i] = Rgb555(palette[i].r, palette[i].g, palette[i].b);
    }
    return true;
}

}  // namespace pcp
