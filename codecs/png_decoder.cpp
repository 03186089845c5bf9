#include "codecs/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <memory>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/decoder_messages.h"
#include "codecs/held_picture.h"
#include "codecs/pixel_conversion.h"

namespace pcp::codecs {
namespace {

// Rows decoded between two deliveries to the sink, fewer for wide pictures.
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::uint32_t kMaxBatchRows = 16;
// libpng's chunk cache holds text and unknown chunks; 1 leaves it no room.
constexpr png_uint_32 kNoChunkCache = 1;
// The longest chunk other than pixel data read at all (skipped, not kept):
// libpng's own default, stated. A longer one is refused as damaged.
constexpr png_alloc_size_t kMaxChunkBytes = 8'000'000;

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
        return pcp::Error(pcp::ErrorCode::kDamagedPicture, DecoderText<DecoderMessage::kCutShort>("PNG"));
    }
    if (reader.source->ReadFailed()) {
        return pcp::Error(pcp::ErrorCode::kCannotRead, reader.source->DescribeReadFailure());
    }
    return pcp::Error(pcp::ErrorCode::kDamagedPicture,
                      DecoderText<DecoderMessage::kCannotDecode>("PNG", reader.message));
}

// Rows as the file stores them (no transformation asked of libpng, so an
// interlaced picture is held in its stored form, 1 bit a pixel where that is
// what it is) to 8-bit RGB, transparency over white, with the arithmetic of
// libpng's expansions followed by pixel_conversion.h's.
class RowConverter {
public:
    RowConverter(png_structp png, png_infop info)
        : width(png_get_image_width(png, info)),
          colourType(png_get_color_type(png, info)),
          depth(png_get_bit_depth(png, info)) {
        png_bytep transAlpha = nullptr;
        int transCount = 0;
        png_color_16p transColour = nullptr;
        hasTrans = png_get_valid(png, info, PNG_INFO_tRNS) != 0 &&
                   png_get_tRNS(png, info, &transAlpha, &transCount, &transColour) != 0;
        if (hasTrans && transColour != nullptr) {
            trans = *transColour;
        }
        if (colourType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int count = 0;
            png_get_PLTE(png, info, &palette, &count);
            // An index beyond the palette is black, as libpng expands it.
            for (int i = 0; i < 256; ++i) {
                const png_color colour = i < count ? palette[i] : png_color{0, 0, 0};
                const std::uint32_t alpha = hasTrans && transAlpha != nullptr && i < transCount ? transAlpha[i] : 255;
                table[i] = {OverWhite(colour.red, alpha), OverWhite(colour.green, alpha), OverWhite(colour.blue, alpha)};
            }
        } else if (colourType == PNG_COLOR_TYPE_GRAY && depth <= 8) {
            const std::uint32_t top = (1u << depth) - 1;
            for (std::uint32_t value = 0; value <= top; ++value) {
                const std::uint32_t alpha = hasTrans && value == (trans.gray & top) ? 0 : 255;
                const std::uint8_t grey = OverWhite(value * (255 / top), alpha);
                table[value] = {grey, grey, grey};
            }
        }
    }

    // True when stored rows are already what the sink takes.
    bool PassesThrough() const { return colourType == PNG_COLOR_TYPE_RGB && depth == 8 && !hasTrans; }

    void Convert(const std::uint8_t* in, std::uint8_t* out) const {
        switch (colourType) {
            case PNG_COLOR_TYPE_PALETTE:
                ConvertIndexed(in, out);
                break;
            case PNG_COLOR_TYPE_GRAY:
                if (depth <= 8) {
                    ConvertIndexed(in, out);
                } else {
                    ConvertChannels(in, out, 1, false);
                }
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                ConvertChannels(in, out, 1, true);
                break;
            case PNG_COLOR_TYPE_RGB:
                ConvertChannels(in, out, 3, false);
                break;
            default:
                ConvertChannels(in, out, 3, true);
                break;
        }
    }

private:
    // Palette indices or grey values of up to 8 bits, packed from the high
    // bits of each byte, through the table.
    void ConvertIndexed(const std::uint8_t* in, std::uint8_t* out) const {
        const std::uint32_t mask = (1u << depth) - 1;
        for (std::uint32_t x = 0; x < width; ++x, out += 3) {
            const std::size_t bit = std::size_t{x} * depth;
            const std::uint32_t value = in[bit / 8] >> (8 - depth - bit % 8) & mask;
            std::memcpy(out, table[value].data(), 3);
        }
    }

