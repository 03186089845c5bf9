// The page's way into the library: the C front door, with the output
// buffers and the last error kept here, so that the worker deals in
// pointers and numbers only. One page runs one conversion at a time in its
// worker, so plain static buffers are enough.
#include <emscripten/emscripten.h>
#include <paircoded/paircoded.h>

#include <cstddef>
#include <cstdint>

#include "codecs/pixel_conversion.h"

namespace {

// The encoder's options, in the order web/worker.js sends them as 32-bit
// words. A word for an option this build lacks is ignored.
struct EncodeOptions {
    std::int32_t palette;     // PCP_PALETTE_
    std::int32_t fit;         // crop, pad, stretch
    std::int32_t gravity;     // what a crop keeps
    std::int32_t background;  // 0xRRGGBB of pad's bands
    std::int32_t dither;      // how strongly the best method dithers
};

// The options this build understands, as bits the page reads to decide
// which controls to show.
enum Feature : int { kPalette = 1, kFit = 2, kGravity = 4, kBackground = 8, kDither = 16 };
constexpr int kFeatures = kPalette;

unsigned char fileBytes[PCP_MAX_FILE_SIZE];
std::size_t fileSize = 0;
unsigned char pixels[PCP_WIDTH * PCP_HEIGHT * 3];
pcp_error lastError;

// Every option reaches the library here.
int Encode(const unsigned char* rgb, std::uint32_t width, std::uint32_t height, const EncodeOptions& options) {
    fileSize = 0;
    return pcp_encode_rgb(rgb, width, height, std::size_t{width} * 3, options.palette, fileBytes, &fileSize,
                          &lastError);
}

// Straight (not premultiplied) RGBA to RGB over white, in place: each pixel's
// three bytes land at or before where its four were read. The rounding is
// the decoders' own, so a picture gives the same pixels here and in
// pcpconvert.
void PutOverWhite(unsigned char* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* in = pixels + 4 * i;
        unsigned char* out = pixels + 3 * i;
        const std::uint32_t alpha = in[3];
        const unsigned char red = pcp::codecs::OverWhite(in[0], alpha);
        const unsigned char green = pcp::codecs::OverWhite(in[1], alpha);
        const unsigned char blue = pcp::codecs::OverWhite(in[2], alpha);
        out[0] = red;
        out[1] = green;
        out[2] = blue;
    }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int pcpweb_features(void) { return kFeatures; }

EMSCRIPTEN_KEEPALIVE const char* pcpweb_version(void) { return pcp_version(); }

// Encodes `width` x `height` RGBA pixels, which it overwrites on the way.
// `options` points at the words of EncodeOptions. The file is then at
// pcpweb_file(), pcpweb_file_size() bytes long.
EMSCRIPTEN_KEEPALIVE int pcpweb_encode_rgba(unsigned char* rgba, std::uint32_t width, std::uint32_t height,
                                            const std::int32_t* options) {
    if (rgba != nullptr) {
        PutOverWhite(rgba, std::size_t{width} * height);
    }
    const EncodeOptions chosen{options[0], options[1], options[2], options[3], options[4]};
    return Encode(rgba, width, height, chosen);
}

// Checks and decodes a file's bytes; its pixels are then at pcpweb_pixels().
EMSCRIPTEN_KEEPALIVE int pcpweb_decode(const unsigned char* file, std::size_t size) {
    return pcp_decode(file, size, pixels, &lastError);
}

EMSCRIPTEN_KEEPALIVE const unsigned char* pcpweb_file(void) { return fileBytes; }
EMSCRIPTEN_KEEPALIVE std::size_t pcpweb_file_size(void) { return fileSize; }
EMSCRIPTEN_KEEPALIVE const unsigned char* pcpweb_pixels(void) { return pixels; }
EMSCRIPTEN_KEEPALIVE const char* pcpweb_error_message(void) { return lastError.message; }
EMSCRIPTEN_KEEPALIVE std::size_t pcpweb_error_offset(void) { return lastError.offset; }

}  // extern "C"
