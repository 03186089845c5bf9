#include "driver/conversion_sequence.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "image/true_color_image.h"
#include "paircode/pair_dictionary.h"
#include "paircode/picture_encoder.h"
#include "paircode/picture_writer.h"
#include "planar/planar_image.h"
#include "quantize/color_histogram.h"
#include "quantize/nearest_color_finder.h"

void ConvertPicture(TrueColorImage& picture, ColorHistogram& histogram, NearestColorFinder& finder,
                    PlanarImage& indexPicture, ConversionBuffers& buffers) {
    picture.Resample(kPictureWidth, kPictureHeight);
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

namespace {

// Only a regular file that this run creates or empties may be removed after
// a failed write; a device, a pipe or a symbolic link is left alone.
bool MayRemoveOnFailure(const char* path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    return status.type() == std::filesystem::file_type::not_found ||
           status.type() == std::filesystem::file_type::regular;
}

}  // namespace

int WritePictureFile(const char* outputName, const ConversionBuffers& buffers) {
    static std::uint8_t file[kMaxPictureFileSize];
    const std::size_t length = FormatPictureFile(buffers, file);

    const bool removable = MayRemoveOnFailure(outputName);
    std::FILE* output = std::fopen(outputName, "wb");
    if (output == nullptr) {
        std::printf("Error creating output file '%s'\n", outputName);
        return 1;
    }
    bool written = std::fwrite(file, 1, length, output) == length;
    written = std::fclose(output) == 0 && written;
    if (!written) {
        std::error_code error;
        if (removable && std::filesystem::is_regular_file(std::filesystem::symlink_status(outputName, error))) {
            std::filesystem::remove(outputName, error);
        }
        std::printf("Error writing output file '%s'\n", outputName);
        return 1;
    }
    return 0;
}
