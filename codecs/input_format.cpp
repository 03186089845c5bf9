/*
 * Tells picture formats apart by comparing the first bytes of a file with known signatures. Fixed
 * signatures are tried first; what matches none of them is examined as a HEIF file, whose brands
 * decide between HEIC and AVIF. Too few bytes simply fail to match, so short or empty input comes
 * out as unknown.
 */
#include "codecs/input_format.h"

#include <algorithm>
#include <cstring>

namespace pcp::codecs {
namespace {

// The size is tested before the comparison, so nothing past the end of `head` is read. The length
// is passed explicitly because some signatures contain zero bytes, where strlen would stop.
bool StartsWith(const std::uint8_t* head, std::size_t size, std::size_t at, const char* text, std::size_t length) {
    return size >= at + length && std::memcmp(head + at, text, length) == 0;
}

// A HEIF file (HEIC or AVIF) starts with its file type box: its size, "ftyp",
// the major brand, a version, then compatible brands up to the box's end.
// Files that name only the general brands (mif1, msf1, miaf) are told apart
// by the others they name.
InputFormat HeifFormat(const std::uint8_t* head, std::size_t size) {
    if (!StartsWith(head, size, 4, "ftyp", 4) || size < 12) {
        return InputFormat::kUnknown;
    }
    // The box size is big-endian: 00 00 00 18 gives 24. Widening each byte before its shift keeps
    // a high first byte out of the sign bit of an int.
    const std::size_t boxSize = std::size_t{head[0]} << 24 | std::size_t{head[1]} << 16 | std::size_t{head[2]} << 8 |
                                head[3];
    // Brands are sought neither beyond the bytes at hand nor beyond the box, where other data
    // follows.
    const std::size_t end = std::min(size, boxSize);
    const auto brandFormat = [&](std::size_t at) {
        for (const char* brand : {"avif", "avis"}) {
            if (StartsWith(head, end, at, brand, 4)) {
                return InputFormat::kAvif;
            }
        }
        for (const char* brand : {"heic", "heix", "heim", "heis", "hevc", "hevx"}) {
            if (StartsWith(head, end, at, brand, 4)) {
                return InputFormat::kHeic;
            }
        }
        return InputFormat::kUnknown;
    };
    // The major brand decides when it is a specific one; the compatible brands count only after a
    // general or unfamiliar one.
    if (const InputFormat major = brandFormat(8); major != InputFormat::kUnknown) {
        return major;
    }
    // Bytes 8 to 11 hold the major brand and 12 to 15 the version, so the list starts at 16. In a
    // box of 24 bytes, the brands at 16 and 20 are tried and the first one known wins.
    for (std::size_t at = 16; at + 4 <= end; at += 4) {
        if (const InputFormat compatible = brandFormat(at); compatible != InputFormat::kUnknown) {
            return compatible;
        }
    }
    return InputFormat::kUnknown;
}

}  // namespace

InputFormat RecogniseFormat(const std::uint8_t* head, std::size_t size) {
    if (StartsWith(head, size, 0, "\x89PNG\r\n\x1A\n", 8)) {
        return InputFormat::kPng;
    }
    if (StartsWith(head, size, 0, "\xFF\xD8\xFF", 3)) {
        return InputFormat::kJpeg;
    }
    // RIFF also wraps sound and video, so the type at byte 8 must match too; bytes 4 to 7 hold a
    // size that varies.
    if (StartsWith(head, size, 0, "RIFF", 4) && StartsWith(head, size, 8, "WEBP", 4)) {
        return InputFormat::kWebp;
    }
    if (StartsWith(head, size, 0, "GIF87a", 6) || StartsWith(head, size, 0, "GIF89a", 6)) {
        return InputFormat::kGif;
    }
    if (StartsWith(head, size, 0, "BM", 2)) {
        return InputFormat::kBmp;
    }
    // Little- and big-endian TIFF, and BigTIFF.
    if (StartsWith(head, size, 0, "II*\0", 4) || StartsWith(head, size, 0, "MM\0*", 4) ||
        StartsWith(head, size, 0, "II+\0", 4) || StartsWith(head, size, 0, "MM\0+", 4)) {
        return InputFormat::kTiff;
    }
    return HeifFormat(head, size);
}

// The switch has no default, so a compiler can warn when a new format lacks a name.
const char* FormatName(InputFormat format) {
    switch (format) {
        case InputFormat::kPng:
            return "PNG";
        case InputFormat::kJpeg:
            return "JPEG";
        case InputFormat::kWebp:
            return "WebP";
        case InputFormat::kGif:
            return "GIF";
        case InputFormat::kBmp:
            return "BMP";
        case InputFormat::kTiff:
            return "TIFF";
        case InputFormat::kHeic:
            return "HEIC";
        case InputFormat::kAvif:
            return "AVIF";
        case InputFormat::kUnknown:
            break;
    }
    return "unknown";
}

}  // namespace pcp::codecs
