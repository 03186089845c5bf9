// Pixels held in memory of every layout a decoder delivers, as the decoders
// make them 8-bit RGB: no decoder is needed, so this is the core's.
#include <cstring>
#include <paircoded/paircoded.hpp>
#include <vector>

#include "codecs/pixel_conversion.h"
#include "driver/out_of_memory.h"
#include "driver/row_encoding.h"

namespace pcp {
namespace {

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
