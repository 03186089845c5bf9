// The C interface: thin wrappers over the C++ front door that turn its
// errors into codes and fixed-size messages and let nothing escape.
#include <paircoded/paircoded.h>

#include <cstring>
#include <paircoded/paircoded.hpp>
#include <string>

#include "driver/c_results.h"
#include "paircode/picture_decoder.h"
#include "paircode/picture_format.h"
#include "paircode/rgb555.h"

using namespace pcp::c_interface;

extern "C" {

const char* pcp_version(void) { return pcp::Version(); }

int pcp_decode(const unsigned char* file, size_t size, unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3],
               pcp_error* error) {
    // Allocates nothing: the words go to the stack, a fault's text to `error`.
    Clear(error);
    // The message names the first fault in this order: no file, an empty one, no room for the
    // pixels.
    if (file == nullptr || size == 0 || rgb == nullptr) {
        return Report(PCP_ERROR_ARGUMENT,
                      file == nullptr ? "no file bytes were given"
                      : size == 0     ? "the file is empty"
                                      : "no room for the pixels was given",
                      error);
    }
    std::uint16_t words[pcp::picture_format::kPixels];
    pcp::DecodeSummary summary;
    pcp::DecodeFaultText fault;
    // The words are complete before the first byte goes to `rgb`, so a damaged file leaves the
    // caller's pixels unchanged.
    if (!pcp::DecodePictureWords(file, size, PCP_WIDTH, PCP_HEIGHT, words, summary, fault)) {
        // `error` is optional: a caller that passes null still learns of the damage from the
        // returned code.
        if (error != nullptr) {
            error->code = PCP_ERROR_DAMAGED;
            error->offset = fault.offset;
            static_assert(sizeof fault.message <= sizeof error->message);
            // Copies the whole array, its terminator included; the assertion above keeps this
            // within the caller's struct if either size changes.
            std::memcpy(error->message, fault.message, sizeof fault.message);
        }
        return PCP_ERROR_DAMAGED;
    }
    pcp::WidenRgb555Words(words, pcp::picture_format::kPixels, rgb);
    return PCP_OK;
}

int pcp_encode_rgb(const unsigned char* rgb, uint32_t width, uint32_t height, size_t stride, int palette,
                   unsigned char out[PCP_MAX_FILE_SIZE], size_t* out_size, pcp_error* error) {
    // The vector and the encoder may throw, for example when memory runs short, and no exception
    // may cross into a C caller. The work therefore runs inside Guarded, with every return value
    // passing through it.
    return Guarded(error, [&]() -> int {
        if (rgb == nullptr || out == nullptr || out_size == nullptr) {
            return Report(PCP_ERROR_ARGUMENT,
                          rgb == nullptr ? "no pixels were given" : "no room for the file was given", error);
        }
        std::vector<std::uint8_t> file;
        const pcp::Error failure = pcp::EncodeRgb(rgb, width, height, stride, static_cast<pcp::Palette>(palette), file);
        return DeliverFile(failure, file, out, out_size, error);
    });
}

int pcp_encode_bmp(const unsigned char* bmp, size_t size, int palette, unsigned char out[PCP_MAX_FILE_SIZE],
                   size_t* out_size, pcp_error* error) {
    return Guarded(error, [&]() -> int {
        // Only the output is checked here, because EncodeBmp itself reports a null or empty BMP.
        if (out == nullptr || out_size == nullptr) {
            return Report(PCP_ERROR_ARGUMENT, "no room for the file was given", error);
        }
        std::vector<std::uint8_t> file;
        const pcp::Error failure = pcp::EncodeBmp(bmp, size, static_cast<pcp::Palette>(palette), file);
        return DeliverFile(failure, file, out, out_size, error);
    });
}

int pcp_read_file(const char* path, unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3], pcp_error* error) {
    return Guarded(error, [&]() -> int {
        if (path == nullptr || rgb == nullptr) {
            return Report(PCP_ERROR_ARGUMENT,
                          path == nullptr ? "no file name was given" : "no room for the pixels was given", error);
        }
        pcp::RgbPicture picture;
        if (const pcp::Error failure = pcp::ReadPictureFile(path, picture)) {
            return Report(failure, error);
        }
        // A successful read leaves three bytes for each pixel of the fixed picture size, so the
        // copy fills `rgb` exactly. On a failure `rgb` is not touched.
        std::memcpy(rgb, picture.pixels.data(), picture.pixels.size());
        return PCP_OK;
    });
}

