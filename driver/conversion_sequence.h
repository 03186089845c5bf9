#pragma once

#include <cstddef>
#include <cstdint>

#include "image/color_item.h"

class TrueColorImage;
class ColorHistogram;
class NearestColorFinder;
class PlanarImage;

// Every pair-coded picture is 100 x 50 pixels.
inline constexpr std::uint32_t kPictureWidth = 100;
inline constexpr std::uint32_t kPictureHeight = 50;
inline constexpr std::uint32_t kPicturePixels = kPictureWidth * kPictureHeight;
inline constexpr std::uint32_t kCodeBufferSize = 50000;
inline constexpr std::uint32_t kMaxPictureFileSize = 384 + kCodeBufferSize;

// The fixed-size buffers of one conversion, owned by the caller.
struct ConversionBuffers {
    ColorItem palette[256];
    std::uint32_t paletteCount;        // colours chosen, at most 64
    std::uint16_t paletteWords[64];    // Rgb555 of palette 0 .. paletteCount - 1, the rest 0
    std::uint16_t indices[kPicturePixels];
    std::uint16_t codes[kCodeBufferSize];
    std::uint32_t codeLength;          // elements of the code stream, header included
};

// Runs every conversion stage on the loaded picture, which is resampled in
// place: 100 x 50, histogram, palette, finder, dithering into the index
// picture, palette words, index array, pair dictionary and code stream.
void ConvertPicture(TrueColorImage& picture, ColorHistogram& histogram, NearestColorFinder& finder,
                    PlanarImage& indexPicture, ConversionBuffers& buffers);

// The stages after resampling, for a picture that is already 100 x 50.
void ConvertResampledPicture(const TrueColorImage& picture, ColorHistogram& histogram, NearestColorFinder& finder,
                             PlanarImage& indexPicture, ConversionBuffers& buffers);

// Lays out the whole pair-coded picture file; returns its length, which is
// at most kMaxPictureFileSize bytes.
std::size_t FormatPictureFile(const ConversionBuffers& buffers, std::uint8_t* file);

// Writes the picture to the output file (see pcp::OutputFile: the file is
// replaced whole or left as it was). Returns the run's status: 0 written;
// 1 after printing a message when the file cannot be created or written.
int WritePictureFile(const char* outputName, const ConversionBuffers& buffers);
