#include <paircoded/paircoded.h>

#include <algorithm>
#include <cstring>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "fuzzing/fuzz_input.h"
#include "fuzzing/fuzz_targets.h"
#include "image/picture_frame.h"
#include "paircode/picture_decoder.h"
#include "paircode/rgb555.h"
#include "util/little_endian.h"

// The C interface as other languages meet it: arbitrary bytes through
// pcp_decode, and arbitrary pictures through pcp_encode_rgb and, with
// options, pcp_encode_rgb_with.
namespace fuzz_targets {
namespace {

std::string CheckError(int code, const pcp_error& error, int expected, std::size_t size) {
    if (code != expected || error.code != expected) {
        return "code " + std::to_string(code) + " where " + std::to_string(expected) + " was due";
    }
    if (std::memchr(error.message, '\0', sizeof error.message) == nullptr || error.message[0] == '\0') {
        return "an error without a terminated message";
    }
    if (error.offset > size) {
        return "an offset past the end of the input";
    }
    return std::string();
}

// The text is as long as said, and 25 lines of it.
std::string CheckPreview(const unsigned char* rgb) {
    const std::size_t needed = pcp_render_ansi(rgb, nullptr, 0);
    std::vector<char> text(needed);
    if (needed == 0 || pcp_render_ansi(rgb, text.data(), text.size()) != needed - 1 || text.back() != '\0') {
        return "the preview's size is not what it needs";
    }
    if (std::count(text.begin(), text.end(), '\n') != PCP_HEIGHT / 2) {
        return "the preview does not have 25 lines";
    }
    return std::string();
}

// A preview `columns` wide (1 to 400): as long as said, with a quarter as
// many lines as columns, rounded, and at least one.
std::string CheckPreviewOfWidth(const unsigned char* rgb, std::uint32_t columns) {
    const std::size_t needed = pcp_render_ansi_columns(rgb, columns, nullptr, 0);
    std::vector<char> text(needed);
    if (needed == 0 || pcp_render_ansi_columns(rgb, columns, text.data(), text.size()) != needed - 1 ||
        text.back() != '\0') {
        return "the preview of " + std::to_string(columns) + " columns is not the size it needs";
    }
    const std::size_t lines = std::max<std::size_t>(1, (columns + 2) / 4);
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) != lines) {
        return "the preview of " + std::to_string(columns) + " columns does not have " + std::to_string(lines) +
               " lines";
    }
    return std::string();
}

}  // namespace

std::string CDecode(const std::uint8_t* data, std::size_t size) {
    unsigned char rgb[PCP_WIDTH * PCP_HEIGHT * 3];
    pcp_error error;
    const int code = pcp_decode(data, size, rgb, &error);
    if (pcp_decode(data, size, rgb, nullptr) != code) {
        return "the result depends on whether an error record is given";
    }
    pcp::DecodedPicture decoded;
    pcp::Error fault;
    if (size == 0) {
        return CheckError(code, error, PCP_ERROR_ARGUMENT, size);
    }
    if ((fault = pcp::DecodePictureFile(data, size, decoded))) {
        if (std::string broken = CheckError(code, error, PCP_ERROR_DAMAGED, size); !broken.empty()) {
            return broken;
        }
        return error.offset == fault.Offset() && fault.Message() == error.message
                   ? std::string()
                   : "the fault differs from the decoder's own";
    }
    if (code != PCP_OK) {
        return "a sound file is refused: " + std::string(error.message);
    }
    for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
        const pcp::Rgb8 expected = pcp::WidenRgb555(decoded.pixels[i]);
        if (rgb[3 * i] != expected.r || rgb[3 * i + 1] != expected.g || rgb[3 * i + 2] != expected.b) {
            return "pixel " + std::to_string(i) + " is not the decoder's colour, widened";
        }
    }
    if (std::string broken = CheckPreview(rgb); !broken.empty()) {
        return broken;
    }
    return CheckPreviewOfWidth(rgb, static_cast<std::uint32_t>(1 + size % 400));
}

// With options: the file decodes, and every pixel outside the frame's
// content is exactly the background's word.
std::string CheckWithOptions(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t height,
                             std::size_t stride, const pcp_encode_options& options, unsigned char* file,
                             std::size_t& fileSize) {
    pcp_error error;
    if (pcp_encode_rgb_with(rgb.data(), width, height, stride, &options, file, &fileSize, &error) != PCP_OK) {
        return "a picture is refused with options: " + std::string(error.message);
    }
    unsigned char decoded[PCP_WIDTH * PCP_HEIGHT * 3];
    if (pcp_decode(file, fileSize, decoded, &error) != PCP_OK) {
        return "the file encoded with options does not decode: " + std::string(error.message);
    }
    if (options.fit != PCP_FIT_PAD) {
        return std::string();
    }
    const pcp::PictureFrame frame = pcp::FramePicture(width, height, PCP_WIDTH, PCP_HEIGHT, pcp::FrameFit::kPad,
                                                      static_cast<pcp::FrameGravity>(options.gravity));
    const pcp::Rgb8 band =
        pcp::WidenRgb555(pcp::Rgb555(options.background[0], options.background[1], options.background[2]));
    const pcp::PixelRect& c = frame.content;
    for (std::uint32_t y = 0; y < PCP_HEIGHT; ++y) {
        for (std::uint32_t x = 0; x < PCP_WIDTH; ++x) {
            const unsigned char* pixel = decoded + 3 * (y * PCP_WIDTH + x);
            const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
            if (!inside && (pixel[0] != band.r || pixel[1] != band.g || pixel[2] != band.b)) {
                return "band pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is not the background";
            }
        }
    }
    return std::string();
}