    // Grey or RGB of 8 or 16 bits, with an alpha channel or a transparent
    // colour.
    void ConvertChannels(const std::uint8_t* in, std::uint8_t* out, std::uint32_t colours, bool alphaChannel) const {
        const bool sixteenBits = depth == 16;
        const std::size_t sampleBytes = sixteenBits ? 2 : 1;
        const std::uint32_t opaque = sixteenBits ? 65535 : 255;
        for (std::uint32_t x = 0; x < width; ++x, out += 3) {
            std::uint32_t value[4];
            for (std::uint32_t c = 0; c < colours + (alphaChannel ? 1 : 0); ++c, in += sampleBytes) {
                value[c] = sixteenBits ? std::uint32_t{in[0]} << 8 | in[1] : in[0];
            }
            std::uint32_t alpha = alphaChannel ? value[colours] : opaque;
            if (hasTrans && !alphaChannel) {
                const bool transparent = colours == 1 ? value[0] == trans.gray
                                                      : value[0] == trans.red && value[1] == trans.green &&
                                                            value[2] == trans.blue;
                alpha = transparent ? 0 : opaque;
            }
            for (std::uint32_t c = 0; c < 3; ++c) {
                const std::uint32_t channel = value[colours == 1 ? 0 : c];
                out[c] = sixteenBits ? EightBitsOf(OverWhite16(channel, alpha)) : OverWhite(channel, alpha);
            }
        }
    }

    std::uint32_t width;
    int colourType;
    int depth;
    bool hasTrans = false;
    png_color_16 trans{};
    std::array<std::array<std::uint8_t, 3>, 256> table{};
};

}  // namespace

pcp::Error DecodePng(ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    PngReader reader;
    reader.source = &source;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnError, OnWarning);
    if (reader.png == nullptr || (reader.info = png_create_info_struct(reader.png)) == nullptr) {
        return NotEnoughMemory("PNG");
    }
    png_set_read_fn(reader.png, &reader, OnRead);
    // Nothing but the pixels and their colours is used: every other chunk
    // (text, compressed or not, profiles, unknown chunks) is skipped unread
    // rather than kept, and none is cached.
    png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max(reader.png, kNoChunkCache);
    png_set_chunk_malloc_max(reader.png, kMaxChunkBytes);

    int passes = 1;
    const bool headerRead = Guarded(reader, [&] {
        png_read_info(reader.png, reader.info);
        passes = png_set_interlace_handling(reader.png);
        png_read_update_info(reader.png, reader.info);
    });
    if (!headerRead) {
        return Failure(reader);
    }
    const std::uint32_t width = png_get_image_width(reader.png, reader.info);
    const std::uint32_t height = png_get_image_height(reader.png, reader.info);
    if (pcp::Error error = CheckPixels("PNG", width, height, options.limits)) {
        return error;
    }
    const std::size_t rowBytes = png_get_rowbytes(reader.png, reader.info);
    const RowConverter converter(reader.png, reader.info);

    if (passes > 1) {
        // Every pass adds pixels to every part of the picture: it is held
        // whole as stored, then handed on.
        std::unique_ptr<std::uint8_t[]> stored;
        if (pcp::Error error = AllocateHeld("PNG", std::uint64_t{rowBytes} * height, options.limits, stored)) {
            return error;
        }
        std::memset(stored.get(), 0, rowBytes * height);
        const bool read = Guarded(reader, [&] {
            for (int pass = 0; pass < passes; ++pass) {
                for (std::uint32_t y = 0; y < height; ++y) {
                    png_read_row(reader.png, stored.get() + rowBytes * y, nullptr);
                }
            }
        });
        if (!read) {
            return Failure(reader);
        }
        if (pcp::Error error = sink.Begin(width, height)) {
            return error;
        }
        std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
        for (std::uint32_t y = 0; y < height; ++y) {
            converter.Convert(stored.get() + rowBytes * y, rgb.data());
            if (pcp::Error error = sink.AddRows(rgb.data(), rgb.size(), 1)) {
                return error;
            }
        }
        return pcp::Error();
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
