/*
 * Judges what a conversion gave, for the fuzz targets: a refusal against the bytes of the BMP, a
 * converted file against the rules of its format. The cause of a refusal is worked out again from
 * the raw header bytes, so the reader's own answer is never taken as proof. The checks of a
 * conversion build on one another: size, decoding, palette words, then pixels. Both return an
 * empty string when all holds and otherwise a message naming the first thing that does not.
 */
#include "fuzzing/conversion_checks.h"

#include <bitset>
#include <string>

#include "paircode/picture_decoder.h"
#include "paircode/picture_format.h"
#include "util/little_endian.h"

using namespace pcp;

namespace fuzz_targets {
namespace {

// The header checks, written plainly: in file order, a byte past the end
// fails whichever check reads it. The refused field's offset beside.
ErrorDetail ExpectedHeaderRefusal(const std::uint8_t* data, std::size_t size, std::size_t& offset) {
    const auto byteIs = [&](std::size_t at, std::uint8_t value) { return at < size && data[at] == value; };
    if (!byteIs(0, 'B') || !byteIs(1, 'M')) {
        offset = 0;
        return ErrorDetail::kBmpSignature;
    }
    if (!byteIs(14, 40)) {
        offset = 14;
        return ErrorDetail::kBmpHeaderSize;
    }
    if (!byteIs(26, 1)) {
        offset = 26;
        return ErrorDetail::kBmpPlanes;
    }
    if (!byteIs(28, 24)) {
        offset = 28;
        return ErrorDetail::kBmpBitsPerPixel;
    }
    // The field is four bytes long, and a wrong byte anywhere in it is reported at its start: a
    // nonzero byte 33 still gives offset 30.
    for (std::size_t at = 30; at < 34; ++at) {
        if (!byteIs(at, 0)) {
            offset = 30;
            return ErrorDetail::kBmpCompression;
        }
    }
    // Getting here proves that at least 34 bytes exist, which lets CheckRefusal read width and
    // height at 18 to 25 without testing the size.
    return ErrorDetail::kNone;
}

}  // namespace

std::uint64_t ClaimedBmpPixels(const std::uint8_t* data, std::size_t size) {
    if (size < 26) {
        return 0;
    }
    const std::uint32_t height = ReadLe32(data + 22);
    // A negative height is negated modulo 2^32: 0xFFFFFFFF gives 1 row, 0x80000000 gives 2^31. The
    // product below is formed in 64 bits and cannot overflow.
    const std::uint64_t rows = (height & 0x80000000u) != 0 ? 0u - height : height;
    return std::uint64_t{ReadLe32(data + 18)} * rows;
}

// Expects an error that is set. The causes are tried in a fixed order and the first that applies
// must be the one reported, since a file can have several faults.
std::string CheckRefusal(const Error& error, const std::uint8_t* data, std::size_t size) {
    std::size_t offset = 0;
    const ErrorDetail header = ExpectedHeaderRefusal(data, size, offset);
    if (header != ErrorDetail::kNone) {
        return error.Code() == ErrorCode::kUnsupportedBmp && error.Detail() == header && error.HasOffset() &&
                       error.Offset() == offset
                   ? std::string()
                   : "a header fault is reported as another one: " + error.Message();
    }
    const std::uint32_t width = ReadLe32(data + 18);
    const std::uint32_t heightField = ReadLe32(data + 22);
    const std::uint32_t rows = heightField >= 0x80000000u ? 0u - heightField : heightField;
    const auto sized = [&](ErrorCode code, ErrorDetail detail, std::size_t at) {
        return error.Code() == code && error.Detail() == detail && error.Offset() == at &&
               error.PictureWidth() == width && error.PictureHeight() == (detail == ErrorDetail::kBmpHeight ? heightField : rows);
    };
    // Comes before the size checks because negating 0x80000000 gives the same value again, which
    // would otherwise pass for 2^31 rows.
    if (heightField == 0x80000000u) {
        return sized(ErrorCode::kUnsupportedBmp, ErrorDetail::kBmpHeight, 22)
                   ? std::string()
                   : "the most negative height is not refused as invalid: " + error.Message();
    }
    if (width == 0 || rows == 0) {
        return sized(ErrorCode::kUnsupportedBmp, ErrorDetail::kNoPixels, 18)
                   ? std::string()
                   : "a picture without pixels is refused for another reason: " + error.Message();
    }
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and seem within the
    // limit.
    if (static_cast<std::uint64_t>(width) * rows > kDefaultMaxPixels) {
        return sized(ErrorCode::kTooLarge, ErrorDetail::kPixelLimit, 18)
                   ? std::string()
                   : "a picture beyond the limit is refused for another reason: " + error.Message();
    }
    return error.Code() == ErrorCode::kOutOfMemory ? std::string()
                                                    : "a file with sound headers is refused: " + error.Message();
}

std::string CheckConversion(const std::vector<std::uint8_t>& file, bool ownPairWords) {
    if (file.size() < picture_format::kSmallestFileSize || file.size() > picture_format::kLargestFileSize) {
        return "a file of " + std::to_string(file.size()) + " bytes";
    }
    DecodedPicture decoded;
    Error fault;
    if ((fault = DecodePictureFile(file.data(), file.size(), decoded))) {
        return "the decoder refuses the converted picture: offset " + std::to_string(fault.Offset()) + ": " +
               fault.Message();
    }
    for (std::size_t at = picture_format::kPaletteOffset; at < picture_format::kHeaderSize; at += 2) {
        if ((ReadLe16(file.data() + at) & 0x8000) != 0) {
            return "the colour word at offset " + std::to_string(at) + " has bit 15 set";
        }
    }
    // The palette's words as one bit each of the 15-bit words (no word has
    // bit 15 set, as checked above): a pixel's word is looked up at once.
    std::bitset<0x8000> palette;
    for (std::uint32_t i = 0; i < picture_format::kPaletteWords; ++i) {
        palette.set(ReadLe16(file.data() + picture_format::kPaletteOffset + 2 * i));
    }
    const bool paletteHasWhite = palette.test(0x7FFF);
    for (std::uint32_t i = 0; i < picture_format::kPixels; ++i) {
        // The range test goes first because bitset::test throws for an index of 0x8000 or more.
        const bool inPalette = decoded.pixels[i] < 0x8000 && palette.test(decoded.pixels[i]);
        if (!ownPairWords && !inPalette) {
            return "pixel " + std::to_string(i) + " shows a colour outside the palette";
        }
        // Matters only with ownPairWords, as the check above already stops every other colour
        // missing from the palette.
        if (decoded.pixels[i] == 0x7FFF && !paletteHasWhite) {
            return "pixel " + std::to_string(i) + " shows white where the palette has none";
        }
    }
    return std::string();
}


}  // namespace fuzz_targets
