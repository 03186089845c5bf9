#pragma once

#include <cstddef>
#include <cstdint>

namespace pcp::codecs {

enum class InputFormat { kUnknown, kPng, kJpeg, kWebp, kGif, kBmp, kTiff, kHeic, kAvif };

// The bytes a format's files start with that tell it apart from the others:
// enough for the brands of a HEIF file's first box.
inline constexpr std::size_t kFormatSignatureSize = 64;

// The format of a file from its first bytes (up to kFormatSignatureSize),
// whatever its name says.
InputFormat RecogniseFormat(const std::uint8_t* head, std::size_t size);

// "PNG", "JPEG", "WebP", "GIF", "BMP", "TIFF", "HEIC", "AVIF"; "unknown" for
// kUnknown.
const char* FormatName(InputFormat format);

}  // namespace pcp::codecs
