/*
 * Decodes the first page of a TIFF through libtiff into 8-bit RGB rows for a sink. DecodeTiff sets
 * up a TiffInput over memory or a seekable stream, which libtiff reaches through the callbacks,
 * then checks the picture's size before ReadLayout sorts out how its pixels are stored. Pages of a
 * kind handled here go through ReadStrips or ReadTiles, whose stored rows RowOutput converts and
 * passes on; the others go through ReadThroughRgba. A page whose orientation is not as stored is
 * held whole and turned at the end, so the sink's Begin comes late for it. ReadLayout has to run
 * before row or tile sizes are asked for, because it may switch the JPEG codec to RGB output,
 * which changes them.
 */
#include "codecs/tiff_decoder.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "codecs/decoder_messages.h"
#include "codecs/held_picture.h"
#include "codecs/pixel_conversion.h"

namespace pcp::codecs {
namespace {

// Where libtiff reads: a stream it may seek in, or bytes in memory.
struct TiffInput {
    // Either this or `data` is the source; the callbacks take a non-null stream first.
    std::FILE* stream = nullptr;
    // Where the TIFF begins in the stream. Offsets exchanged with libtiff count from here, so
    // OnSeek and OnSize add or subtract it.
    long start = 0;
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    // Used for bytes in memory only; a stream keeps its own position.
    std::uint64_t position = 0;
    // libtiff's first complaint, kept for the message.
    char message[200] = {};
};

// Returns the number of bytes delivered, fewer than asked for at the end of the input, which
// libtiff treats as a short read.
tmsize_t OnRead(thandle_t handle, void* out, tmsize_t size) {
    auto* input = static_cast<TiffInput*>(handle);
    if (size < 0) {
        return -1;
    }
    if (input->stream != nullptr) {
        return static_cast<tmsize_t>(std::fread(out, 1, static_cast<std::size_t>(size), input->stream));
    }
    // The inner min keeps the subtraction from wrapping when a seek has gone past the end: with
    // size 100 and position 120 the count is 0, with position 90 it is at most 10.
    const std::uint64_t count =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(size), input->size - std::min(input->position, input->size));
    if (count > 0) {
        std::memcpy(out, input->data + input->position, static_cast<std::size_t>(count));
    }
    input->position += count;
    return static_cast<tmsize_t>(count);
}

// Input is read only, so a write fails.
tmsize_t OnWrite(thandle_t, void*, tmsize_t) { return -1; }

// Returns the new position counted from the start of the TIFF, or all ones on failure, as libtiff
// expects.
toff_t OnSeek(thandle_t handle, toff_t offset, int whence) {
    auto* input = static_cast<TiffInput*>(handle);
    if (input->stream != nullptr) {
        // Only an absolute seek needs the start added; the other two are already relative to a
        // place in the stream. With start 100, a seek to 8 goes to stream offset 108 and reports
        // 8.
        const long long base = whence == SEEK_SET ? input->start : 0;
        const long long target = base + static_cast<long long>(offset);
        // The first test refuses an offset whose sum with the base would not fit in a signed
        // 64-bit number, before the stream is touched.
        if (offset > static_cast<toff_t>(0x7FFFFFFFFFFFFFFFLL - base) ||
            fseeko(input->stream, static_cast<off_t>(target), whence) != 0) {
            return static_cast<toff_t>(-1);
        }
        const off_t now = ftello(input->stream);
        return now < input->start ? static_cast<toff_t>(-1) : static_cast<toff_t>(now - input->start);
    }
    // A target beyond the end is accepted here; OnRead then delivers nothing from it.
    std::uint64_t target = offset;
    if (whence == SEEK_CUR) {
        // The offset arrives unsigned, so it is taken as signed to allow moves backwards: from
        // position 100, an offset of -20 gives 80.
        target = input->position + static_cast<std::int64_t>(offset);
    } else if (whence == SEEK_END) {
        target = input->size + static_cast<std::int64_t>(offset);
    }
    input->position = target;
    return target;
}

// Nothing is closed: the stream or memory comes from the ByteSource, or from a buffer in
// DecodeTiff, and outlives the TIFF handle.
int OnClose(thandle_t) { return 0; }

toff_t OnSize(thandle_t handle) {
    auto* input = static_cast<TiffInput*>(handle);
    if (input->stream != nullptr) {
        // Measuring moves the stream to its end, so the position is noted first and put back
        // afterwards; libtiff's next read would otherwise start in the wrong place.
        const off_t here = ftello(input->stream);
        if (fseeko(input->stream, 0, SEEK_END) != 0) {
            return 0;
        }
        const off_t end = ftello(input->stream);
        fseeko(input->stream, here, SEEK_SET);
        return end > input->start ? static_cast<toff_t>(end - input->start) : 0;
    }
    return input->size;
}

int OnMap(thandle_t handle, void** base, toff_t* size) {
    auto* input = static_cast<TiffInput*>(handle);
    // Returning 0 tells libtiff that there is no mapping, and it falls back on OnRead and OnSeek.
    // Memory is lent without a copy, which is why OnUnmap has nothing to release.
    if (input->data == nullptr) {
        return 0;
    }
    *base = const_cast<std::uint8_t*>(input->data);
    *size = input->size;
    return 1;
}

void OnUnmap(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto* input = static_cast<TiffInput*>(user);
    // Later errors are mostly consequences of the first, so only that one is kept. The text is cut
    // to the buffer's size, and line breaks and tabs become blanks so that it fits in a one-line
    // message.
    if (input->message[0] == '\0') {
        std::vsnprintf(input->message, sizeof input->message, format, arguments);
        for (char& c : input->message) {
            if (c == '\n' || c == '\r' || c == '\t') {
                c = ' ';
            }
        }
    }
    // A non-zero result stops libtiff from also calling its process-wide handler, which would
    // print the error.
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Warnings that libtiff still sends to its process-wide handler, which
// writes them on standard error, are dropped.
void SilenceProcessWideWarnings() {
    // A local static is initialised once even when several threads decode at the same time, so the
    // handler is replaced a single time per process.
    static const bool silenced = [] {
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)silenced;
}

// A file that libtiff cannot open because its first directory lies beyond
// its end was cut short.
bool DirectoryBeyondEnd(const TiffInput& input) {
    // A classic TIFF header is 8 bytes: two for the byte order, two for the number 42, four for
    // the offset of the first directory.
    std::uint8_t header[8];
    std::uint64_t size = input.size;
    if (input.stream != nullptr) {
        if (fseeko(input.stream, input.start, SEEK_SET) != 0 ||
            std::fread(header, 1, sizeof header, input.stream) != sizeof header ||
            fseeko(input.stream, 0, SEEK_END) != 0) {
            return false;
        }
        size = static_cast<std::uint64_t>(ftello(input.stream) - input.start);
    } else if (input.size >= sizeof header) {
        std::memcpy(header, input.data, sizeof header);
    } else {
        return true;
    }
    // The 42 sits in byte 2 or byte 3 depending on the byte order, so both places are looked at.
    if (header[2] != 42 && header[3] != 42) {
        return false;  // BigTIFF: left to libtiff's message
    }
    const bool bigEndian = header[0] == 'M';
    const std::uint32_t offset = bigEndian ? std::uint32_t{header[4]} << 24 | std::uint32_t{header[5]} << 16 |
                                                 std::uint32_t{header[6]} << 8 | header[7]
                                           : std::uint32_t{header[7]} << 24 | std::uint32_t{header[6]} << 16 |
                                                 std::uint32_t{header[5]} << 8 | header[4];
    // A directory opens with a 2-byte entry count, which must lie inside the file. In a file of
    // 1000 bytes, offset 998 still fits and 999 does not. The sum is made in 64 bits so that an
    // offset near the 32-bit limit cannot wrap.
    return std::uint64_t{offset} + 2 > size;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Uses libtiff's own words when OnError has caught some, and a general message when a call failed
// without any.
pcp::Error Damaged(const TiffInput& input) {
    if (input.message[0] == '\0') {
        return pcp::Error(pcp::ErrorCode::kDamagedPicture, DecoderText<DecoderMessage::kDataDamaged>("TIFF"));
    }
    return pcp::Error(pcp::ErrorCode::kDamagedPicture,
                      DecoderText<DecoderMessage::kCannotDecode>("TIFF", input.message));
}

pcp::Error TooLarge(std::uint32_t width, std::uint32_t height, std::uint64_t bytes, const DecodeOptions& options) {
    return pcp::Error(pcp::ErrorCode::kTooLarge,
                      DecoderText<DecoderMessage::kTiffTooLarge>(std::to_string(width), std::to_string(height),
                                                                 std::to_string(bytes),
                                                                 std::to_string(options.limits.maxHeldBytes)));
}

// The page's pixels as stored, and what they mean.
struct PageLayout {
    // Width and height are filled in by DecodeTiff; the remaining fields come from ReadLayout.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerSample = 1;
    std::uint16_t samplesPerPixel = 1;
    // How the samples read as colours once decoded. It differs from the file's tag for JPEG data
    // in YCbCr, which is delivered as RGB.
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    // Samples that carry colour in each pixel: 1 for grey or palette, 3 for RGB, 4 for CMYK. The
    // alpha sample, if there is one, has this index.
    std::uint16_t colourSamples = 1;
    bool alpha = false;
    // Set when the colours are already multiplied by alpha and must be divided by it before going
    // over white.
    bool associatedAlpha = false;
    Orientation orientation = Orientation::kAsStored;
    // A palette's colours, 16 bits a channel.
    std::vector<std::array<std::uint16_t, 3>> palette;
};

// Reads the tags; false when the page is of a kind left to libtiff's RGBA
// reading.
bool ReadLayout(TIFF* tiff, PageLayout& layout) {
    // These values stand for a file that leaves the tag out.
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    // The tag's values 1 to 8 are cast straight to Orientation, whose enumerators must therefore
    // keep the same numbering. Any other value leaves the page as stored.
    if (orientation >= 1 && orientation <= 8) {
        layout.orientation = static_cast<Orientation>(orientation);
    }
    // Without the tag, the kind is inferred from the sample count: three or more samples are taken
    // as RGB, fewer as grey with 0 as black.
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric) != 1) {
        layout.photometric = layout.samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (layout.photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
        // The JPEG codec gives RGB itself, as ImageMagick asks it to.
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        layout.photometric = PHOTOMETRIC_RGB;
    }
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);

    switch (layout.photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_PALETTE:
            layout.colourSamples = 1;
            break;
        case PHOTOMETRIC_RGB:
            layout.colourSamples = 3;
            break;
        case PHOTOMETRIC_SEPARATED: {
            std::uint16_t inks = INKSET_CMYK;
            TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
            // Other ink sets have no fixed meaning for their samples, so the four-channel formula
            // cannot be applied to them.
            if (inks != INKSET_CMYK) {
                return false;
            }
            layout.colourSamples = 4;
            break;
        }
        default:
            return false;
    }
    const std::uint16_t bits = layout.bitsPerSample;
    // The converter walks along whole pixels of unsigned integers, so separate planes, signed or
    // floating-point samples, and pixels with too few samples are left out.
    if (planar != PLANARCONFIG_CONTIG || sampleFormat != SAMPLEFORMAT_UINT ||
        layout.samplesPerPixel < layout.colourSamples) {
        return false;
    }
    // Samples of 1, 2 or 4 bits are accepted only where a pixel is a single sample, since the
    // unpacking of small samples handles one value per pixel.
    if (bits != 8 && bits != 16 && !(layout.colourSamples == 1 && layout.samplesPerPixel == 1 && bits < 8 &&
                                      (bits == 1 || bits == 2 || bits == 4))) {
        return false;
    }
    // The first sample beyond the colours is alpha, whatever kind the file
    // calls it, as ImageMagick takes it.
    layout.alpha = layout.samplesPerPixel > layout.colourSamples;
    layout.associatedAlpha = layout.alpha && extraCount > 0 && extraKinds != nullptr &&
                             extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        // Colour indices of more than 8 bits would overrun the 256-entry table that is built
        // below.
        if (bits > 8 || layout.alpha) {
            return false;
        }
        std::uint16_t* red = nullptr;
        std::uint16_t* green = nullptr;
        std::uint16_t* blue = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) != 1) {
            return false;
        }
        // Old files write 8-bit colours; ImageMagick widens a palette whose
        // values all fit in 8 bits.
        const std::size_t entries = std::size_t{1} << bits;
        const bool eightBits = std::all_of(red, red + entries, [](std::uint16_t v) { return v < 256; }) &&
                               std::all_of(green, green + entries, [](std::uint16_t v) { return v < 256; }) &&
                               std::all_of(blue, blue + entries, [](std::uint16_t v) { return v < 256; });
        // Multiplying by 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535, and 200
        // becomes 51400, which EightBitsOf turns back into 200. One value of 256 or more in any
        // channel marks the whole palette as 16-bit.
        const std::uint32_t scale = eightBits ? 257 : 1;
        // The table has 256 entries whatever the depth, the unused ones black, so an index of up
        // to 8 bits stays inside it.
        layout.palette.resize(256, {0, 0, 0});
        for (std::size_t i = 0; i < entries; ++i) {
            layout.palette[i] = {static_cast<std::uint16_t>(red[i] * scale), static_cast<std::uint16_t>(green[i] * scale),
                                 static_cast<std::uint16_t>(blue[i] * scale)};
        }
    }
    return true;
}

