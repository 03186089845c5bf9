#include "pcpconvert/picture_conversion.h"

#include <memory>
#include <new>
#include <optional>
#include <string>

#include "codecs/held_picture.h"
#include "codecs/input_file.h"
#include "codecs/picture_decoding.h"
#include "driver/bmp_format.h"
#include "util/little_endian.h"
#include "util/fault_report.h"

namespace pcpconvert {
namespace {

// The best method makes its own smooth reduction; a decoder may hand it a
// picture reduced cheaply beforehand (a JPEG's DCT scaling) down to this
// size, four times the picture's sides, where the reduction's own detail
// is long gone.
constexpr std::uint32_t kBestDecodeWidth = 4 * pcp::kPictureWidth;
constexpr std::uint32_t kBestDecodeHeight = 4 * pcp::kPictureHeight;

// The one kind of BMP read, and how to make one of any picture.
constexpr char kBmpAdvice[] =
    "; only uncompressed 24-bit BMP files with the 40-byte header are read: save the picture as PNG, or as such a "
    "BMP (ImageMagick: convert IN -type truecolor BMP3:OUT.bmp)";

// Hands decoded rows straight to the streaming encoder.
class EncodingSink : public pcp::codecs::RowSink {
public:
    explicit EncodingSink(pcp::Palette palette) : palette(palette) {}