// The first five bytes choose the picture: width (1 to 256), height (1 to
// 128), extra bytes at each row's end (0 to 7, its upper bits how rows are
// batched) and the palette method (the reference method, or one that does
// not exist; the best method, whose search costs milliseconds a picture,
// is the best_method target's); the second byte's upper bits choose a fit
// and a gravity as well, and the first pixel a background. The rest are
// pixels, repeated as needed. A conversion costs most of an input's time:
// each input makes one, through pcp_encode_rgb when it stretches and
// pcp_encode_rgb_with otherwise, and one in four (by a hash of the input) a
// second, its rows in batches through a RowEncoder, which must give the
// same bytes.
std::string CEncodeRgb(const std::uint8_t* data, std::size_t size) {
    if (size < 6) {
        return std::string();
    }
    const std::uint32_t width = 1 + (data[0] | (data[1] & 1) << 8) % 256;
    const std::uint32_t height = 1 + data[2] % 128;
    const std::size_t stride = 3 * std::size_t{width} + data[3] % 8;
    const int palette = data[4] % 2 == 0 ? PCP_PALETTE_REFERENCE : 2;
    const std::uint8_t* pixels = data + 5;
    const std::size_t pixelBytes = size - 5;
    // Exactly as large as the picture, so that a read beyond it is caught.
    std::vector<std::uint8_t> rgb(stride * height);
    for (std::size_t done = 0; done < rgb.size();) {
        const std::size_t part = std::min(pixelBytes, rgb.size() - done);
        std::memcpy(rgb.data() + done, pixels, part);
        done += part;
    }

    unsigned char file[PCP_MAX_FILE_SIZE];
    std::size_t fileSize = 0;
    pcp_error error;
    pcp_encode_options options;
    pcp_encode_options_init(&options);
    options.palette = palette;
    options.fit = (data[1] >> 1) % 3;
    options.gravity = (data[1] >> 3) % 9;
    std::memcpy(options.background, rgb.data(), 3);
    if (palette == 2) {
        const int code = pcp_encode_rgb(rgb.data(), width, height, stride, palette, file, &fileSize, &error);
        if (std::string wrong = CheckError(code, error, PCP_ERROR_ARGUMENT, 0); !wrong.empty()) {
            return wrong;
        }
        return CheckError(pcp_encode_rgb_with(rgb.data(), width, height, stride, &options, file, &fileSize, &error),
                          error, PCP_ERROR_ARGUMENT, 0);
    }
    if (options.fit == PCP_FIT_STRETCH) {
        if (pcp_encode_rgb(rgb.data(), width, height, stride, palette, file, &fileSize, &error) != PCP_OK) {
            return "a picture is refused: " + std::string(error.message);
        }
        unsigned char decoded[PCP_WIDTH * PCP_HEIGHT * 3];
        if (pcp_decode(file, fileSize, decoded, &error) != PCP_OK) {
            return "the encoded file does not decode: " + std::string(error.message);
        }
    } else if (std::string wrong = CheckWithOptions(rgb, width, height, stride, options, file, fileSize);
               !wrong.empty()) {
        return wrong;
    }
    if (HashOfInput(data, size) % 4 != 0) {
        return std::string();
    }
    pcp::EncodeOptions batched;
    batched.palette = pcp::Palette::kReference;
    batched.fit = static_cast<pcp::Fit>(options.fit);
    batched.gravity = static_cast<pcp::Gravity>(options.gravity);
    std::memcpy(batched.background, options.background, 3);
    pcp::RowEncoder encoder(width, height, batched);
    const std::uint32_t batch = 1 + data[3] / 32 % 5;
    for (std::uint32_t y = 0; y < height; y += batch) {
        if (encoder.AddRows(rgb.data() + y * stride, stride, std::min(batch, height - y))) {
            return "a row batch is refused";
        }
    }
    std::vector<std::uint8_t> streamed;
    if (encoder.Finish(streamed) || streamed != std::vector<std::uint8_t>(file, file + fileSize)) {
        return "rows in batches encode otherwise than the whole picture";
    }
    return std::string();
}

}  // namespace fuzz_targets
