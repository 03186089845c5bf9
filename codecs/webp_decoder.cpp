#include "codecs/webp_decoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codecs/held_picture.h"
#include "codecs/pixel_conversion.h"

namespace pcp::codecs {
namespace {

std::string Describe(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "not enough memory to decode the WebP file";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "the WebP file uses a feature that cannot be decoded";
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "the WebP file is cut short";
        default:
            return "cannot decode the WebP file: its data is damaged";
    }
}

pcp::Error Failure(VP8StatusCode status) {
    return pcp::Error(status == VP8_STATUS_OUT_OF_MEMORY ? pcp::ErrorCode::kOutOfMemory
                                                          : pcp::ErrorCode::kDamagedPicture,
                      Describe(status));
}

// RGBA rows, in place, to RGB rows over white.
void FlattenOverWhite(std::uint8_t* pixels, std::uint64_t count) {
    const std::uint8_t* in = pixels;
    std::uint8_t* out = pixels;
    for (std::uint64_t i = 0; i < count; ++i, in += 4, out += 3) {
        const std::uint8_t alpha = in[3];
        out[0] = OverWhite(in[0], alpha);
        out[1] = OverWhite(in[1], alpha);
        out[2] = OverWhite(in[2], alpha);
    }
}

struct AnimationDecoderCloser {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

pcp::Error DecodeFirstFrame(const std::vector<std::uint8_t>& file, RowSink& sink) {
    WebPAnimDecoderOptions animationOptions;
    if (!WebPAnimDecoderOptionsInit(&animationOptions)) {
        return pcp::Error(pcp::ErrorCode::kInvalidArgument, "the WebP decoder library does not match its headers");
    }
    animationOptions.color_mode = MODE_RGBA;
    animationOptions.use_threads = 0;
    const WebPData data = {file.data(), file.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimationDecoderCloser> decoder(
        WebPAnimDecoderNew(&data, &animationOptions));
    WebPAnimInfo info;
    if (decoder == nullptr || !WebPAnimDecoderGetInfo(decoder.get(), &info)) {
        return Failure(VP8_STATUS_BITSTREAM_ERROR);
    }
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) {
        return Failure(VP8_STATUS_BITSTREAM_ERROR);
    }
    FlattenOverWhite(canvas, std::uint64_t{info.canvas_width} * info.canvas_height);
    if (pcp::Error error = sink.Begin(info.canvas_width, info.canvas_height)) {
        return error;
    }
    return sink.AddRows(canvas, std::size_t{info.canvas_width} * 3, info.canvas_height);
}

}  // namespace

pcp::Error DecodeWebp(ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    std::vector<std::uint8_t> file;
    if (!source.ReadRest(file, options.maxDecoderMemory)) {
        if (source.ReadFailed()) {
            return pcp::Error(pcp::ErrorCode::kCannotRead, source.DescribeReadFailure());
        }
        return pcp::Error(pcp::ErrorCode::kTooLarge, "the WebP file is larger than " +
                                                         std::to_string(options.maxDecoderMemory) + " bytes");
    }
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features); status != VP8_STATUS_OK) {
        return Failure(status);
    }
    const std::uint32_t width = static_cast<std::uint32_t>(features.width);
    const std::uint32_t height = static_cast<std::uint32_t>(features.height);
    if (std::uint64_t{width} * height > options.maxHeldPixels) {
        return TooLargeToHold("WebP", width, height, options);
    }
    if (features.has_animation) {
        return DecodeFirstFrame(file, sink);
    }

    const int channels = features.has_alpha ? 4 : 3;
    const std::size_t stride = std::size_t{width} * channels;
    const std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[stride * height]);
    if (pixels == nullptr) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, "not enough memory for the " + std::to_string(width) + " x " +
                                                            std::to_string(height) + " pixels");
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return pcp::Error(pcp::ErrorCode::kInvalidArgument, "the WebP decoder library does not match its headers");
    }
    config.output.colorspace = features.has_alpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.get();
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = stride * height;
    const VP8StatusCode status = WebPDecode(file.data(), file.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        return Failure(status);
    }
    if (features.has_alpha) {
        FlattenOverWhite(pixels.get(), std::uint64_t{width} * height);
    }
    if (pcp::Error error = sink.Begin(width, height)) {
        return error;
    }
    return sink.AddRows(pixels.get(), std::size_t{width} * 3, height);
}

}  // namespace pcp::codecs
