#include <memory>
#include <string>

#include "driver/bmp_reader.h"
#include "driver/conversion_sequence.h"
#include "fuzzing/fuzz_targets.h"
#include "paircode/picture_decoder.h"
#include "paircode/picture_format.h"

using namespace pcp;

// Every BMP a user hands the converter, at the speed a fuzzer needs: read
// from memory and converted through the library's own entry points. The
// slower comparisons of the readers (streams, pipes, files, whole loads)
// are the bmp_reading target's.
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

std::string CheckRefusal(const BmpReadResult& read, const std::uint8_t* data, std::size_t size) {
    const BmpRefusal header = ExpectedHeaderRefusal(data, size);
    if (header != BmpRefusal::kNone) {
        return read.refusal == header ? std::string() : "a header fault is reported as another one";
    }
    // The size checks: what the header claims, and nothing else, refuses.
    const std::uint32_t width = static_cast<std::uint32_t>(data[18] | data[19] << 8 | data[20] << 16) |
                                static_cast<std::uint32_t>(data[21]) << 24;
    const std::uint32_t heightField = static_cast<std::uint32_t>(data[22] | data[23] << 8 | data[24] << 16) |
                                      static_cast<std::uint32_t>(data[25]) << 24;
    const std::uint32_t rows = heightField >= 0x80000000u ? 0u - heightField : heightField;
    switch (read.refusal) {
        case BmpRefusal::kInvalidHeight:
            return heightField == 0x80000000u ? std::string() : "a valid height is called invalid";
        case BmpRefusal::kNoPixels:
            return (width == 0 || rows == 0) && read.width == width && read.height == rows
                       ? std::string()
                       : "a picture with pixels is said to have none, or the wrong size is named";
        case BmpRefusal::kTooLarge:
            return static_cast<std::uint64_t>(width) * rows > kMaxBmpPixels && read.width == width &&
                           read.height == rows
                       ? std::string()
                       : "a picture within the limit is called too large, or the wrong size is named";
        case BmpRefusal::kOutOfMemory:
            return std::string();
        default:
            return "a file with sound headers is refused for a header fault";
    }
}

// A converted picture must be a file that the decoder accepts and decodes to
// the very colours the converter chose.
std::string CheckConversion(const PictureConverter& converter) {
    const ConversionBuffers& buffers = converter.Buffers();
    if (buffers.picture.paletteCount == 0 || buffers.picture.paletteCount > picture_format::kPaletteWords) {
        return "palette of " + std::to_string(buffers.picture.paletteCount) + " colours";
    }
    for (std::uint32_t i = buffers.picture.paletteCount; i < picture_format::kPaletteWords; ++i) {
        if (buffers.picture.paletteWords[i] != 0) {
            return "palette word " + std::to_string(i) + " past the chosen colours is not 0";
        }
    }
    for (std::uint32_t i = 0; i < picture_format::kPixels; ++i) {
        if (buffers.picture.indices[i] >= buffers.picture.paletteCount) {
            return "index " + std::to_string(buffers.picture.indices[i]) + " outside the palette at pixel " + std::to_string(i);
        }
    }
    if (converter.FileSize() < picture_format::kSmallestFileSize ||
        converter.FileSize() > picture_format::kLargestFileSize) {
        return "a file of " + std::to_string(converter.FileSize()) + " bytes";
    }
    DecodedPicture decoded;
    DecodeFault fault;
    if (!DecodePictureFile(converter.FileData(), converter.FileSize(), decoded, fault)) {
        return "the decoder refuses the converted picture: offset " + std::to_string(fault.offset) + ": " +
               fault.message;
    }
    for (std::uint32_t i = 0; i < picture_format::kPixels; ++i) {
        if (decoded.pixels[i] != buffers.picture.paletteWords[buffers.picture.indices[i]]) {
            return "pixel " + std::to_string(i) + " decodes to another colour than the converter chose";
        }
    }
    return std::string();
}

}  // namespace

std::string BmpConversion(const std::uint8_t* data, std::size_t size) {
    TrueColorImage picture;
    const BmpReadResult read =
        ReadBmpResampled(data, size, picture_format::kWidth, picture_format::kHeight, picture);
    if (!read.Succeeded()) {
        return CheckRefusal(read, data, size);
    }
    if (picture.Width() != picture_format::kWidth || picture.Height() != picture_format::kHeight ||
        !picture.HasPixels()) {
        return "the picture read is not 100 x 50";
    }
    // A converter of its own for each input: what one input allocates is
    // freed before the next, which the fuzzer's leak watch expects (it runs
    // an input again whenever allocations and releases do not balance).
    const auto converter = std::make_unique<PictureConverter>();
    if (!converter->ConvertResampled(picture)) {
        return "the converter refuses a picture it was given";
    }
    return CheckConversion(*converter);
}

}  // namespace fuzz_targets
