#include "util/picture_signatures.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pcp {
namespace {

using namespace std::string_view_literals;

constexpr std::array kSignatures{
    PictureSignature{{"\x89PNG\r\n\x1A\n"sv, 0}, {}, PictureFormat::kPng},
    PictureSignature{{"\xFF\xD8\xFF"sv, 0}, {}, PictureFormat::kJpeg},
    PictureSignature{{"GIF87a"sv, 0}, {}, PictureFormat::kGif},
    PictureSignature{{"GIF89a"sv, 0}, {}, PictureFormat::kGif},
    PictureSignature{{"RIFF"sv, 0}, {"WEBP"sv, 8}, PictureFormat::kWebp},
    // The information headers by their sizes: OS/2's 12, then 40, 52 and
    // 56 (with colour masks), OS/2's 64, 108 and 124.
    PictureSignature{{"BM"sv, 0}, {"\x0C\0\0\0"sv, 14}, PictureFormat::kBmp},
    PictureSignature{{"BM"sv, 0}, {"\x28\0\0\0"sv, 14}, PictureFormat::kBmp},
    PictureSignature{{"BM"sv, 0}, {"\x34\0\0\0"sv, 14}, PictureFormat::kBmp},
    PictureSignature{{"BM"sv, 0}, {"\x38\0\0\0"sv, 14}, PictureFormat::kBmp},
    PictureSignature{{"BM"sv, 0}, {"\x40\0\0\0"sv, 14}, PictureFormat::kBmp},
    PictureSignature{{"BM"sv, 0}, {"\x6C\0\0\0"sv, 14}, PictureFormat::kBmp},
    PictureSignature{{"BM"sv, 0}, {"\x7C\0\0\0"sv, 14}, PictureFormat::kBmp},
    // Little- and big-endian TIFF, and BigTIFF.
    PictureSignature{{"II*\0"sv, 0}, {}, PictureFormat::kTiff},
    PictureSignature{{"MM\0*"sv, 0}, {}, PictureFormat::kTiff},
    PictureSignature{{"II+\0"sv, 0}, {}, PictureFormat::kTiff},
    PictureSignature{{"MM\0+"sv, 0}, {}, PictureFormat::kTiff},
    // A HEIF file's first box names its kind by the brand after "ftyp"
    // (more brands may follow: RecognisePicture looks at them too).
    PictureSignature{{"ftypavif"sv, 4}, {}, PictureFormat::kAvif},
    PictureSignature{{"ftypavis"sv, 4}, {}, PictureFormat::kAvif},
    PictureSignature{{"ftypheic"sv, 4}, {}, PictureFormat::kHeic},
    PictureSignature{{"ftypheix"sv, 4}, {}, PictureFormat::kHeic},
    PictureSignature{{"ftypheim"sv, 4}, {}, PictureFormat::kHeic},
    PictureSignature{{"ftypheis"sv, 4}, {}, PictureFormat::kHeic},
    PictureSignature{{"ftyphevc"sv, 4}, {}, PictureFormat::kHeic},
    PictureSignature{{"ftyphevx"sv, 4}, {}, PictureFormat::kHeic},
};

// The brand of a HEIF picture among the compatible brands of a file type
// box (its size, "ftyp", the major brand, a version, then the compatible
// brands up to the box's end), as files naming only the general brands
// (mif1, msf1, miaf) as their major one tell their kind.
PictureFormat CompatibleBrand(const std::uint8_t* head, std::size_t size) {
    if (size < 16 || std::memcmp(head + 4, "ftyp", 4) != 0) {
        return PictureFormat::kUnknown;
    }
    const std::size_t boxSize = std::size_t{head[0]} << 24 | std::size_t{head[1]} << 16 | std::size_t{head[2]} << 8 |
                                head[3];
    const std::size_t end = std::min(size, boxSize);
    for (std::size_t at = 16; at + 4 <= end; at += 4) {
        for (const PictureSignature& signature : kSignatures) {
            const std::string_view& bytes = signature.first.bytes;
            if (signature.first.offset == 4 && bytes.substr(0, 4) == "ftyp" &&
                std::memcmp(head + at, bytes.data() + 4, 4) == 0) {
                return signature.format;
            }
        }
    }
    return PictureFormat::kUnknown;
}

}  // namespace

std::span<const PictureSignature> PictureSignatures() { return kSignatures; }

bool Matches(const SignaturePart& part, const std::uint8_t* bytes, std::size_t size) {
    return part.bytes.empty() || (size >= part.offset && size - part.offset >= part.bytes.size() &&
                                  std::memcmp(bytes + part.offset, part.bytes.data(), part.bytes.size()) == 0);
}

PictureFormat RecognisePicture(const std::uint8_t* head, std::size_t size, bool anyBmpHeader) {
    for (const PictureSignature& signature : kSignatures) {
        if (Matches(signature.first, head, size) && Matches(signature.second, head, size)) {
            return signature.format;
        }
    }
    if (anyBmpHeader && Matches(SignaturePart{"BM", 0}, head, size)) {
        return PictureFormat::kBmp;
    }
    return CompatibleBrand(head, size);
}

const char* PictureFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::kPng:
            return "PNG";
        case PictureFormat::kJpeg:
            return "JPEG";
        case PictureFormat::kWebp:
            return "WebP";
        case PictureFormat::kGif:
            return "GIF";
        case PictureFormat::kBmp:
            return "BMP";
        case PictureFormat::kTiff:
            return "TIFF";
        case PictureFormat::kHeic:
            return "HEIC";
        case PictureFormat::kAvif:
            return "AVIF";
        case PictureFormat::kUnknown:
            break;
    }
    return "unknown";
}

}  // namespace pcp