// A 16-bit CMYK pixel to one RGB channel, as ImageMagick computes it.
std::uint32_t FromCmyk16(std::uint32_t ink, std::uint32_t black) {
    // Black takes its share first and the ink covers what remains. No ink and no black give 65535;
    // full ink or full black gives 0.
    constexpr double kScale = 1.0 / 65535.0;
    const double value = 65535.0 - (kScale * ink * (65535.0 - black) + black);
    return value <= 0.0 ? 0 : value >= 65535.0 ? 65535 : static_cast<std::uint32_t>(value + 0.5);
}

// Stored rows (samples packed, 16-bit ones in the machine's order) to
// 8-bit RGB.
class RowConverter {
public:
    // Keeps a reference, so the layout must outlive the converter.
    explicit RowConverter(const PageLayout& layout) : layout(layout) {}

    void Convert(const std::uint8_t* in, std::uint8_t* rgb) const {
        const std::uint32_t bits = layout.bitsPerSample;
        if (bits < 8) {
            const std::uint32_t perByte = 8 / bits;
            const std::uint32_t top = (1U << bits) - 1;
            for (std::uint32_t x = 0; x < layout.width; ++x, rgb += 3) {
                // The first pixel sits in the highest bits of a byte. With 2 bits a pixel, x = 5
                // is in byte 1, shifted right by (4 - 1 - 1) * 2 = 4.
                const std::uint32_t value = (in[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & top;
                if (layout.photometric == PHOTOMETRIC_PALETTE) {
                    const auto& colour = layout.palette[value];
                    for (int c = 0; c < 3; ++c) {
                        rgb[c] = EightBitsOf(colour[c]);
                    }
                } else {
                    // The division is exact, because 255 is a multiple of 1, 3 and 15: 2-bit
                    // values give 0, 85, 170 and 255.
                    const std::uint32_t grey = value * 255 / top;
                    rgb[0] = rgb[1] = rgb[2] =
                        static_cast<std::uint8_t>(layout.photometric == PHOTOMETRIC_MINISWHITE ? 255 - grey : grey);
                }
            }
            return;
        }
        const std::uint32_t samples = layout.samplesPerPixel;
        // At most five are filled, four colours and one alpha; further samples are stepped over
        // but not read.
        std::uint32_t value[16];
        for (std::uint32_t x = 0; x < layout.width; ++x, rgb += 3) {
            // Every sample as 16 bits.
            for (std::uint32_t s = 0; s < std::min<std::uint32_t>(samples, layout.colourSamples + 1); ++s) {
                if (bits == 8) {
                    // Widening by 257 lets 8-bit and 16-bit files share the arithmetic below, and
                    // EightBitsOf reverses it exactly for a value that passes through unchanged.
                    value[s] = std::uint32_t{in[s]} * 257;
                } else {
                    std::uint16_t word;
                    // Copied rather than read through a pointer, since the row is a byte buffer
                    // with no promise of 16-bit alignment.
                    std::memcpy(&word, in + 2 * s, 2);
                    value[s] = word;
                }
            }
            in += samples * (bits / 8);
            std::uint32_t colour[3];
            switch (layout.photometric) {
                case PHOTOMETRIC_MINISBLACK:
                    colour[0] = colour[1] = colour[2] = value[0];
                    break;
                case PHOTOMETRIC_MINISWHITE:
                    colour[0] = colour[1] = colour[2] = 65535 - value[0];
                    break;
                case PHOTOMETRIC_PALETTE: {
                    // Undoes the widening by 257 to get the index back.
                    const auto& entry = layout.palette[value[0] / 257];
                    colour[0] = entry[0];
                    colour[1] = entry[1];
                    colour[2] = entry[2];
                    break;
                }
                case PHOTOMETRIC_SEPARATED:
                    for (int c = 0; c < 3; ++c) {
                        colour[c] = FromCmyk16(value[c], value[3]);
                    }
                    break;
                default:
                    colour[0] = value[0];
                    colour[1] = value[1];
                    colour[2] = value[2];
                    break;
            }
            if (!layout.alpha) {
                for (int c = 0; c < 3; ++c) {
                    rgb[c] = EightBitsOf(colour[c]);
                }
                continue;
            }
            const std::uint32_t alpha = value[layout.colourSamples];
            for (int c = 0; c < 3; ++c) {
                std::uint32_t shown = colour[c];
                if (layout.associatedAlpha) {
                    // ImageMagick divides associated alpha out first.
                    const double divided = alpha == 0 ? 0.0 : 65535.0 / alpha * shown;
                    // Capped because a damaged or careless file may hold a colour greater than its
                    // alpha. With alpha 32768, a stored 16384 becomes 32768. Alpha 0 gives colour
                    // 0, which OverWhite16 then turns to plain white.
                    shown = divided >= 65535.0 ? 65535 : static_cast<std::uint32_t>(divided + 0.5);
                }
                rgb[c] = EightBitsOf(OverWhite16(shown, alpha));
            }
        }
    }

private:
    const PageLayout& layout;
};

// Hands converted rows to the sink, or keeps them for a turned page.
class RowOutput {
public:
    // Both the layout and the sink are held by reference and must outlive this object. The calls
    // go in order: Begin, Add for each row from the top, then Finish.
    RowOutput(const PageLayout& layout, RowSink& sink) : layout(layout), sink(sink), converter(layout) {}

    pcp::Error Begin(const DecodeOptions& options) {
        // Turning can swap width and height and needs rows in another order, so the sink hears
        // nothing until Finish.
        if (layout.orientation != Orientation::kAsStored) {
            return held.Allocate("TIFF", layout.width, layout.height, options.limits);
        }
        rgb.resize(std::size_t{layout.width} * 3);
        return sink.Begin(layout.width, layout.height);
    }
    // The row number matters only for a held page; otherwise rows go out in the order they are
    // added.
    pcp::Error Add(const std::uint8_t* stored, std::uint32_t y) {
        if (layout.orientation != Orientation::kAsStored) {
            converter.Convert(stored, held.Row(y));
            return pcp::Error();
        }
        converter.Convert(stored, rgb.data());
        return sink.AddRows(rgb.data(), rgb.size(), 1);
    }
    pcp::Error Finish() {
        return layout.orientation != Orientation::kAsStored ? held.Deliver(sink, layout.orientation) : pcp::Error();
    }

private:
    const PageLayout& layout;
    RowSink& sink;
    RowConverter converter;
    HeldPicture held;
    std::vector<std::uint8_t> rgb;
};

pcp::Error ReadStrips(TIFF* tiff, const TiffInput& input, const PageLayout& layout, const DecodeOptions& options,
                      RowSink& sink) {
    // The size comes from libtiff and covers all the samples of a row, including those that the
    // converter steps over.
    const tmsize_t rowBytes = TIFFScanlineSize(tiff);
    if (rowBytes <= 0) {
        return Damaged(input);
    }
    // Checked before the buffer is allocated, so a header that claims a huge row cannot force a
    // large allocation.
    if (static_cast<std::uint64_t>(rowBytes) > options.limits.maxHeldBytes) {
        return TooLarge(layout.width, layout.height, static_cast<std::uint64_t>(rowBytes), options);
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    RowOutput output(layout, sink);
    if (pcp::Error error = output.Begin(options)) {
        return error;
    }
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        // Rows are asked for in ascending order, which compressed strips need to be decoded
        // without starting again. On damage midway, the sink of an unturned page has already
        // received the rows above.
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
            return Damaged(input);
        }
        if (pcp::Error error = output.Add(row.data(), y)) {
            return error;
        }
    }
    return output.Finish();
}

pcp::Error ReadTiles(TIFF* tiff, const TiffInput& input, const PageLayout& layout, const DecodeOptions& options,
                     RowSink& sink) {
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(tiff);
    const tmsize_t tileRowBytes = TIFFTileRowSize(tiff);
    if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0 || tileRowBytes <= 0) {
        return Damaged(input);
    }
    // One row of tiles is decoded at a time.
    const std::uint64_t across = (std::uint64_t{layout.width} + tileWidth - 1) / tileWidth;
    // A band is as wide as its tiles together, usually wider than the picture. For 1000 pixels of
    // 8-bit RGB in tiles of 256 by 256, 4 tiles across give 3072 bytes a row, and band plus one
    // tile need 983040 bytes.
    const std::uint64_t bandRowBytes = across * static_cast<std::uint64_t>(tileRowBytes);
    const std::uint64_t needed = bandRowBytes * tileHeight + static_cast<std::uint64_t>(tileBytes);
    if (needed > options.limits.maxHeldBytes) {
        return TooLarge(layout.width, layout.height, needed, options);
    }
    std::vector<std::uint8_t> tile;
    std::vector<std::uint8_t> band;
    try {
        tile.resize(static_cast<std::size_t>(tileBytes));
        band.resize(static_cast<std::size_t>(bandRowBytes * tileHeight));
    } catch (const std::bad_alloc&) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, DecoderText<DecoderMessage::kNotEnoughMemory>("TIFF"));
    }
    RowOutput output(layout, sink);
    if (pcp::Error error = output.Begin(options)) {
        return error;
    }
    for (std::uint32_t top = 0; top < layout.height; top += tileHeight) {
        for (std::uint64_t column = 0; column < across; ++column) {
            // Fits in 32 bits, because the last tile still begins inside the picture's width.
            const std::uint32_t left = static_cast<std::uint32_t>(column * tileWidth);
            if (TIFFReadTile(tiff, tile.data(), left, top, 0, 0) < 0) {
                return Damaged(input);
            }
            for (std::uint32_t y = 0; y < tileHeight; ++y) {
                // Puts each tile's rows side by side, so that a band row reads like a row of a
                // strip. The padding of the rightmost tile ends up past the picture's width, where
                // the converter does not look.
                std::memcpy(band.data() + y * bandRowBytes + column * static_cast<std::uint64_t>(tileRowBytes),
                            tile.data() + std::size_t{y} * static_cast<std::size_t>(tileRowBytes),
                            static_cast<std::size_t>(tileRowBytes));
            }
        }
        // The lowest tiles may reach below the picture; their surplus rows are dropped.
        const std::uint32_t rows = std::min(tileHeight, layout.height - top);
        for (std::uint32_t y = 0; y < rows; ++y) {
            if (pcp::Error error = output.Add(band.data() + y * bandRowBytes, top + y)) {
                return error;
            }
        }
    }
    return output.Finish();
}

