#include "driver/conversion_sequence.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image/true_color_image.h"
#include "paircode/pair_dictionary.h"
#include "paircode/picture_encoder.h"
#include "paircode/picture_writer.h"
#include "planar/planar_image.h"
#include "quantize/color_histogram.h"
#include "quantize/nearest_color_finder.h"
#include "util/output_file.h"

void ConvertPicture(TrueColorImage& picture, ColorHistogram& histogram, NearestColorFinder& finder,
                    PlanarImage& indexPicture, ConversionBuffers& buffers) {
    picture.Resample(kPictureWidth, kPictureHeight);
    ConvertResampledPicture(picture, histogram, finder, indexPicture, buffers);
}

void ConvertResampledPicture(const TrueColorImage& picture, ColorHistogram& histogram, NearestColorFinder& finder,
                             PlanarImage& indexPicture, ConversionBuffers& buffers) {
    histogram.Accumulate(picture);
    buffers.paletteCount = histogram.SelectPalette(buffers.palette);
    finder.Build(buffers.palette, buffers.paletteCount);
    picture.DitherTo(indexPicture, finder, buffers.paletteCount);

    // Words beyond the chosen colours carry no colour; 0 keeps files
    // reproducible.
    std::fill(std::begin(buffers.paletteWords), std::end(buffers.paletteWords), std::uint16_t{0});
    const std::uint32_t words = std::min<std::uint32_t>(buffers.paletteCount, kPaletteWords);
    for (std::uint32_t i = 0; i < words; ++i) {
        const ColorItem& c = buffers.palette[i];
        buffers.paletteWords[i] = Rgb555(c.r, c.g, c.b);
    }

    const bool hasIndices = indexPicture.Data() != nullptr && indexPicture.DataSize() == kPicturePixels;
    for (std::uint32_t i = 0; i < kPicturePixels; ++i) {
        buffers.indices[i] = hasIndices ? *indexPicture.Pixel(i) : 0;
    }

    BuildPairDictionary(buffers.indices, kPictureWidth, kPictureHeight);
    buffers.codeLength = EncodePicture(buffers.indices, buffers.codes, kCodeBufferSize, kPictureWidth, kPictureHeight);
}

std::size_t FormatPictureFile(const ConversionBuffers& buffers, std::uint8_t* file) {
    FormatPictureHeader(file, buffers.paletteWords);
    const std::uint32_t length = std::min(buffers.codeLength, kCodeBufferSize);
    for (std::uint32_t i = 0; i < length; ++i) {
        file[kPictureHeaderSize + i] = static_cast<std::uint8_t>(buffers.codes[i] & 0xFF);
    }
    return kPictureHeaderSize + length;
}

int WritePictureFile(const char* outputName, const ConversionBuffers& buffers) {
    static std::uint8_t file[kMaxPictureFileSize];
    const std::size_t length = FormatPictureFile(buffers, file);
    const pcp::OutputStatus status = pcp::WriteOutputFile(outputName, file, length);
    if (status.FailedToCreate()) {
        std::printf("Error creating output file '%s'\n", outputName);
        return 1;
    }
    if (!status.Succeeded()) {
        std::printf("Error writing output file '%s'\n", outputName);
        return 1;
    }
    return 0;
}
