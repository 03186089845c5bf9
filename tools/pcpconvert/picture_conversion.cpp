#include "pcpconvert/picture_conversion.h"

#include <memory>
#include <optional>
#include <string>

#include "codecs/input_file.h"
#include "codecs/picture_decoding.h"
#include "driver/bmp_format.h"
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
    explicit EncodingSink(const pcp::EncodeOptions& options) : options(options) {}

    pcp::Error Begin(std::uint32_t width, std::uint32_t height) override {
        encoder.emplace(width, height, options);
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
    pcp::EncodeOptions options;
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

pcp::Error ConvertBmp(const std::string& input, pcp::codecs::ByteSource& source, const pcp::EncodeOptions& options,
                      std::vector<std::uint8_t>& file) {
    pcp::Error error;
    if (input == pcp::codecs::kStandardInputName) {
        std::vector<std::uint8_t> bytes;
        if (!source.ReadRest(bytes, SIZE_MAX - 1)) {
            return pcp::Error(pcp::ErrorCode::kCannotRead, source.DescribeReadFailure());
        }
        error = pcp::EncodeBmp(bytes.data(), bytes.size(), options, file);
    } else {
        // By name, the reader takes only the rows that the scaling uses.
        error = pcp::EncodeBmpFile(input, options, file);
        // Its messages name the file as bmp2pcp's do; the name is said once.
        const std::string named = "Input file '" + input + "'";
        if (error && error.Message().rfind(named, 0) == 0) {
            error = pcp::Error(error.Code(), "the file" + error.Message().substr(named.size()), error.Offset());
        }
    }
    return error ? pcp::Error(error.Code(), DescribeBmpRefusal(error)) : error;
}

}  // namespace

pcp::Error ConvertPicture(const std::string& input, const pcp::EncodeOptions& options,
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
            return ConvertBmp(input, *source, options, file);
        default:
            break;
    }
    pcp::codecs::DecodeOptions decoding;
    // A window that crop takes of such a picture is still at least this size.
    if (options.palette == pcp::Palette::kBest) {
        decoding.reduceWidth = kBestDecodeWidth;
        decoding.reduceHeight = kBestDecodeHeight;
    }
    EncodingSink sink(options);
    if (pcp::Error error = pcp::codecs::DecodePicture(format, *source, decoding, sink)) {
        return error;
    }
    return sink.Finish(file);
}

}  // namespace pcpconvert
