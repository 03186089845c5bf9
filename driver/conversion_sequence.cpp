/*
 * Runs the conversion from pixels to the bytes of a pair-coded file. Both paths count colours,
 * choose a palette, build the finder on it and dither to indices; the framed one also lays the
 * content over a background, and both end in WritePaletteAndFile. The stages share the converter's
 * buffers, so their order is fixed and one object handles one conversion at a time. fileSize is
 * zero from the start of a conversion until its file is written.
 */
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
    // The finder and the dithering must use this same count, or an index could name an entry that
    // was not chosen.
    indexed.paletteCount = histogram.SelectPalette(buffers.palette);
    if (!finder.Build(buffers.palette, indexed.paletteCount)) {
        return false;
    }
    picture.DitherTo(indexPicture, finder, indexed.paletteCount);
    // Without a full set of 5000 indices every pixel takes entry 0 and the conversion goes on.
    const bool hasIndices = indexPicture.Data() != nullptr && indexPicture.DataSize() == kPixels;
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        indexed.indices[i] = hasIndices ? *indexPicture.Pixel(i) : 0;
    }
    return WritePaletteAndFile();
}

bool PictureConverter::ConvertFramed(const TrueColorImage& content, const PixelRect& placed, ColorItem background) {
    fileSize = 0;
    if (content.Width() != placed.width || content.Height() != placed.height || placed.x + placed.width > kWidth ||
        placed.y + placed.height > kHeight) {
        return false;
    }
    constexpr std::uint8_t kBackgroundIndex = 0;
    ColorHistogram& histogram = histogramOfLastConversion.emplace();
    histogram.AddFixedColor(background, kBackgroundIndex);
    histogram.Accumulate(content);
    IndexedPicture& indexed = buffers.picture;
    indexed.paletteCount = histogram.SelectPalette(buffers.palette);
    if (!finder.Build(buffers.palette, indexed.paletteCount)) {
        return false;
    }
    content.DitherTo(indexPicture, finder, indexed.paletteCount);
    const std::size_t contentPixels = std::size_t{placed.width} * placed.height;
    const bool hasIndices = indexPicture.Data() != nullptr && indexPicture.DataSize() == contentPixels;
    std::fill(std::begin(indexed.indices), std::end(indexed.indices), std::uint16_t{kBackgroundIndex});
    for (std::uint32_t y = 0; y < placed.height; ++y) {
        for (std::uint32_t x = 0; x < placed.width; ++x) {
            // With a rectangle 50 wide at x 25, y 0, content pixel (3, 2) is number 2 * 50 + 3 =
            // 103 and lands at 2 * 100 + 25 + 3 = 228.
            indexed.indices[(placed.y + y) * kWidth + placed.x + x] =
                hasIndices ? *indexPicture.Pixel(y * placed.width + x) : kBackgroundIndex;
        }
    }
    return WritePaletteAndFile();
}

bool PictureConverter::WritePaletteAndFile() {
    IndexedPicture& indexed = buffers.picture;
    // Entries past the chosen count are written as 0 and not left over from an earlier conversion.
    std::fill(std::begin(indexed.paletteWords), std::end(indexed.paletteWords), std::uint16_t{0});
    const std::uint32_t words = std::min(indexed.paletteCount, kPaletteWords);
    for (std::uint32_t i = 0; i < words; ++i) {
        const ColorItem& c = buffers.palette[i];
        indexed.paletteWords[i] = Rgb555(c.r, c.g, c.b);
    }
    // The writer refuses by returning 0, so the size serves as the success flag too.
    fileSize = WriteIndexedPicture(indexed, buffers.stream, file, sizeof file);
    return fileSize != 0;
}

}  // namespace pcp
