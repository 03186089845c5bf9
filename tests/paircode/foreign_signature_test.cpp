// Files of other formats are named as such by the decoder, through both
// front doors, before any check of the pair-coded format; pictures that
// merely resemble a signature still decode.
#include "paircode/foreign_signature.h"

#include <gtest/gtest.h>
#include <paircoded/paircoded.h>

#include <paircoded/paircoded.hpp>
#include <set>
#include <string>
#include <vector>

#include "driver/bmp_writer.h"
#include "driver/png_writer.h"
#include "paircode/picture_format.h"
#include "support/bmp_builder.h"
#include "support/picture_file_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using viewer_testing::OneColorRows;
using viewer_testing::PictureFileBuilder;

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct ForeignCase {
    const char* label;
    Bytes head;  // the start of a real file of the format
    std::string looksLike;
};

std::vector<ForeignCase> ForeignCases() {
    using namespace std::string_view_literals;
    const std::uint8_t pixel[3] = {10, 20, 30};
    return {
        {"PNG", Of("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"sv), "a PNG picture"},
        {"PNG by the library's writer", pcp::FormatPng(pixel, 1, 1), "a PNG picture"},
        {"JPEG (JFIF)", Of("\xFF\xD8\xFF\xE0\0\x10JFIF\0"sv), "a JPEG picture"},
        {"JPEG (Exif)", Of("\xFF\xD8\xFF\xE1\x12\x34" "Exif\0\0"sv), "a JPEG picture"},
        {"GIF87a", Of("GIF87a\x0A\0\x0A\0"sv), "a GIF picture"},
        {"GIF89a", Of("GIF89a\x0A\0\x0A\0"sv), "a GIF picture"},
        {"WebP", Of("RIFF\x24\0\0\0WEBPVP8 "sv), "a WebP picture"},
        {"BMP by the library's writer", pcp::FormatBmp(pixel, 1, 1), "a BMP picture"},
        {"BMP, core header", Of("BM\x1A\0\0\0\0\0\0\0\x1A\0\0\0\x0C\0\0\0"sv), "a BMP picture"},
        {"BMP, version 5 header", Of("BM\x8A\0\0\0\0\0\0\0\x8A\0\0\0\x7C\0\0\0"sv), "a BMP picture"},
        {"TIFF, little-endian", Of("II*\0\x08\0\0\0"sv), "a TIFF picture"},
        {"TIFF, big-endian", Of("MM\0*\0\0\0\x08"sv), "a TIFF picture"},
        {"BigTIFF", Of("II+\0\x08\0\0\0"sv), "a TIFF picture"},
        {"HEIC", Of("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic"sv), "a HEIC picture"},
        // The general brand first, the picture's among the compatible ones,
        // as the decoders tell it.
        {"HEIC behind mif1", Of("\0\0\0\x18" "ftypmif1\0\0\0\0mif1heic"sv), "a HEIC picture"},
        {"HEIF", Of("\0\0\0\x14" "ftypmif1\0\0\0\0miaf"sv), "a HEIF picture"},
        {"AVIF", Of("\0\0\0\x1C" "ftypavif\0\0\0\0avifmif1"sv), "an AVIF picture"},
        {"MP4", Of("\0\0\0\x20" "ftypisom\0\0\x02\0isomiso2"sv), "an ISO media file (MP4, HEIF and the like)"},
        {"JPEG XL container", Of("\0\0\0\x0CJXL \r\n\x87\n"sv), "a JPEG XL picture"},
        {"JPEG 2000", Of("\0\0\0\x0CjP  \r\n\x87\n"sv), "a JPEG 2000 picture"},
        {"JPEG 2000 codestream", Of("\xFF\x4F\xFF\x51\0\x2F"sv), "a JPEG 2000 picture"},
        {"PDF", Of("%PDF-1.7\n"sv), "a PDF document"},
        {"PostScript", Of("%!PS-Adobe-3.0\n"sv), "a PostScript document"},
        {"ZIP", Of("PK\x03\x04\x14\0\0\0\x08\0"sv), "a ZIP archive"},
        {"empty ZIP", Of("PK\x05\x06\0\0\0\0"sv), "a ZIP archive"},
        {"gzip", Of("\x1F\x8B\x08\0\0\0\0\0"sv), "a gzip file"},
        {"xz", Of("\xFD" "7zXZ\0\0\x04"sv), "an xz file"},
        {"zstd", Of("\x28\xB5\x2F\xFD\x24\x05"sv), "a zstd file"},
        {"7z", Of("7z\xBC\xAF\x27\x1C\0\x04"sv), "a 7z archive"},
    };
}

void ExpectNamedForeign(const Bytes& bytes, const std::string& looksLike) {
    const std::string message = "not a pair-coded picture (it looks like " + looksLike + ")";
    pcp::RgbPicture picture;
    const pcp::Error error = pcp::Decode(bytes.data(), bytes.size(), picture);
    EXPECT_EQ(error.Code(), pcp::ErrorCode::kDamagedPicture);
    EXPECT_TRUE(error.HasOffset());
    EXPECT_EQ(error.Offset(), 0u);
    EXPECT_EQ(error.Message(), message);

    pcp_error cError;
    unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3];
    EXPECT_EQ(pcp_decode(bytes.data(), bytes.size(), rgb, &cError), PCP_ERROR_DAMAGED);
    EXPECT_EQ(cError.offset, 0u);
    EXPECT_EQ(std::string(cError.message), message);
}

