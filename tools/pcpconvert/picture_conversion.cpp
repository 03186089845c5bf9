#include "pcpconvert/picture_conversion.h"

#include <memory>
#include <new>
#include <optional>
#include <string>

#include "codecs/input_file.h"
#include "codecs/picture_decoding.h"
#include "util/fault_report.h"

namespace pcpconvert {
namespace {

// The best method makes its own smooth reduction; a decoder may hand it a
// picture reduced cheaply beforehand (a JPEG's DCT scaling) down to this
// size, four times the picture's sides, where the reduction's own detail
// is long gone. A window that crop takes of such a picture is still at
// least this size.
constexpr std::uint32_t kBestDecodeWidth = 4 * pcp::kPictureWidth;
constexpr std::uint32_t kBestDecodeHeight = 4 * pcp::kPictureHeight;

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

pcp::Error Convert(const std::string& input, const pcp::EncodeOptions& options,
                   const pcp::codecs::DecodeLimits& limits, std::vector<std::uint8_t>& file) {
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
    if (format == pcp::codecs::InputFormat::kUnknown) {
        return pcp::Error(pcp::ErrorCode::kInvalidArgument,
                          "not a picture of a format read here (PNG, JPEG, WebP, GIF, BMP, TIFF, HEIC, AVIF)");
    }
    pcp::codecs::DecodeOptions decoding;
    decoding.limits = limits;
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

}  // namespace

pcp::Error ConvertPicture(const std::string& input, const pcp::EncodeOptions& options,
                          std::vector<std::uint8_t>& file, std::uint64_t maxPixels) {
    pcp::codecs::DecodeLimits limits = pcp::codecs::DecodeLimits::ForPixels(maxPixels);
    limits.howToRaise = "--max-pixels N raises it";
    // A picture that needs more memory than the system gives fails alone.
    try {
        return Convert(input, options, limits, file);
    } catch (const std::bad_alloc&) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, "not enough memory to convert the picture");
    }
}

}  // namespace pcpconvert
