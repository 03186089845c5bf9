#include "codecs/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/held_picture.h"
#include "codecs/pixel_conversion.h"

namespace pcp::codecs {
namespace {

// Rows decoded between two deliveries to the sink, fewer for wide pictures.
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::uint32_t kMaxBatchRows = 16;

// libpng reports errors by a long jump out of its own code. Everything that
// must survive the jump lives here, outside the frames it leaves, and holds
// nothing that needs a destructor run in those frames.
struct PngReader {
    ByteSource* source = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[200] = {};
    bool cutShort = false;

    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

void OnError(png_structp png, png_const_charp message) {
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, std::size_t size) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (reader->source->Read(out, size) != size) {
        reader->cutShort = !reader->source->ReadFailed();
        png_error(png, "read failed");
    }
}

// Runs libpng calls that may jump back; false when one did.
template <typename Calls>
bool Guarded(PngReader& reader, Calls&& calls) {
    if (setjmp(png_jmpbuf(reader.png)) != 0) {
        return false;
    }
    calls();
    return true;
}

pcp::Error Failure(const PngReader& reader) {
    if (reader.cutShort) {
        return pcp::Error(pcp::ErrorCode::kDamagedPicture, "the PNG file is cut short");
    }
    if (reader.source->ReadFailed()) {
        return pcp::Error(pcp::ErrorCode::kCannotRead, reader.source->DescribeReadFailure());
    }
    return pcp::Error(pcp::ErrorCode::kDamagedPicture, std::string("cannot decode the PNG file: ") + reader.message);
}

// Decoded rows (RGB or RGBA, 8 or 16 bits a channel) to 8-bit RGB.
class RowConverter {
public:
    RowConverter(std::uint32_t width, bool alpha, bool sixteenBits)
        : width(width), channels(alpha ? 4 : 3), sixteenBits(sixteenBits) {}

    // True when decoded rows are already what the sink takes.
    bool PassesThrough() const { return channels == 3 && !sixteenBits; }

    void Convert(const std::uint8_t* in, std::uint8_t* out) const {
        for (std::uint32_t x = 0; x < width; ++x, out += 3) {
            if (sixteenBits) {
                std::uint32_t value[4];
                for (std::uint32_t c = 0; c < channels; ++c, in += 2) {
                    value[c] = std::uint32_t{in[0]} << 8 | in[1];
                }
                for (std::uint32_t c = 0; c < 3; ++c) {
                    out[c] = EightBitsOf(channels == 4 ? OverWhite16(value[c], value[3]) : value[c]);
                }
            } else if (channels == 4) {
                for (std::uint32_t c = 0; c < 3; ++c) {
                    out[c] = OverWhite(in[c], in[3]);
                }
                in += 4;
            } else {
                std::memcpy(out, in, 3);
                in += 3;
            }
        }
    }

private:
    std::uint32_t width;
    std::uint32_t channels;
    bool sixteenBits;
};

// Asks libpng for RGB or RGBA rows of 8 or 16 bits a channel, whatever the
// file's colour type.
void AskForRgb(png_structp png, png_infop info) {
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_tRNS_to_alpha(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
}

}  // namespace

pcp::Error DecodePng(ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    PngReader reader;
    reader.source = &source;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnError, OnWarning);
    if (reader.png == nullptr || (reader.info = png_create_info_struct(reader.png)) == nullptr) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, "not enough memory to decode the PNG file");
    }
    png_set_read_fn(reader.png, &reader, OnRead);

    bool interlaced = false;
    const bool headerRead = Guarded(reader, [&] {
        png_read_info(reader.png, reader.info);
        AskForRgb(reader.png, reader.info);
        interlaced = png_set_interlace_handling(reader.png) > 1;
        png_read_update_info(reader.png, reader.info);
    });
    if (!headerRead) {
        return Failure(reader);
    }
    const std::uint32_t width = png_get_image_width(reader.png, reader.info);
    const std::uint32_t height = png_get_image_height(reader.png, reader.info);
    const std::size_t rowBytes = png_get_rowbytes(reader.png, reader.info);
    const RowConverter converter(width, png_get_channels(reader.png, reader.info) == 4,
                                 png_get_bit_depth(reader.png, reader.info) == 16);

    if (interlaced) {
        // Every pass adds pixels to every part of the picture: it is decoded
        // whole, then handed on.
        const std::uint64_t bytesPerPixel = rowBytes / width;
        if (std::uint64_t{width} * height * bytesPerPixel / 3 > options.maxHeldPixels) {
            return TooLargeToHold("PNG", width, height, options);
        }
        HeldPicture picture;
        std::vector<std::uint8_t> decoded;
        std::vector<png_bytep> rows(height);
        if (pcp::Error error = picture.Allocate("PNG", width, height, options)) {
            return error;
        }
        decoded.resize(rowBytes * height);
        for (std::uint32_t y = 0; y < height; ++y) {
            rows[y] = decoded.data() + rowBytes * y;
        }
        if (!Guarded(reader, [&] { png_read_image(reader.png, rows.data()); })) {
            return Failure(reader);
        }
        for (std::uint32_t y = 0; y < height; ++y) {
            converter.Convert(rows[y], picture.Row(y));
        }
        return picture.Deliver(sink, Orientation::kAsStored);
    }

    if (pcp::Error error = sink.Begin(width, height)) {
        return error;
    }
    const std::uint32_t batchRows =
        static_cast<std::uint32_t>(std::clamp<std::size_t>(kBatchBytes / rowBytes, 1, kMaxBatchRows));
    std::vector<std::uint8_t> decoded(rowBytes * batchRows);
    std::vector<std::uint8_t> rgb(converter.PassesThrough() ? 0 : std::size_t{width} * 3 * batchRows);
    std::vector<png_bytep> rows(batchRows);
    for (std::uint32_t i = 0; i < batchRows; ++i) {
        rows[i] = decoded.data() + rowBytes * i;
    }
    for (std::uint32_t y = 0; y < height;) {
        const std::uint32_t count = std::min(batchRows, height - y);
        if (!Guarded(reader, [&] { png_read_rows(reader.png, rows.data(), nullptr, count); })) {
            return Failure(reader);
        }
        if (converter.PassesThrough()) {
            if (pcp::Error error = sink.AddRows(decoded.data(), rowBytes, count)) {
                return error;
            }
        } else {
            for (std::uint32_t i = 0; i < count; ++i) {
                converter.Convert(rows[i], rgb.data() + std::size_t{width} * 3 * i);
            }
            if (pcp::Error error = sink.AddRows(rgb.data(), std::size_t{width} * 3, count)) {
                return error;
            }
        }
        y += count;
    }
    return pcp::Error();
}

}  // namespace pcp::codecs
