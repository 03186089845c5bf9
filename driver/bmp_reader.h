#pragma once

#include <cstdint>
#include <cstdio>

#include "image/true_color_image.h"

// Largest picture the readers accept: 2^28 pixels, 2 GiB when held whole at
// 8 bytes a pixel. The converter's reader holds far less, but both accept the
// same files, and a small file that claims an enormous picture is refused at
// once rather than read as a sea of missing (white) pixels.
inline constexpr std::uint32_t kMaxBmpPixels = 1u << 28;

// Reads an uncompressed 24-bit BMP with the 40-byte information header from
// the start of `input` into `picture`, reading forward only. Bottom-up files
// (positive height) and top-down files (negative height) both give a picture
// with row 0 at the top. Pixel bytes past the end of the file read as 255.
//
// On failure prints one message naming the reason on standard output and
// returns false; the stream is left open either way.
bool ReadBmp(std::FILE* input, const char* fileName, TrueColorImage& picture);

// Same checks and messages as ReadBmp, but delivers the picture already
// resampled to newWidth x newHeight, byte for byte what ReadBmp followed by
// TrueColorImage::Resample gives. Only the source pixels that the resampling
// reads are taken from the file (seeking past the rest where the stream
// allows), so time and memory depend on the target size, not the input's.
bool ReadBmpResampled(std::FILE* input, const char* fileName, std::uint32_t newWidth, std::uint32_t newHeight,
                      TrueColorImage& picture);