// Whatever the length: the head alone would fail the size check, and a file
// of the largest picture's size would otherwise fail on its codes.
TEST(ForeignSignature, OtherFormatsAreNamedBeforeAnyCheckOfTheFormat) {
    for (const ForeignCase& foreign : ForeignCases()) {
        SCOPED_TRACE(foreign.label);
        ExpectNamedForeign(foreign.head, foreign.looksLike);
        Bytes padded = foreign.head;
        padded.resize(pcp::picture_format::kLargestFileSize, 0x55);
        ExpectNamedForeign(padded, foreign.looksLike);
        padded.resize(pcp::picture_format::kLargestFileSize + 1, 0x55);
        ExpectNamedForeign(padded, foreign.looksLike);
    }
}

// Signatures cut short, or put at another offset, are not recognised: the
// format's own checks then speak.
TEST(ForeignSignature, NearMissesMeetTheFormatsOwnChecks) {
    using namespace std::string_view_literals;
    for (const Bytes& bytes : {Of("\x89PNG\r\n\x1A"sv), Of("RIFF\x24\0\0\0AVI LIST"sv), Of("ftypheic"sv),
                               Of("BM\x1A\0\0\0\0\0\0\0\x1A\0\0\0\x0D\0\0\0"sv), Of("GIF8"sv)}) {
        pcp::RgbPicture picture;
        const pcp::Error error = pcp::Decode(bytes.data(), bytes.size(), picture);
        EXPECT_EQ(error.Code(), pcp::ErrorCode::kDamagedPicture);
        EXPECT_EQ(error.Message().rfind("the file is ", 0), 0u) << error.Message();
        EXPECT_EQ(pcp::RecogniseForeignFormat(bytes.data(), bytes.size()), "");
    }
}

// Palette words spelling the start of a signature are still colours: a
// picture whose first colour is "BM" (0x4D42, a brown that photographs of
// wood or coffee are full of) decodes.
TEST(ForeignSignature, PicturesThatStartLikeASignatureDecode) {
    for (std::uint16_t first : {std::uint16_t{0x4D42}, std::uint16_t{0x5089}, std::uint16_t{0x4947}}) {
        PictureFileBuilder file;
        file.palette[0] = first;
        file.palette[1] = 0x4E47;  // "GN": with 0x5089 before it, "\x89PNG" but no more
        file.codes = OneColorRows(0, 50);
        const Bytes bytes = file.Build();
        pcp::RgbPicture picture;
        EXPECT_FALSE(pcp::Decode(bytes.data(), bytes.size(), picture)) << first;
    }
    // And the files that the writers make of the samples, with either
    // palette, besides the recorded ones.
    std::vector<Bytes> written;
    for (const char* name : {"coffee", "astronaut"}) {
        const std::string root = std::string(PCP_SOURCE_DIR);
        written.push_back(testing_support::ReadFile(root + "/tests/data/" + name + ".pcp"));
        for (pcp::Palette palette : {pcp::Palette::kReference, pcp::Palette::kBest}) {
            Bytes file;
            ASSERT_FALSE(pcp::EncodeBmpFile(root + "/samples/" + name + ".bmp", palette, file));
            written.push_back(file);
        }
    }
    for (const Bytes& bytes : written) {
        pcp::RgbPicture picture;
        const pcp::Error error = pcp::Decode(bytes.data(), bytes.size(), picture);
        EXPECT_FALSE(error) << error.Message();
    }
}

// No signature may be weak enough to turn away a picture that a writer made:
// either it has a byte that no writer puts where it stands (bit 7 of a
// colour word's high byte, at an odd offset below 384), or it needs at least
// two whole colour words, in order, at the start of the file.
TEST(ForeignSignature, EverySignatureIsOneThatNoWriterCanMakeByChance) {
    std::vector<pcp::ForeignSignature> signatures(pcp::ForeignSignatures().begin(), pcp::ForeignSignatures().end());
    for (const pcp::PictureSignature& picture : pcp::PictureSignatures()) {
        signatures.push_back({picture.first, picture.second, pcp::PictureFormatName(picture.format)});
    }
    // A HEIF file's compatible brands are looked at only behind "ftyp".
    signatures.push_back({{"ftyp", 4}, {}, "a HEIF picture by a compatible brand"});
    for (const pcp::ForeignSignature& signature : signatures) {
        SCOPED_TRACE(std::string(signature.name));
        std::set<std::size_t> fixedBytes;
        bool impossible = false;
        for (const pcp::SignaturePart& part : {signature.first, signature.second}) {
            for (std::size_t i = 0; i < part.bytes.size(); ++i) {
                const std::size_t offset = part.offset + i;
                fixedBytes.insert(offset);
                impossible = impossible || (offset % 2 == 1 && offset < pcp::picture_format::kHeaderSize &&
                                            (static_cast<std::uint8_t>(part.bytes[i]) & 0x80) != 0);
            }
        }
        std::size_t wholeWords = 0;
        for (std::size_t offset : fixedBytes) {
            wholeWords += offset % 2 == 0 && fixedBytes.count(offset + 1) != 0 ? 1 : 0;
        }
        EXPECT_TRUE(impossible || wholeWords >= 2) << wholeWords << " whole colour words";
    }
}

}  // namespace
