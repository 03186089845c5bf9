#include "paircode/foreign_signature.h"

#include <array>
#include <cstring>

namespace pcp {
namespace {

using namespace std::string_view_literals;

// Why none of these, nor the pictures' (util/picture_signatures.cpp), can
// be mistaken for a pair-coded picture: the file
// starts with 64 palette words and the pair table, 15-bit colours whose
// bit 15 every writer of the format leaves 0, so no file made by a writer
// has bit 7 set in a byte at an odd offset below 384. The JPEG, gzip, zstd
// and 7z signatures have such a byte: no written file starts with them.
// The others would need the palette to open with given colour words in a
// given order (the palette runs from the most frequent colour down): two
// words for TIFF, the ZIP and PostScript signatures and a JPEG 2000
// codestream; three or more for the rest, and BMP is recognised by its
// header's size at offset 14 as well as "BM", which alone is one colour.
// A second, independent check of the same kind: every recorded file in
// tests/data still decodes.
constexpr std::array kSignatures{
    // ISO media files name their kind in the brand after "ftyp".
    ForeignSignature{{"ftypmif1"sv, 4}, {}, "a HEIF picture"},
    ForeignSignature{{"ftypmsf1"sv, 4}, {}, "a HEIF picture"},
    ForeignSignature{{"ftyp"sv, 4}, {}, "an ISO media file (MP4, HEIF and the like)"},
    ForeignSignature{{"\0\0\0\x0CJXL \r\n\x87\n"sv, 0}, {}, "a JPEG XL picture"},
    ForeignSignature{{"\0\0\0\x0CjP  \r\n\x87\n"sv, 0}, {}, "a JPEG 2000 picture"},
    ForeignSignature{{"\xFF\x4F\xFF\x51"sv, 0}, {}, "a JPEG 2000 picture"},
    ForeignSignature{{"%PDF-"sv, 0}, {}, "a PDF document"},
    ForeignSignature{{"%!PS"sv, 0}, {}, "a PostScript document"},
    ForeignSignature{{"PK\x03\x04"sv, 0}, {}, "a ZIP archive"},
    ForeignSignature{{"PK\x05\x06"sv, 0}, {}, "a ZIP archive"},
    ForeignSignature{{"\x1F\x8B"sv, 0}, {}, "a gzip file"},
    ForeignSignature{{"\xFD" "7zXZ\0"sv, 0}, {}, "an xz file"},
    ForeignSignature{{"\x28\xB5\x2F\xFD"sv, 0}, {}, "a zstd file"},
    ForeignSignature{{"7z\xBC\xAF\x27\x1C"sv, 0}, {}, "a 7z archive"},
};

}  // namespace

std::span<const ForeignSignature> ForeignSignatures() { return kSignatures; }

std::string_view RecogniseForeignFormat(const std::uint8_t* bytes, std::size_t size) {
    // A BMP only by the size of a header its decoder reads: "BM" alone is
    // one colour word.
    switch (RecognisePicture(bytes, size, false)) {
        case PictureFormat::kPng:
            return "a PNG picture";
        case PictureFormat::kJpeg:
            return "a JPEG picture";
        case PictureFormat::kWebp:
            return "a WebP picture";
        case PictureFormat::kGif:
            return "a GIF picture";
        case PictureFormat::kBmp:
            return "a BMP picture";
        case PictureFormat::kTiff:
            return "a TIFF picture";
        case PictureFormat::kHeic:
            return "a HEIC picture";
        case PictureFormat::kAvif:
            return "an AVIF picture";
        case PictureFormat::kUnknown:
            break;
    }
    for (const ForeignSignature& signature : kSignatures) {
        if (Matches(signature.first, bytes, size) && Matches(signature.second, bytes, size)) {
            return signature.name;
        }
    }
    return {};
}

}  // namespace pcp
