// The front door's entries for pictures of every format: the decoders of
// codecs/ feeding the streaming encoder. Apart from the core library, since
// they call the decoder libraries.
#include <cstring>
#include <memory>
#include <new>
#include <paircoded/paircoded.hpp>
#include <string>

#include "codecs/input_file.h"
#include "codecs/picture_decoding.h"
#include "codecs/pixel_conversion.h"
#include "driver/encoding_messages.h"
#include "driver/encoding_sink.h"
#include "driver/row_encoding.h"

namespace pcp {
namespace {

// The best method makes its own smooth reduction; a decoder may hand it a
// picture reduced cheaply beforehand (a JPEG's DCT scaling) down to this
// size, four times the picture's sides, where the reduction's own detail
// is long gone. A window that crop takes of such a picture is still at
// least this size.
constexpr std::uint32_t kBestDecodeWidth = 4 * kPictureWidth;
constexpr std::uint32_t kBestDecodeHeight = 4 * kPictureHeight;

Error EncodeSource(codecs::ByteSource& source, const EncodeOptions& options, std::uint64_t maxPixels,
                   std::vector<std::uint8_t>& file) {
    if (Error error = CheckEncodeOptions(options)) {
        return error;
    }
    std::uint8_t head[1];
    if (source.Peek(head, 1) == 0) {
        return source.ReadFailed() ? Error(ErrorCode::kCannotRead, source.DescribeReadFailure())
                                   : Error(ErrorCode::kDamagedPicture, EncodingText<EncodingMessage::kEmptyFile>());
    }
    const PictureFormat format = codecs::PeekFormat(source);
    if (format == PictureFormat::kUnknown) {
        return Error(ErrorCode::kFormat, EncodingText<EncodingMessage::kNotAPictureFormat>());
    }
    codecs::DecodeOptions decoding;
    decoding.limits = codecs::DecodeLimits::ForPixels(maxPixels != 0 ? maxPixels : kDefaultMaxPixels);
    if (options.palette == Palette::kBest) {
        decoding.reduceWidth = kBestDecodeWidth;
        decoding.reduceHeight = kBestDecodeHeight;
    }
    EncodingSink sink(options);
    if (Error error = codecs::DecodePicture(format, source, decoding, sink)) {
        return error;
    }
    return sink.Finish(file);
}

// A picture that needs more memory than the system gives fails alone.
template <typename Call>
Error OutOfMemoryFailsThePicture(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return Error(ErrorCode::kOutOfMemory, EncodingText<EncodingMessage::kNoMemoryToConvert>());
    }
}

// One row of pixels of the layout EncodePixels takes as 8-bit RGB, as the
// PNG decoder makes the same samples.
void NarrowRow(const std::uint8_t* in, std::uint32_t width, int channels, int bits, std::uint8_t* out) {
    const std::size_t sampleBytes = bits == 16 ? 2 : 1;
    for (std::uint32_t x = 0; x < width; ++x, out += 3) {
        std::uint32_t value[4];
        for (int c = 0; c < channels; ++c, in += sampleBytes) {
            if (bits == 16) {
                std::uint16_t sample;
                std::memcpy(&sample, in, sizeof sample);
                value[c] = sample;
            } else {
                value[c] = *in;
            }
        }
        const std::uint32_t alpha = channels == 4 ? value[3] : (bits == 16 ? 65535 : 255);
        for (int c = 0; c < 3; ++c) {
            out[c] = bits == 16 ? codecs::EightBitsOf(codecs::OverWhite16(value[c], alpha))
                                : codecs::OverWhite(value[c], alpha);
        }
    }
}

}  // namespace

Error EncodePicture(const std::uint8_t* bytes, std::size_t size, const EncodeOptions& options,
                    std::uint64_t maxPixels, std::vector<std::uint8_t>& file) {
    if (bytes == nullptr || size == 0) {
        return Error(ErrorCode::kInvalidArgument, bytes == nullptr ? "no picture bytes were given" : "the picture is empty");
    }
    return OutOfMemoryFailsThePicture([&] {
        codecs::ByteSource source(bytes, size);
        return EncodeSource(source, options, maxPixels, file);
    });
}

Error EncodePictureFile(const std::string& path, const EncodeOptions& options, std::uint64_t maxPixels,
                        std::vector<std::uint8_t>& file) {
    return OutOfMemoryFailsThePicture([&] {
        std::unique_ptr<codecs::ByteSource> source;
        if (Error error = codecs::OpenInput(path, source)) {
            return error;
        }
        return EncodeSource(*source, options, maxPixels, file);
    });
}

Error EncodePictureStream(std::FILE* stream, const EncodeOptions& options, std::uint64_t maxPixels,
                          std::vector<std::uint8_t>& file) {
    if (stream == nullptr) {
        return Error(ErrorCode::kInvalidArgument, "no stream was given");
    }
    return OutOfMemoryFailsThePicture([&] {
        codecs::ByteSource source(stream, false);
        return EncodeSource(source, options, maxPixels, file);
    });
}

Error EncodePixels(const void* pixels, std::uint32_t width, std::uint32_t height, std::size_t stride, int channels,
                   int bits, const EncodeOptions& options, std::vector<std::uint8_t>& file) {
    if (pixels == nullptr) {
        return Error(ErrorCode::kInvalidArgument, "no pixels were given");
    }
    if ((channels != 3 && channels != 4) || (bits != 8 && bits != 16)) {
        return Error(ErrorCode::kInvalidArgument, "pixels are of 3 or 4 channels of 8 or 16 bits");
    }
    const std::size_t pixelBytes = static_cast<std::size_t>(channels) * (bits / 8);
    if (stride / pixelBytes < width) {
        return Error(ErrorCode::kInvalidArgument, "the row stride is shorter than a row of pixels");
    }
    const auto* rows = static_cast<const std::uint8_t*>(pixels);
    if (channels == 3 && bits == 8) {
        return EncodeRgb(rows, width, height, stride, options, file);
    }
    return OutOfMemoryFailsThePicture([&] {
        // Only the rows the method reads are narrowed.
        RowEncoding encoder(width, height, options);
        std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
        for (std::uint32_t y = 0; y < height;) {
            if (const std::uint32_t next = encoder.NextRowRead(y); next > y) {
                if (Error error = encoder.SkipRows(next - y)) {
                    return error;
                }
                y = next;
                continue;
            }
            NarrowRow(rows + y * stride, width, channels, bits, rgb.data());
            if (Error error = encoder.AddRows(rgb.data(), rgb.size(), 1)) {
                return error;
            }
            ++y;
        }
        return encoder.Finish(file);
    });
}

}  // namespace pcp