// Kinds read through libtiff's RGBA reading: the page held whole, as
// stored, then turned here.
pcp::Error ReadThroughRgba(TIFF* tiff, const TiffInput& input, const PageLayout& layout,
                           const DecodeOptions& options, RowSink& sink) {
    // Computed in 64 bits, since the product of two 32-bit sizes can exceed 32 bits.
    const std::uint64_t pixels = std::uint64_t{layout.width} * layout.height;
    // 4 bytes a pixel from libtiff, then 3 held.
    if (pixels * 7 > options.limits.maxHeldBytes) {
        return TooMuchToHold("TIFF", pixels * 7, options.limits);
    }
    char reason[1024] = {};
    // Asks libtiff beforehand whether it can convert this kind, so that an unsupported page is
    // reported with libtiff's reason and not as damaged. The function expects a buffer of 1024
    // characters.
    if (TIFFRGBAImageOK(tiff, reason) != 1) {
        return pcp::Error(pcp::ErrorCode::kInvalidArgument,
                          DecoderText<DecoderMessage::kTiffKindNotDecoded>(reason));
    }
    std::vector<std::uint32_t> raster;
    HeldPicture held;
    if (pcp::Error error = held.Allocate("TIFF", layout.width, layout.height, options.limits)) {
        return error;
    }
    try {
        raster.resize(static_cast<std::size_t>(pixels));
    } catch (const std::bad_alloc&) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, DecoderText<DecoderMessage::kNotEnoughMemory>("TIFF"));
    }
    // Read as stored: the orientation is applied below, every kind of it.
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Asking for the top-left origin makes the raster start with the top row; libtiff's plain RGBA
    // reading starts with the bottom one.
    if (TIFFReadRGBAImageOriented(tiff, layout.width, layout.height, raster.data(), ORIENTATION_TOPLEFT, 0) != 1) {
        return Damaged(input);
    }
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        std::uint8_t* rgb = held.Row(y);
        const std::uint32_t* in = raster.data() + std::size_t{y} * layout.width;
        for (std::uint32_t x = 0; x < layout.width; ++x, rgb += 3) {
            // Colours come premultiplied by alpha.
            const std::uint32_t clear = 255 - TIFFGetA(in[x]);
            // Over white, a premultiplied colour only needs the uncovered part added: red 64 with
            // alpha 128 gives 64 + 127 = 191. The cap catches a colour greater than its alpha.
            rgb[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, TIFFGetR(in[x]) + clear));
            rgb[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, TIFFGetG(in[x]) + clear));
            rgb[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, TIFFGetB(in[x]) + clear));
        }
    }
    return held.Deliver(sink, layout.orientation);
}

}  // namespace

