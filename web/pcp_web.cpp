// The page's way into the library: the C front door, with the output
// buffers and the last error kept here, so that the worker deals in
// pointers and numbers only. One page runs one conversion at a time in its
// worker, so plain static buffers are enough.
#include <emscripten/emscripten.h>
#include <paircoded/paircoded.h>

#include <cstddef>
#include <cstdint>

namespace {

// The encoder's options as 32-bit words, in this order: web/worker.js sends
// them so, and index.html's controls name them (data-option).
enum OptionWord : int { kPalette, kFit, kGravity, kBackground, kDither, kOptionWords };

unsigned char fileBytes[PCP_MAX_FILE_SIZE];
std::size_t fileSize = 0;
unsigned char pixels[PCP_WIDTH * PCP_HEIGHT * 3];
pcp_error lastError;

pcp_encode_options OptionsOf(const std::int32_t* words) {
    pcp_encode_options options;
    pcp_encode_options_init(&options);
    options.palette = words[kPalette];
    options.fit = words[kFit];
    options.gravity = words[kGravity];
    const auto background = static_cast<std::uint32_t>(words[kBackground]);
    options.background[0] = static_cast<unsigned char>(background >> 16);
    options.background[1] = static_cast<unsigned char>(background >> 8);
    options.background[2] = static_cast<unsigned char>(background);
    options.dither = words[kDither];
    return options;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pcpweb_version(void) { return pcp_version(); }

EMSCRIPTEN_KEEPALIVE int pcpweb_option_words(void) { return kOptionWords; }

// The library's default options, as the words pcpweb_encode_rgba takes: the
// page's controls start from them, so that the page's defaults are
// pcpconvert's.
EMSCRIPTEN_KEEPALIVE void pcpweb_default_options(std::int32_t* words) {
    pcp_encode_options options;
    pcp_encode_options_init(&options);
    words[kPalette] = options.palette;
    words[kFit] = options.fit;
    words[kGravity] = options.gravity;
    words[kBackground] = (options.background[0] << 16) | (options.background[1] << 8) | options.background[2];
    words[kDither] = options.dither;
}

// Encodes `width` x `height` RGBA pixels with straight alpha, as the browser
// decodes them; the library puts them over white as pcpconvert's decoders do.
// `options` points at the option words. The file is then at pcpweb_file(),
// pcpweb_file_size() bytes long.
EMSCRIPTEN_KEEPALIVE int pcpweb_encode_rgba(const unsigned char* rgba, std::uint32_t width, std::uint32_t height,
                                            const std::int32_t* words) {
    const pcp_encode_options options = OptionsOf(words);
    fileSize = 0;
    return pcp_encode_pixels(rgba, width, height, std::size_t{width} * 4, 4, 8, &options, fileBytes, &fileSize,
                             &lastError);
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
