#include "driver/conversion_sequence.h"

#include <algorithm>
#include <iterator>

#include "paircode/picture_writer.h"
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
    buffers.paletteCount = histogram.SelectPalette(buffers.palette);
    if (!finder.Build(buffers.palette, buffers.paletteCount)) {
        return false;
    }
    picture.DitherTo(indexPicture, finder, buffers.paletteCount);

    std::fill(std::begin(buffers.paletteWords), std::end(buffers.paletteWords), std::uint16_t{0});
    const std::uint32_t words = std::min(buffers.paletteCount, kPaletteWords);
    for (std::uint32_t i = 0; i < words; ++i) {
        const ColorItem& c = buffers.palette[i];
        buffers.paletteWords[i] = Rgb555(c.r, c.g, c.b);
    }

    const bool hasIndices = indexPicture.Data() != nullptr && indexPicture.DataSize() == kPixels;
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        buffers.indices[i] = hasIndices ? *indexPicture.Pixel(i) : 0;
    }

    buffers.tables = PairCodingTables{};
    if (!BuildPairDictionary(buffers.tables, buffers.indices, kWidth, kHeight)) {
        return false;
    }
    buffers.codeLength = EncodePicture(buffers.tables, buffers.indices, buffers.codes, std::size(buffers.codes),
                                       kWidth, kHeight);
    if (buffers.codeLength == 0) {
        return false;
    }
    fileSize = LayOutPictureFile(buffers.tables, buffers.paletteWords, buffers.codes, buffers.codeLength, file,
                                 sizeof file);
    return fileSize != 0;
}

}  // namespace pcp