pcp::Error DecodeTiff(ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    TiffInput input;
    // Backs `input.data` when the source is neither in memory nor seekable. It is declared before
    // the TIFF handle, so it is destroyed after the handle closes.
    std::vector<std::uint8_t> file;
    std::size_t memorySize = 0;
    if (const std::uint8_t* memory = source.Memory(memorySize); memory != nullptr) {
        input.data = memory;
        input.size = memorySize;
    } else if (std::FILE* stream = source.SeekableStream(input.start); stream != nullptr) {
        input.stream = stream;
        if (fseeko(stream, input.start, SEEK_SET) != 0) {
            return pcp::Error(pcp::ErrorCode::kCannotRead, DecoderText<DecoderMessage::kCannotSeek>());
        }
    } else {
        // A false result without a read failure means that the input exceeded the limit.
        if (!source.ReadRest(file, options.limits.maxHeldBytes)) {
            if (source.ReadFailed()) {
                return pcp::Error(pcp::ErrorCode::kCannotRead, source.DescribeReadFailure());
            }
            return pcp::Error(pcp::ErrorCode::kTooLarge, "the TIFF file is larger than " +
                                                             std::to_string(options.limits.maxHeldBytes) +
                                                             " bytes, more than is read from a pipe");
        }
        input.data = file.data();
        input.size = file.size();
    }

    SilenceProcessWideWarnings();
    const std::unique_ptr<TIFFOpenOptions, OptionsFreer> openOptions(TIFFOpenOptionsAlloc());
    if (openOptions == nullptr) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, DecoderText<DecoderMessage::kNotEnoughMemory>("TIFF"));
    }
    // Bounds each single allocation that libtiff makes on behalf of the file's tags. The cap of 2
    // to the power 62 keeps a very large limit positive in the signed type.
    TIFFOpenOptionsSetMaxSingleMemAlloc(openOptions.get(),
                                        static_cast<tmsize_t>(std::min<std::uint64_t>(options.limits.maxHeldBytes,
                                                                                      std::uint64_t{1} << 62)));
    // The error handler gets the same TiffInput as the reading callbacks, which is how Damaged
    // finds the message.
    TIFFOpenOptionsSetErrorHandlerExtR(openOptions.get(), OnError, &input);
    TIFFOpenOptionsSetWarningHandlerExtR(openOptions.get(), OnWarning, &input);
    // "m": no mapping of a file; bytes in memory are handed over as mapped.
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("TIFF", input.stream != nullptr ? "rm" : "r",
                                                                    &input, OnRead, OnWrite, OnSeek, OnClose, OnSize,
                                                                    OnMap, OnUnmap, openOptions.get()));
    if (tiff == nullptr) {
        // Tested only after opening has failed; it may move the stream, which no longer matters
        // then.
        if (DirectoryBeyondEnd(input)) {
            return pcp::Error(pcp::ErrorCode::kDamagedPicture, DecoderText<DecoderMessage::kCutShort>("TIFF"));
        }
        return Damaged(input);
    }
    PageLayout layout;
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &layout.width) != 1 ||
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &layout.height) != 1 || layout.width == 0 ||
        layout.height == 0) {
        return pcp::Error(pcp::ErrorCode::kDamagedPicture, DecoderText<DecoderMessage::kTiffNoPixels>());
    }
    // Comes before any buffer sized from the width and height is allocated.
    if (pcp::Error error = CheckPixels("TIFF", layout.width, layout.height, options.limits)) {
        return error;
    }
    // A false result still leaves the orientation set, and ReadThroughRgba relies on it to turn
    // the page.
    if (!ReadLayout(tiff.get(), layout)) {
        return ReadThroughRgba(tiff.get(), input, layout, options, sink);
    }
    return TIFFIsTiled(tiff.get()) ? ReadTiles(tiff.get(), input, layout, options, sink)
                                   : ReadStrips(tiff.get(), input, layout, options, sink);
}

}  // namespace pcp::codecs