int pcp_write_file(const char* path, const unsigned char* file, size_t size, pcp_error* error) {
    return Guarded(error, [&]() -> int {
        // Stricter than WritePictureFile, which lets an empty file through: here a size of 0 is an
        // error.
        if (path == nullptr || file == nullptr || size == 0) {
            return Report(PCP_ERROR_ARGUMENT,
                          path == nullptr ? "no file name was given" : "no bytes were given to write", error);
        }
        // Success goes through Report as well, so its result is the code for both outcomes.
        return Report(pcp::WritePictureFile(path, file, size), error);
    });
}

size_t pcp_render_ansi(const unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3], char* text, size_t capacity) {
    // The whole width is one column per pixel: the same text.
    return pcp_render_ansi_columns(rgb, PCP_WIDTH, text, capacity);
}

// ---- Previews that fit a terminal ----

uint32_t pcp_preview_columns_to_fit(uint32_t columns, uint32_t lines) {
    return pcp::PreviewColumnsToFit(columns, lines);
}

size_t pcp_render_ansi_columns(const unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3], uint32_t columns, char* text,
                               size_t capacity) {
    if (rgb == nullptr) {
        return 0;
    }
    try {
        pcp::RgbPicture picture;
        picture.width = PCP_WIDTH;
        picture.height = PCP_HEIGHT;
        picture.pixels.assign(rgb, rgb + PCP_WIDTH * PCP_HEIGHT * 3);
        const std::string rendered = pcp::RenderTerminalPreview(picture, columns);
        // The rendering is empty for zero columns or more than the preview's limit, so 0 means
        // that there is no text.
        if (rendered.empty()) {
            return 0;
        }
        // Asks for room including the terminator. For a text of 1000 bytes, a capacity of 1000
        // returns 1001 and writes nothing, while 1001 is enough and returns 1000. With a buffer
        // given, a result other than 0 that is below the capacity means the text was written. A
        // null `text` serves to ask for the size.
        if (text == nullptr || capacity <= rendered.size()) {
            return rendered.size() + 1;
        }
        // The extra byte is the terminator, which the returned length leaves out.
        std::memcpy(text, rendered.c_str(), rendered.size() + 1);
        return rendered.size();
    } catch (...) {
        // Only memory can run short here; nothing was written.
        return 0;
    }
}

// ---- Encoding with options ----------------------------------------------------

void pcp_encode_options_init(pcp_encode_options* options) {
    if (options == nullptr) {
        return;
    }
    // Taken from a default-constructed C++ struct, so both interfaces start from the same values
    // and a changed default needs no edit here.
    const pcp::EncodeOptions defaults;
    options->palette = static_cast<int>(defaults.palette);
    options->fit = static_cast<int>(defaults.fit);
    options->gravity = static_cast<int>(defaults.gravity);
    std::memcpy(options->background, defaults.background, sizeof options->background);
    options->dither = defaults.dither;
}

int pcp_encode_rgb_with(const unsigned char* rgb, uint32_t width, uint32_t height, size_t stride,
                        const pcp_encode_options* options, unsigned char out[PCP_MAX_FILE_SIZE], size_t* out_size,
                        pcp_error* error) {
    // Checked before EncodeInto, which is not handed the pixels and so cannot name them as
    // missing. Missing pixels are thus reported ahead of faults in the options or the output.
    if (rgb == nullptr) {
        return Report(PCP_ERROR_ARGUMENT, "no pixels were given", error);
    }
    // The lambda supplies only the encoding step; EncodeInto calls it with the C++ options and the
    // vector to fill. Capturing by reference is enough because the arguments outlive the call.
    return EncodeInto(options, out, out_size, error, [&](const pcp::EncodeOptions& chosen, auto& file) {
        return pcp::EncodeRgb(rgb, width, height, stride, chosen, file);
    });
}

int pcp_encode_bmp_with(const unsigned char* bmp, size_t size, const pcp_encode_options* options,
                        unsigned char out[PCP_MAX_FILE_SIZE], size_t* out_size, pcp_error* error) {
    // A null or empty BMP needs no check here, since EncodeBmp returns an error for it.
    return EncodeInto(options, out, out_size, error, [&](const pcp::EncodeOptions& chosen, auto& file) {
        return pcp::EncodeBmp(bmp, size, chosen, file);
    });
}

int pcp_encode_pixels(const void* pixels, uint32_t width, uint32_t height, size_t stride, int channels, int bits,
                      const pcp_encode_options* options, unsigned char out[PCP_MAX_FILE_SIZE], size_t* out_size,
                      pcp_error* error) {
    // The layout arguments go on unchanged; this wrapper does not check `channels` or `bits`
    // itself.
    return EncodeInto(options, out, out_size, error, [&](const pcp::EncodeOptions& chosen, auto& file) {
        return pcp::EncodePixels(pixels, width, height, stride, channels, bits, chosen, file);
    });
}

}  // extern "C"
