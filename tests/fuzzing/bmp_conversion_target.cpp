#include <algorithm>
#include <iterator>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "driver/bmp_format.h"
#include "driver/bmp_reader.h"
#include "fuzzing/fuzz_targets.h"
#include "paircode/picture_decoder.h"
#include "paircode/picture_format.h"
#include "util/little_endian.h"

using namespace pcp;

// Every BMP a user hands the converter, at the speed a fuzzer needs: read
// from memory and converted through the library's front door, as bmp2pcp
// converts. The slower comparisons of the readers (streams, pipes, files,
// whole loads) are the bmp_reading target's.
namespace fuzz_targets {
namespace {

// The header checks, written plainly: in file order, a byte past the end
// fails whichever check reads it.
BmpRefusal ExpectedHeaderRefusal(const std::uint8_t* data, std::size_t size) {
    const auto byteIs = [&](std::size_t at, std::uint8_t value) { return at < size && data[at] == value; };
    if (!byteIs(0, 'B') || !byteIs(1, 'M')) {
        return BmpRefusal::kNotBmp;
    }
    if (!byteIs(14, 40)) {
        return BmpRefusal::kNotVersion3;
    }
    if (!byteIs(26, 1)) {
        return BmpRefusal::kNotOnePlane;
    }
    if (!byteIs(28, 24)) {
        return BmpRefusal::kNot24Bit;
    }
    for (std::size_t at = 30; at < 34; ++at) {
        if (!byteIs(at, 0)) {
            return BmpRefusal::kCompressed;
        }
    }
    return BmpRefusal::kNone;
}

// The refusal must be the one the header's bytes call for, with the code and
// offset of its field and, for the size checks, the size the header claims.
std::string CheckRefusal(const Error& error, const std::uint8_t* data, std::size_t size) {
    const BmpRefusal header = ExpectedHeaderRefusal(data, size);
    if (header != BmpRefusal::kNone) {
        return error.Code() == ErrorCode::kUnsupportedBmp && error.Offset() == BmpRefusalOffset(header)
                   ? std::string()
                   : "a header fault is reported as another one: " + error.Message();
    }
    const std::uint32_t width = ReadLe32(data + 18);
    const std::uint32_t heightField = ReadLe32(data + 22);
    const std::uint32_t rows = heightField >= 0x80000000u ? 0u - heightField : heightField;
    const auto names = [&](const std::string& text) { return error.Message().find(text) != std::string::npos; };
    if (heightField == 0x80000000u) {
        return error.Code() == ErrorCode::kUnsupportedBmp && names("invalid height")
                   ? std::string()
                   : "the most negative height is not refused as invalid: " + error.Message();
    }
    if (width == 0 || rows == 0) {
        return error.Code() == ErrorCode::kUnsupportedBmp &&
                       names("(width " + std::to_string(width) + ", height " + std::to_string(rows) + ")")
                   ? std::string()
                   : "a picture without pixels is refused for another reason: " + error.Message();
    }
    if (static_cast<std::uint64_t>(width) * rows > kMaxBmpPixels) {
        return error.Code() == ErrorCode::kTooLarge &&
                       names(std::to_string(width) + " x " + std::to_string(rows) + " pixels")
                   ? std::string()
                   : "a picture beyond the limit is refused for another reason: " + error.Message();
    }
    return error.Code() == ErrorCode::kOutOfMemory ? std::string()
                                                    : "a file with sound headers is refused: " + error.Message();
}

// A converted picture must be a file that the decoder accepts with no bit 15
// set in its colour words. The reference method's pixels, pair references
// included, all show palette colours; the best method's pair references show
// words of their own, but white (the key colour) only where the palette has
// it, as it does only for pixels that were white.
std::string CheckConversion(const std::vector<std::uint8_t>& file, bool ownPairWords) {
    if (file.size() < picture_format::kSmallestFileSize || file.size() > picture_format::kLargestFileSize) {
        return "a file of " + std::to_string(file.size()) + " bytes";
    }
    DecodedPicture decoded;
    DecodeFault fault;
    if (!DecodePictureFile(file.data(), file.size(), decoded, fault)) {
        return "the decoder refuses the converted picture: offset " + std::to_string(fault.offset) + ": " +
               fault.message;
    }
    for (std::size_t at = picture_format::kPaletteOffset; at < picture_format::kHeaderSize; at += 2) {
        if ((ReadLe16(file.data() + at) & 0x8000) != 0) {
            return "the colour word at offset " + std::to_string(at) + " has bit 15 set";
        }
    }
    std::uint16_t palette[picture_format::kPaletteWords];
    for (std::uint32_t i = 0; i < picture_format::kPaletteWords; ++i) {
        palette[i] = ReadLe16(file.data() + picture_format::kPaletteOffset + 2 * i);
    }
    const bool paletteHasWhite = std::find(std::begin(palette), std::end(palette), 0x7FFF) != std::end(palette);
    for (std::uint32_t i = 0; i < picture_format::kPixels; ++i) {
        const bool inPalette = std::find(std::begin(palette), std::end(palette), decoded.pixels[i]) != std::end(palette);
        if (!ownPairWords && !inPalette) {
            return "pixel " + std::to_string(i) + " shows a colour outside the palette";
        }
        if (decoded.pixels[i] == 0x7FFF && !paletteHasWhite) {
            return "pixel " + std::to_string(i) + " shows white where the palette has none";
        }
    }
    return std::string();
}

}  // namespace

// Pictures the best method is tried on: it reads every pixel, so a few
// header bytes claiming the largest picture would cost the fuzzer seconds.
constexpr std::uint64_t kMostBestPixels = std::uint64_t{1} << 22;

std::uint64_t ClaimedPixels(const std::uint8_t* data, std::size_t size) {
    namespace bmp = bmp_format;
    if (size < bmp::kHeightOffset + 4) {
        return 0;
    }
    const auto height = static_cast<std::int32_t>(ReadLe32(data + bmp::kHeightOffset));
    const std::uint64_t rows =
        height < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(height)) : height;
    return std::uint64_t{ReadLe32(data + bmp::kWidthOffset)} * rows;
}

std::string BmpConversion(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file;
    const Error reference = EncodeBmp(data, size, Palette::kReference, file);
    std::string fault;
    if (reference) {
        if (size == 0) {
            return reference.Code() == ErrorCode::kInvalidArgument ? std::string() : "empty input not called an error";
        }
        fault = CheckRefusal(reference, data, size);
    } else {
        fault = CheckConversion(file, false);
    }
    if (!fault.empty() || ClaimedPixels(data, size) > kMostBestPixels) {
        return fault;
    }
    // The best method takes and refuses the same files, but for a width its
    // sums cannot hold.
    const Error best = EncodeBmp(data, size, Palette::kBest, file);
    if (best.Code() != reference.Code() && best.Code() != ErrorCode::kTooLarge) {
        return "the best method says '" + best.Message() + "' where the reference method says '" +
               reference.Message() + "'";
    }
    return best ? std::string() : CheckConversion(file, true);
}

}  // namespace fuzz_targets
