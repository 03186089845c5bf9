#include "driver/conversion_sequence.h"

#include <algorithm>
#include <iterator>

#include "paircode/rgb555.h"

namespace pcp {

using namespace picture_format;

bool PictureConverter::Convert(TrueColorImage& picture) {
    picture.Resample(kWidth, kHeight);
    return ConvertResampled(picture);
}

bool PictureConverter::ConvertResampled(const TrueColorImage& picture) {
    fileSize = 0;
    if (picture.Width() != kWidth || picture.Height() != kHeight) {
        return false;
    }
    // The histogram counts on top of what it holds: each conversion starts
    // from a fresh one.
    ColorHistogram& histogram = histogramOfLastConversion.emplace();
    histogram.Accumulate(picture);
    IndexedPicture& indexed = buffers.picture;
    indexed.paletteCount = histogram.SelectPalette(buffers.palette);
    if (!finder.Build(buffers.palette, indexed.paletteCount)) {
        return false;
    }
    picture.DitherTo(indexPicture, finder, indexed.paletteCount);

    std::fill(std::begin(indexed.paletteWords), std::end(indexed.paletteWords), std::uint16_t{0});
    const std::uint32_t words = std::min(indexed.paletteCount, kPaletteWords);
    for (std::uint32_t i = 0; i < words; ++i) {
        const ColorItem& c = buffers.palette[i];
        indexed.paletteWords[i] = Rgb555(c.r, c.g, c.b);
    }

    const bool hasIndices = indexPicture.Data() != nullptr && indexPicture.DataSize() == kPixels;
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        indexed.indices[i] = hasIndices ? *indexPicture.Pixel(i) : 0;
    }
    fileSize = WriteIndexedPicture(indexed, buffers.stream, file, sizeof file);
    return fileSize != 0;
}

}  // namespace pcp