    pcp::Error Begin(std::uint32_t width, std::uint32_t height) override {
        encoder.emplace(width, height, palette);
        return pcp::Error();
    }
    pcp::Error AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) override {
        return encoder->AddRows(rgb, stride, rows);
    }
    pcp::Error Finish(std::vector<std::uint8_t>& file) {
        if (!encoder) {
            return pcp::Error(pcp::ErrorCode::kInternal,
                              std::string("the decoder gave no picture; ") + pcp::kReportThisFault);
        }
        return encoder->Finish(file);
    }

private:
    pcp::Palette palette;
    std::optional<pcp::RowEncoder> encoder;
};

// Why a BMP is not of the kind read, from the field that was refused.
std::string DescribeBmpRefusal(const pcp::Error& error) {
    namespace bmp = pcp::bmp_format;
    if (error.Code() != pcp::ErrorCode::kUnsupportedBmp) {
        return error.Message();
    }
    switch (error.Offset()) {
        case bmp::kInfoSizeOffset:
            return std::string("the BMP file's header is not the 40-byte kind") + kBmpAdvice;
        case bmp::kPlanesOffset:
            return std::string("the BMP file has more than one plane") + kBmpAdvice;
        case bmp::kBitsPerPixelOffset:
            return std::string("the BMP file does not have 24 bits a pixel") + kBmpAdvice;
        case bmp::kCompressionOffset:
            return std::string("the BMP file is compressed") + kBmpAdvice;
        default:
            return error.Message() + kBmpAdvice;
    }
}

// Standard input cannot be read twice, so the reader takes a BMP there whole:
// as far as its header says the pixels go and no further, and only within
// the limits. A header that is not of the kind read is refused from its
// bytes alone.
pcp::Error ReadStandardInputBmp(pcp::codecs::ByteSource& source, const pcp::codecs::DecodeLimits& limits,
                                std::vector<std::uint8_t>& bytes) {
    namespace bmp = pcp::bmp_format;
    bytes.resize(bmp::kHeadersSize);
    bytes.resize(source.Peek(bytes.data(), bmp::kHeadersSize));
    if (bytes.size() == bmp::kHeadersSize && pcp::ReadLe32(&bytes[bmp::kInfoSizeOffset]) == bmp::kInfoHeaderSize &&
        pcp::ReadLe16(&bytes[bmp::kPlanesOffset]) == bmp::kPlanes &&
        pcp::ReadLe16(&bytes[bmp::kBitsPerPixelOffset]) == bmp::kBitsPerPixel &&
        pcp::ReadLe32(&bytes[bmp::kCompressionOffset]) == 0) {
        const auto width = static_cast<std::int32_t>(pcp::ReadLe32(&bytes[bmp::kWidthOffset]));
        const auto height = static_cast<std::int32_t>(pcp::ReadLe32(&bytes[bmp::kHeightOffset]));
        const std::uint64_t rows = height < 0 ? 0 - static_cast<std::uint64_t>(height) : static_cast<std::uint64_t>(height);
        if (width > 0 && rows > 0) {
            if (pcp::Error error = pcp::codecs::CheckPixels("BMP", static_cast<std::uint64_t>(width), rows, limits)) {
                return error;
            }
            const std::uint64_t size = pcp::ReadLe32(&bytes[bmp::kPixelOffsetOffset]) +
                                       bmp::RowBytes(static_cast<std::uint32_t>(width)) * rows;
            if (size > limits.maxHeldBytes) {
                return pcp::codecs::TooMuchToHold("BMP", size, limits);
            }
            bytes.resize(static_cast<std::size_t>(size));
            bytes.resize(source.Read(bytes.data(), bytes.size()));
        }
    }
    if (source.ReadFailed()) {
        return pcp::Error(pcp::ErrorCode::kCannotRead, source.DescribeReadFailure());
    }
    return pcp::Error();
}

pcp::Error ConvertBmp(const std::string& input, pcp::codecs::ByteSource& source, pcp::Palette palette,
                      const pcp::codecs::DecodeLimits& limits, std::vector<std::uint8_t>& file) {
    pcp::Error error;
    if (input == pcp::codecs::kStandardInputName) {
        std::vector<std::uint8_t> bytes;
        if (pcp::Error refusal = ReadStandardInputBmp(source, limits, bytes)) {
            return refusal;
        }
        error = pcp::EncodeBmp(bytes.data(), bytes.size(), palette, file);
    } else {
        // By name, the reader takes only the rows that the scaling uses.
        error = pcp::EncodeBmpFile(input, palette, file);
        // Its messages name the file as bmp2pcp's do; the name is said once.
        const std::string named = "Input file '" + input + "'";
        if (error && error.Message().rfind(named, 0) == 0) {
            error = pcp::Error(error.Code(), "the file" + error.Message().substr(named.size()), error.Offset());
        }
    }
    return error ? pcp::Error(error.Code(), DescribeBmpRefusal(error)) : error;
}

pcp::Error Convert(const std::string& input, pcp::Palette palette, const pcp::codecs::DecodeLimits& limits,
                   std::vector<std::uint8_t>& file) {
    std::unique_ptr<pcp::codecs::ByteSource> source;
    if (pcp::Error error = pcp::codecs::OpenInput(input, source)) {
        return error;
    }
    std::uint8_t head[1];
    if (source->Peek(head, 1) == 0) {
        return source->ReadFailed() ? pcp::Error(pcp::ErrorCode::kCannotRead, source->DescribeReadFailure())
                                    : pcp::Error(pcp::ErrorCode::kDamagedPicture, "the file is empty");
    }
    const pcp::codecs::InputFormat format = pcp::codecs::PeekFormat(*source);
    switch (format) {
        case pcp::codecs::InputFormat::kUnknown:
            return pcp::Error(pcp::ErrorCode::kInvalidArgument,
                              "not a picture of a format read here (PNG, JPEG, WebP, GIF, BMP)");
        case pcp::codecs::InputFormat::kBmp:
            return ConvertBmp(input, *source, palette, limits, file);
        default:
            break;
    }
    pcp::codecs::DecodeOptions options;
    options.limits = limits;
    if (palette == pcp::Palette::kBest) {
        options.reduceWidth = kBestDecodeWidth;
        options.reduceHeight = kBestDecodeHeight;
    }
    EncodingSink sink(palette);
    if (pcp::Error error = pcp::codecs::DecodePicture(format, *source, options, sink)) {
        return error;
    }
    return sink.Finish(file);
}

}  // namespace

pcp::Error ConvertPicture(const std::string& input, pcp::Palette palette, std::vector<std::uint8_t>& file,
                          std::uint64_t maxPixels) {
    pcp::codecs::DecodeLimits limits = pcp::codecs::DecodeLimits::ForPixels(maxPixels);
    limits.howToRaise = "--max-pixels N raises it";
    // A picture that needs more memory than the system gives fails alone.
    try {
        return Convert(input, palette, limits, file);
    } catch (const std::bad_alloc&) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, "not enough memory to convert the picture");
    }
}

}  // namespace pcpconvert
