#pragma once

// The first bytes by which the picture formats that this system reads are
// told apart, stated once: the decoders choose a format by them, and the
// pair-coded picture's decoder names a file of another format by them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pcp {

enum class PictureFormat { kUnknown, kPng, kJpeg, kWebp, kGif, kBmp, kTiff, kHeic, kAvif };

// A stretch of bytes that a format puts at a fixed offset.
struct SignaturePart {
    std::string_view bytes;
    std::size_t offset = 0;
};

// A file of `format` starts so: every part matches (an empty second part
// matches anything).
struct PictureSignature {
    SignaturePart first;
    SignaturePart second;
    PictureFormat format;
};

// Every signature, the BMP ones by the sizes of the information headers
// that the BMP decoder reads.
std::span<const PictureSignature> PictureSignatures();

[[nodiscard]] bool Matches(const SignaturePart& part, const std::uint8_t* bytes, std::size_t size);

// The picture format of a file from its first bytes (a HEIF file's brands
// may lie up to 64 bytes in). A file that starts "BM" with a header of
// another size is a BMP too when `anyBmpHeader`: its decoder then says why
// it is not read.
inline constexpr std::size_t kPictureSignatureSize = 64;
PictureFormat RecognisePicture(const std::uint8_t* head, std::size_t size, bool anyBmpHeader);

// "PNG", "JPEG", "WebP", "GIF", "BMP", "TIFF", "HEIC", "AVIF"; "unknown".
const char* PictureFormatName(PictureFormat format);

}  // namespace pcp
