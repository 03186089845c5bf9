/*
 * Turns byte arrays into the stdio streams that the readers take, and runs conversions inside the
 * test process. With glibc the memory streams are callbacks over a heap-allocated ByteCursor that
 * belongs to the stream; elsewhere they are scratch files. Two routes lead to a converted picture:
 * ConvertBmpBytes makes one call to the encoder, while ConvertWholePicture frames, scales, builds
 * and writes a decoded picture in separate steps, and ReadReferenceBmp can supply that picture.
 */
#include "support/in_process_conversion.h"

#include <paircoded/paircoded.hpp>

#include <algorithm>
#include <cstring>

#if !defined(__GLIBC__)
#include <atomic>
#include <string>

#include "support/scratch_files.h"
#endif

#include <memory>
#include <optional>

#include "codecs/bmp_decoder.h"
#include "driver/conversion_sequence.h"
#include "image/picture_frame.h"
#include "paircode/picture_format.h"
#include "paircode/picture_writer.h"
#include "paircode/rgb555.h"
#include "support/collecting_sink.h"

namespace testing_support {

#if defined(__GLIBC__)

namespace {

// The state behind one memory stream. It borrows the bytes, and position may lie beyond size after
// a seek.
struct ByteCursor {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

// The test for a position at or past the end must come first, as the unsigned subtraction below
// would otherwise wrap to a huge count. Returning 0 tells stdio that the stream has ended. With 10
// bytes and position 8, a request for 4 copies 2.
ssize_t ReadBytes(void* cookie, char* buffer, std::size_t wanted) {
    auto* cursor = static_cast<ByteCursor*>(cookie);
    if (cursor->position >= cursor->size) {
        return 0;
    }
    const std::size_t count = std::min(wanted, cursor->size - cursor->position);
    std::memcpy(buffer, cursor->data + cursor->position, count);
    cursor->position += count;
    return static_cast<ssize_t>(count);
}

// Like a regular file: positions past the end are allowed and read nothing.
int SeekBytes(void* cookie, off64_t* offset, int whence) {
    auto* cursor = static_cast<ByteCursor*>(cookie);
    // SEEK_SET keeps this base of 0.
    off64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<off64_t>(cursor->position);
    } else if (whence == SEEK_END) {
        base = static_cast<off64_t>(cursor->size);
    }
    // Tested before adding, since signed overflow is undefined. Only a positive offset can
    // overflow, as base is not negative.
    if (*offset > 0 && base > INT64_MAX - *offset) {
        return -1;
    }
    const off64_t target = base + *offset;
    if (target < 0) {
        return -1;
    }
    // Stdio expects the new position back through offset. A refused seek has returned by now,
    // leaving the cursor where it was. For 10 bytes, SEEK_END with -4 gives 6.
    cursor->position = static_cast<std::size_t>(target);
    *offset = target;
    return 0;
}

// Runs from fclose and frees the cursor alone, not the bytes it points to.
int CloseBytes(void* cookie) {
    delete static_cast<ByteCursor*>(cookie);
    return 0;
}

}  // namespace

std::FILE* OpenByteStream(const std::uint8_t* data, std::size_t size, bool seekable) {
    auto* cursor = new ByteCursor{data, size, 0};
    cookie_io_functions_t functions{};
    functions.read = ReadBytes;
    // With no seek callback, glibc makes seeks on the stream fail.
    functions.seek = seekable ? SeekBytes : nullptr;
    functions.close = CloseBytes;
    std::FILE* stream = fopencookie(cursor, "rb", functions);
    // Without a stream CloseBytes will not run, so the cursor is freed here.
    if (stream == nullptr) {
        delete cursor;
    }
    return stream;
}

#else

// Without custom stdio streams, the bytes go through a scratch file (an
// open file cannot be removed everywhere, so it stays until the process
// ends). Such a stream can always seek.
std::FILE* OpenByteStream(const std::uint8_t* data, std::size_t size, bool /*seekable*/) {
    // Each call takes a new number, so a later stream does not overwrite the file of one still
    // open.
    static std::atomic<unsigned> counter{0};
    const std::string path = ScratchPath("bytes-" + std::to_string(counter++));
    if (!WriteBytes(path, data, size)) {
        return nullptr;
    }
    return std::fopen(path.c_str(), "rb");
}

#endif

std::FILE* OpenFileStream(const std::uint8_t* data, std::size_t size) {
#if defined(_WIN32)
    // The C library's tmpfile names are not unique between processes there
    // (tests run side by side could share a file). Names of this process
    // instead, a few taken in turn and truncated, since making and removing
    // a file per stream is slow there; no caller holds that many at once.
    static std::atomic<unsigned> counter{0};
    // The seventeenth call comes back to file-0, which w+b empties.
    const std::string path = ScratchPath("file-" + std::to_string(counter++ % 16));
    std::FILE* file = std::fopen(path.c_str(), "w+b");
#else
    std::FILE* file = std::tmpfile();
#endif
    if (file == nullptr) {
        return nullptr;
    }
    // Empty input skips fwrite, as data may then be null. After a write, the fseek both returns to
    // byte 0 and is the repositioning that C requires before the same stream may be read.
    if ((size != 0 && std::fwrite(data, 1, size, file) != size) || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

InProcessConversion ConvertBmpBytes(const std::uint8_t* data, std::size_t size) {
    InProcessConversion result;
    // EncodeBmp's result tests true on failure, hence the negation.
    result.loaded = !pcp::EncodeBmp(data, size, pcp::Palette::kReference, result.file);
    return result;
}

bool ReadReferenceBmp(const std::uint8_t* data, std::size_t size, pcp::TrueColorImage& picture) {
    pcp::codecs::ByteSource source(data, size);
    CollectingSink sink;
    // Either a decoder error or a sink that does not report itself complete refuses the file,
    // before picture is touched.
    if (pcp::codecs::DecodeReferenceBmp(source, sink) || !sink.Complete()) {
        return false;
    }
    const PpmImage& pixels = sink.Picture();
    if (!picture.CreateForOverwrite(pixels.width, pixels.height)) {
        return false;
    }
    // Three packed bytes become one pixel: pixel 2 takes bytes 6, 7 and 8.
    for (std::uint32_t i = 0; i < picture.PixelCount(); ++i) {
        *picture.Pixel(i) = pcp::ColorItem{pixels.rgb[3 * i], pixels.rgb[3 * i + 1], pixels.rgb[3 * i + 2], 0, 0};
    }
    return true;
}

WholeConversion ConvertWholePicture(const pcp::TrueColorImage& picture, const pcp::EncodeOptions& options) {
    using namespace pcp;
    WholeConversion conversion;
    const FrameFit fit = options.fit == Fit::kCrop ? FrameFit::kCrop
                         : options.fit == Fit::kPad ? FrameFit::kPad
                                                    : FrameFit::kStretch;
    // The gravity is cast by number, so the values of the two enums must stay in step.
    const PictureFrame frame = FramePicture(picture.Width(), picture.Height(), picture_format::kWidth,
                                            picture_format::kHeight, fit, static_cast<FrameGravity>(options.gravity));
    TrueColorImage window(frame.window.width, frame.window.height, ColorItem{0, 0, 0, 0, 0});
    // Copies the framed part row by row. In a picture 10 wide with the window at x 2, y 1, window
    // pixel (3, 0) comes from index 1 * 10 + 2 + 3 = 15.
    for (std::uint32_t y = 0; y < frame.window.height; ++y) {
        for (std::uint32_t x = 0; x < frame.window.width; ++x) {
            *window.Pixel(y * frame.window.width + x) =
                *picture.Pixel((frame.window.y + y) * picture.Width() + frame.window.x + x);
        }
    }
    window.Resample(frame.content.width, frame.content.height);
    // Going through Rgb555 and back rounds the background to a colour that 15 bits can hold.
    const Rgb8 band = WidenRgb555(Rgb555(options.background[0], options.background[1], options.background[2]));
    const std::optional<ColorItem> background =
        frame.HasBands(picture_format::kWidth, picture_format::kHeight)
            ? std::optional(ColorItem{band.r, band.g, band.b, 0, 0})
            : std::nullopt;
    if (!BuildReferencePicture(window, frame.content, background, conversion.picture)) {
        return conversion;
    }
    // The writer needs its room in advance. Its return value, the length used, then cuts the
    // buffer down; the argument is evaluated before resize runs, so the pointer is still valid
    // while writing.
    conversion.file.resize(picture_format::kLargestFileSize);
    conversion.file.resize(WriteIndexedPicture(conversion.picture, conversion.file.data(), conversion.file.size()));
    return conversion;
}

WholeConversion ConvertWholePicture(const pcp::TrueColorImage& picture) {
    pcp::EncodeOptions options;
    options.palette = pcp::Palette::kReference;
    options.fit = pcp::Fit::kStretch;
    return ConvertWholePicture(picture, options);
}

}  // namespace testing_support
