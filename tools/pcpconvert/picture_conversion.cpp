#include "pcpconvert/picture_conversion.h"

#include <memory>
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
// is long gone.
constexpr std::uint32_t kBestDecodeWidth = 4 * pcp::kPictureWidth;
constexpr std::uint32_t kBestDecodeHeight = 4 * pcp::kPictureHeight;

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

}  // namespace

pcp::Error ConvertPicture(const std::string& input, pcp::Palette palette, std::vector<std::uint8_t>& file) {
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
    pcp::codecs::DecodeOptions options;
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

}  // namespace pcpconvert
