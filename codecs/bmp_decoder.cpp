#include "codecs/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "codecs/held_picture.h"
#include "codecs/pixel_conversion.h"

namespace pcp::codecs {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kOs2HeaderSize = 64;
constexpr std::uint32_t kLargestHeaderSize = 124;
// Headers that hold the colour masks after the 40 bytes of the info header,
// and the alpha mask after those.
constexpr std::uint32_t kHeaderWithColourMasks = 52;
constexpr std::uint32_t kHeaderWithAlphaMask = 56;

enum Compression : std::uint32_t {
    kNone = 0,
    kRunLength8 = 1,
    kRunLength4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

// Rows handed on together from a top-down picture.
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::uint32_t kMaxBatchRows = 16;

std::uint16_t Little16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Little32(const std::uint8_t* p) { return std::uint32_t{Little16(p + 2)} << 16 | Little16(p); }

pcp::Error Damaged(const std::string& reason) {
    return pcp::Error(pcp::ErrorCode::kDamagedPicture, "cannot decode the BMP file: " + reason);
}

pcp::Error NotRead(const std::string& kind) {
    return pcp::Error(pcp::ErrorCode::kUnsupportedBmp, "the BMP file " + kind + ", a kind of BMP that is not read");
}

// The input read forward through a small buffer, counting the bytes taken,
// since the pixels' place is given as an offset from the file's start.
class BmpInput {
public:
    explicit BmpInput(ByteSource& source) : source(source) {}

    bool Read(std::uint8_t* out, std::size_t size) {
        while (size > 0) {
            if (next == end && !Refill()) {
                return false;
            }
            const std::size_t count = std::min(size, end - next);
            std::memcpy(out, buffer.data() + next, count);
            next += count;
            out += count;
            size -= count;
            position += count;
        }
        return true;
    }
    // The next byte, or -1 at the end of the input.
    int Byte() {
        if (next == end && !Refill()) {
            return -1;
        }
        ++position;
        return buffer[next++];
    }
    bool Skip(std::uint64_t count) {
        while (count > 0) {
            if (next == end && !Refill()) {
                return false;
            }
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, end - next));
            next += step;
            count -= step;
            position += step;
        }
        return true;
    }
    std::uint64_t Position() const { return position; }

    pcp::Error Failure() const {
        if (source.ReadFailed()) {
            return pcp::Error(pcp::ErrorCode::kCannotRead, source.DescribeReadFailure());
        }
        return pcp::Error(pcp::ErrorCode::kDamagedPicture, "the BMP file is cut short");
    }

private:
    bool Refill() {
        next = 0;
        end = source.Read(buffer.data(), buffer.size());
        return end > 0;
    }

    ByteSource& source;
    std::array<std::uint8_t, 1 << 16> buffer;
    std::size_t next = 0;
    std::size_t end = 0;
    std::uint64_t position = 0;
};

// One channel's mask in a 16- or 32-bit pixel, read as ImageMagick reads
// it: the field's bits set at the top of a 16-bit value, the gap below
// filled by repeating them in the few cases it fills.
class BitField {
public:
    BitField() = default;
    explicit BitField(std::uint32_t mask) : mask(mask) {
        if (mask == 0) {
            return;
        }
        while (((mask << shift) & 0x80000000U) == 0) {
            ++shift;
        }
        while (shift + bits < 32 && ((mask << (shift + bits)) & 0x80000000U) != 0) {
            ++bits;
        }
    }

    bool Present() const { return mask != 0; }

    std::uint32_t Value16(std::uint32_t pixel, bool sixteenBitPixels) const {
        if (mask == 0) {
            return 0;
        }
        std::uint32_t value = ((pixel & mask) << shift) >> 16;
        if (sixteenBitPixels) {
            if (bits == 5) {
                value |= (value & 0xE000) >> 5;
            } else if (bits == 6) {
                value |= (value & 0xC000) >> 6;
            }
            if (bits <= 8) {
                value |= (value & 0xFF00) >> 8;
            }
        } else if (bits == 8) {
            value |= (value & 0xFF00) >> 8;
        }
        return value;
    }

private:
    std::uint32_t mask = 0;
    std::uint32_t shift = 0;
    std::uint32_t bits = 0;
};

using Colour = std::array<std::uint8_t, 3>;

struct BmpLayout {
    std::uint32_t headerSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool topDown = false;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = kNone;
    std::uint32_t dataOffset = 0;
    std::uint32_t coloursUsed = 0;
    BitField red;
    BitField green;
    BitField blue;
    BitField alpha;
    // A 32-bit picture of the 40-byte header keeps its fourth byte as alpha,
    // unless that byte is 0 in every pixel (as ImageMagick reads it).
    bool alphaUnlessAllClear = false;
    // The palette and how many colours it claims; a pixel of an index
    // beyond them makes the file damaged, as ImageMagick judges it.
    std::array<Colour, 256> palette = {};
    std::uint32_t paletteSize = 0;

    bool RunLength() const { return compression == kRunLength8 || compression == kRunLength4; }
    std::uint64_t StoredRowBytes() const { return (std::uint64_t{width} * bitsPerPixel + 31) / 32 * 4; }
    std::uint32_t StoredRow(std::uint32_t shownRow) const { return topDown ? shownRow : height - 1 - shownRow; }
};

// Checks that the bits a pixel and the compression go together.
pcp::Error CheckPixelKind(const BmpLayout& layout) {
    const std::uint32_t bits = layout.bitsPerPixel;
    if (layout.headerSize == kOs2HeaderSize && (layout.compression == kBitFields || layout.compression == kJpeg)) {
        return NotRead("uses the OS/2 Huffman or 24-bit run-length coding");
    }
    switch (layout.compression) {
        case kNone:
            if (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) {
                return pcp::Error();
            }
            return NotRead("has " + std::to_string(bits) + " bits a pixel");
        case kRunLength8:
        case kRunLength4:
            if (bits == (layout.compression == kRunLength8 ? 8U : 4U)) {
                return pcp::Error();
            }
            return Damaged("its run-length coding does not match its " + std::to_string(bits) + " bits a pixel");
        case kBitFields:
        case kAlphaBitFields:
            if (bits == 16 || bits == 32) {
                return pcp::Error();
            }
            return NotRead("has bit fields in " + std::to_string(bits) + "-bit pixels");
        case kJpeg:
            return NotRead("holds a JPEG picture");
        case kPng:
            return NotRead("holds a PNG picture");
        default:
            return NotRead("is compressed in a way (" + std::to_string(layout.compression) + ") not known");
    }
}

pcp::Error ReadLayout(BmpInput& input, BmpLayout& layout) {
    std::uint8_t header[kFileHeaderSize + kLargestHeaderSize] = {};
    if (!input.Read(header, kFileHeaderSize + 4)) {
        return input.Failure();
    }
    layout.dataOffset = Little32(header + 10);
    const std::uint8_t* info = header + kFileHeaderSize;
    layout.headerSize = Little32(info);
    const std::uint32_t size = layout.headerSize;
    if (size != kCoreHeaderSize && size != kInfoHeaderSize && size != kHeaderWithColourMasks &&
        size != kHeaderWithAlphaMask && size != kOs2HeaderSize && size != 108 && size != kLargestHeaderSize) {
        return NotRead("has a header of " + std::to_string(size) + " bytes");
    }
    if (!input.Read(header + kFileHeaderSize + 4, size - 4)) {
        return input.Failure();
    }
    std::uint32_t planes = 0;
    std::int64_t height = 0;
    std::int64_t width = 0;
    if (size == kCoreHeaderSize) {
        width = Little16(info + 4);
        height = Little16(info + 6);
        planes = Little16(info + 8);
        layout.bitsPerPixel = Little16(info + 10);
    } else {
        width = static_cast<std::int32_t>(Little32(info + 4));
        height = static_cast<std::int32_t>(Little32(info + 8));
        planes = Little16(info + 12);
        layout.bitsPerPixel = Little16(info + 14);
        layout.compression = Little32(info + 16);
        layout.coloursUsed = Little32(info + 32);
    }
    if (planes != 1) {
        return Damaged("it has " + std::to_string(planes) + " planes, not 1");
    }
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min()) {
        return Damaged("it claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }
    layout.width = static_cast<std::uint32_t>(width);
    layout.topDown = height < 0;
    layout.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
    if (pcp::Error error = CheckPixelKind(layout)) {
        return error;
    }

    if (layout.bitsPerPixel == 16 || layout.bitsPerPixel == 32) {
        std::uint32_t masks[4] = {};
        if (layout.compression == kBitFields || layout.compression == kAlphaBitFields) {
            if (size == kInfoHeaderSize) {
                // The masks follow the header.
                std::uint8_t bytes[16];
                const std::size_t count = layout.compression == kAlphaBitFields ? 4 : 3;
                if (!input.Read(bytes, count * 4)) {
                    return input.Failure();
                }
                for (std::size_t i = 0; i < count; ++i) {
                    masks[i] = Little32(bytes + 4 * i);
                }
            } else {
                masks[0] = Little32(info + 40);
                masks[1] = Little32(info + 44);
                masks[2] = Little32(info + 48);
                masks[3] = size >= kHeaderWithAlphaMask ? Little32(info + 52) : 0;
            }
        } else if (layout.bitsPerPixel == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
            if (size == kInfoHeaderSize) {
                masks[3] = 0xFF000000U;
                layout.alphaUnlessAllClear = true;
            }
        }
        layout.red = BitField(masks[0]);
        layout.green = BitField(masks[1]);
        layout.blue = BitField(masks[2]);
        layout.alpha = BitField(masks[3]);
    }

    if (layout.bitsPerPixel <= 8) {
        // The palette lies between the headers and the pixels; entries it
        // lacks are black.
        const std::uint32_t entries = layout.coloursUsed != 0
                                          ? std::min(layout.coloursUsed, std::uint32_t{1} << layout.bitsPerPixel)
                                          : std::uint32_t{1} << layout.bitsPerPixel;
        const std::uint32_t entrySize = size == kCoreHeaderSize ? 3 : 4;
        const std::uint64_t room =
            layout.dataOffset > input.Position() ? layout.dataOffset - input.Position() : 0;
        const std::uint32_t present = static_cast<std::uint32_t>(std::min<std::uint64_t>(entries, room / entrySize));
        std::uint8_t bytes[256 * 4];
        if (!input.Read(bytes, std::size_t{present} * entrySize)) {
            return input.Failure();
        }
        for (std::uint32_t i = 0; i < present; ++i) {
            const std::uint8_t* entry = bytes + std::size_t{i} * entrySize;
            layout.palette[i] = {entry[2], entry[1], entry[0]};
        }
        layout.paletteSize = entries;
    }

    if (layout.dataOffset < input.Position()) {
        return Damaged("its pixels would begin inside its headers");
    }
    if (!input.Skip(layout.dataOffset - input.Position())) {
        return input.Failure();
    }
    return pcp::Error();
}

pcp::Error IndexBeyondPalette() { return Damaged("a pixel's colour lies beyond its palette"); }

// One stored row to 8-bit RGB. With `alphaOut`, the colours are kept as
// they are and alpha goes there; otherwise alpha is laid over white. False
// when a pixel's index lies beyond the palette.
[[nodiscard]] bool ColourRow(const BmpLayout& layout, const std::uint8_t* stored, std::uint8_t* rgb, std::uint8_t* alphaOut) {
    const std::uint32_t width = layout.width;
    switch (layout.bitsPerPixel) {
        case 1:
        case 4:
        case 8: {
            const std::uint32_t bits = layout.bitsPerPixel;
            const std::uint32_t perByte = 8 / bits;
            const std::uint32_t indexMask = (1U << bits) - 1;
            for (std::uint32_t x = 0; x < width; ++x, rgb += 3) {
                const std::uint32_t shift = (perByte - 1 - x % perByte) * bits;
                const std::uint32_t index = (stored[x / perByte] >> shift) & indexMask;
                if (index >= layout.paletteSize) {
                    return false;
                }
                std::memcpy(rgb, layout.palette[index].data(), 3);
            }
            return true;
        }
        case 24:
            for (std::uint32_t x = 0; x < width; ++x, rgb += 3, stored += 3) {
                rgb[0] = stored[2];
                rgb[1] = stored[1];
                rgb[2] = stored[0];
            }
            return true;
        default:
            break;
    }
    const bool sixteen = layout.bitsPerPixel == 16;
    const bool alpha = layout.alpha.Present();
    for (std::uint32_t x = 0; x < width; ++x, rgb += 3) {
        const std::uint32_t pixel = sixteen ? Little16(stored + 2 * std::size_t{x}) : Little32(stored + 4 * std::size_t{x});
        const std::uint32_t channels[3] = {layout.red.Value16(pixel, sixteen), layout.green.Value16(pixel, sixteen),
                                           layout.blue.Value16(pixel, sixteen)};
        if (alphaOut != nullptr) {
            for (int c = 0; c < 3; ++c) {
                rgb[c] = EightBitsOf(channels[c]);
            }
            alphaOut[x] = EightBitsOf(layout.alpha.Value16(pixel, sixteen));
        } else if (alpha) {
            const std::uint32_t opacity = layout.alpha.Value16(pixel, sixteen);
            for (int c = 0; c < 3; ++c) {
                rgb[c] = EightBitsOf(OverWhite16(channels[c], opacity));
            }
        } else {
            for (int c = 0; c < 3; ++c) {
                rgb[c] = EightBitsOf(channels[c]);
            }
        }
    }
    return true;
}

pcp::Error TooWide(const BmpLayout& layout, const DecodeOptions& options) {
    return pcp::Error(pcp::ErrorCode::kTooLarge, "the BMP picture is too large (" + std::to_string(layout.width) +
                                                     " x " + std::to_string(layout.height) +
                                                     " pixels; rows of at most " +
                                                     std::to_string(options.limits.maxHeldBytes) + " bytes are read)");
}

pcp::Error StreamTopDown(BmpInput& input, const BmpLayout& layout, RowSink& sink) {
    const std::size_t storedBytes = static_cast<std::size_t>(layout.StoredRowBytes());
    const std::size_t rgbBytes = std::size_t{layout.width} * 3;
    const std::uint32_t batchRows = static_cast<std::uint32_t>(
        std::clamp<std::size_t>(kBatchBytes / std::max(storedBytes, rgbBytes), 1, kMaxBatchRows));
    std::vector<std::uint8_t> stored(storedBytes);
    std::vector<std::uint8_t> rgb(rgbBytes * batchRows);
    if (pcp::Error error = sink.Begin(layout.width, layout.height)) {
        return error;
    }
    for (std::uint32_t y = 0; y < layout.height;) {
        const std::uint32_t count = std::min(batchRows, layout.height - y);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!input.Read(stored.data(), storedBytes)) {
                return input.Failure();
            }
            if (!ColourRow(layout, stored.data(), rgb.data() + rgbBytes * i, nullptr)) {
                return IndexBeyondPalette();
            }
        }
        if (pcp::Error error = sink.AddRows(rgb.data(), rgbBytes, count)) {
            return error;
        }
        y += count;
    }
    return pcp::Error();
}

#ifndef _WIN32
// Rows stored bottom row first, read from the top row back where the input
// can be sought (bytes in memory, a file), one batch of rows held.
pcp::Error StreamBottomUp(ByteSource& source, const BmpLayout& layout, RowSink& sink) {
    std::size_t memorySize = 0;
    const std::uint8_t* memory = source.Memory(memorySize);
    long start = 0;
    std::FILE* stream = memory == nullptr ? source.SeekableStream(start) : nullptr;
    const std::size_t storedBytes = static_cast<std::size_t>(layout.StoredRowBytes());
    const std::size_t rgbBytes = std::size_t{layout.width} * 3;
    const std::uint32_t batchRows = static_cast<std::uint32_t>(
        std::clamp<std::size_t>(kBatchBytes / std::max(storedBytes, rgbBytes), 1, kMaxBatchRows));
    std::vector<std::uint8_t> stored(memory != nullptr ? 0 : storedBytes);
    std::vector<std::uint8_t> rgb(rgbBytes * batchRows);
    if (pcp::Error error = sink.Begin(layout.width, layout.height)) {
        return error;
    }
    for (std::uint32_t y = 0; y < layout.height;) {
        const std::uint32_t count = std::min(batchRows, layout.height - y);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t offset =
                layout.dataOffset + std::uint64_t{layout.height - 1 - (y + i)} * storedBytes;
            const std::uint8_t* row = nullptr;
            if (memory != nullptr) {
                if (offset > memorySize || storedBytes > memorySize - offset) {
                    return pcp::Error(pcp::ErrorCode::kDamagedPicture, "the BMP file is cut short");
                }
                row = memory + offset;
            } else {
                if (fseeko(stream, static_cast<off_t>(start + static_cast<long long>(offset)), SEEK_SET) != 0 ||
                    std::fread(stored.data(), 1, storedBytes, stream) != storedBytes) {
                    if (std::ferror(stream)) {
                        return pcp::Error(pcp::ErrorCode::kCannotRead,
                                          std::string("cannot read the input: ") + std::strerror(errno));
                    }
                    return pcp::Error(pcp::ErrorCode::kDamagedPicture, "the BMP file is cut short");
                }
                row = stored.data();
            }
            if (!ColourRow(layout, row, rgb.data() + rgbBytes * i, nullptr)) {
                return IndexBeyondPalette();
            }
        }
        if (pcp::Error error = sink.AddRows(rgb.data(), rgbBytes, count)) {
            return error;
        }
        y += count;
    }
    return pcp::Error();
}
#endif

// Rows stored bottom row first from an input that can only be read forward,
// or with alpha that may turn out unused: the whole picture is needed before
// its first row can be handed on.
pcp::Error HoldWhole(BmpInput& input, const BmpLayout& layout, const DecodeOptions& options, RowSink& sink) {
    const std::uint64_t pixels = std::uint64_t{layout.width} * layout.height;
    if (layout.alphaUnlessAllClear && pixels * 4 > options.limits.maxHeldBytes) {
        return TooMuchToHold("BMP", pixels * 4, options.limits);
    }
    HeldPicture picture;
    if (pcp::Error error = picture.Allocate("BMP", layout.width, layout.height, options.limits)) {
        return error;
    }
    std::vector<std::uint8_t> alpha;
    std::vector<std::uint8_t> stored;
    try {
        alpha.resize(layout.alphaUnlessAllClear ? static_cast<std::size_t>(pixels) : 0);
        stored.resize(static_cast<std::size_t>(layout.StoredRowBytes()));
    } catch (const std::bad_alloc&) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, "not enough memory to decode the BMP file");
    }
    for (std::uint32_t i = 0; i < layout.height; ++i) {
        if (!input.Read(stored.data(), stored.size())) {
            return input.Failure();
        }
        const std::uint32_t y = layout.topDown ? i : layout.height - 1 - i;
        if (!ColourRow(layout, stored.data(), picture.Row(y),
                       layout.alphaUnlessAllClear ? alpha.data() + std::size_t{y} * layout.width : nullptr)) {
            return IndexBeyondPalette();
        }
    }
    if (layout.alphaUnlessAllClear &&
        std::any_of(alpha.begin(), alpha.end(), [](std::uint8_t value) { return value != 0; })) {
        for (std::uint32_t y = 0; y < layout.height; ++y) {
            std::uint8_t* rgb = picture.Row(y);
            const std::uint8_t* opacity = alpha.data() + std::size_t{y} * layout.width;
            for (std::uint32_t x = 0; x < layout.width; ++x, rgb += 3) {
                for (int c = 0; c < 3; ++c) {
                    rgb[c] = OverWhite(rgb[c], opacity[x]);
                }
            }
        }
    }
    return picture.Deliver(sink, Orientation::kAsStored);
}

// Run-length coded indices, one byte a pixel in stored order, laid out as
// ImageMagick lays them: runs go on into the next row, a jump moves the
// place, and pixels no code reaches keep the first colour of the palette.
pcp::Error DecodeRunLengths(BmpInput& input, const BmpLayout& layout, const DecodeOptions& options,
                            RowSink& sink) {
    const std::uint64_t count = std::uint64_t{layout.width} * layout.height;
    if (count > options.limits.maxHeldBytes) {
        return TooMuchToHold("BMP", count, options.limits);
    }
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> rgb;
    try {
        indices.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, "not enough memory to decode the BMP file");
    }
    const bool fourBits = layout.compression == kRunLength4;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    const auto put = [&](std::uint32_t index) {
        const std::uint64_t at = y * layout.width + x;
        if (at < count) {
            indices[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(index);
        }
        ++x;
    };
    while (y < layout.height) {
        const int first = input.Byte();
        const int second = input.Byte();
        if (second < 0) {
            return input.Failure();
        }
        if (first > 0) {
            for (int i = 0; i < first; ++i) {
                put(fourBits ? (i % 2 == 0 ? second >> 4 : second & 0x0F) : second);
            }
        } else if (second == 0) {
            x = 0;
            ++y;
        } else if (second == 1) {
            break;
        } else if (second == 2) {
            const int right = input.Byte();
            const int down = input.Byte();
            if (down < 0) {
                return input.Failure();
            }
            x += static_cast<std::uint64_t>(right);
            y += static_cast<std::uint64_t>(down);
        } else {
            // `second` pixels as they are, padded to a whole number of
            // 16-bit words.
            const int bytes = fourBits ? (second + 1) / 2 : second;
            int byte = 0;
            for (int i = 0; i < second; ++i) {
                if (!fourBits || i % 2 == 0) {
                    if ((byte = input.Byte()) < 0) {
                        return input.Failure();
                    }
                }
                put(fourBits ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
            }
            if (bytes % 2 != 0 && input.Byte() < 0) {
                return input.Failure();
            }
        }
    }
    if (pcp::Error error = sink.Begin(layout.width, layout.height)) {
        return error;
    }
    const std::size_t rgbBytes = std::size_t{layout.width} * 3;
    const std::uint32_t batchRows =
        static_cast<std::uint32_t>(std::clamp<std::size_t>(kBatchBytes / rgbBytes, 1, kMaxBatchRows));
    try {
        rgb.resize(rgbBytes * batchRows);
    } catch (const std::bad_alloc&) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, "not enough memory to decode the BMP file");
    }
    for (std::uint32_t row = 0; row < layout.height;) {
        const std::uint32_t count = std::min(batchRows, layout.height - row);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* stored = indices.data() + std::size_t{layout.StoredRow(row + i)} * layout.width;
            std::uint8_t* out = rgb.data() + rgbBytes * i;
            for (std::uint32_t column = 0; column < layout.width; ++column, out += 3) {
                if (stored[column] >= layout.paletteSize) {
                    return IndexBeyondPalette();
                }
                std::memcpy(out, layout.palette[stored[column]].data(), 3);
            }
        }
        if (pcp::Error error = sink.AddRows(rgb.data(), rgbBytes, count)) {
            return error;
        }
        row += count;
    }
    return pcp::Error();
}

}  // namespace

pcp::Error DecodeBmp(ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    BmpInput input(source);
    BmpLayout layout;
    if (pcp::Error error = ReadLayout(input, layout)) {
        return error;
    }
    if (pcp::Error error = CheckPixels("BMP", layout.width, layout.height, options.limits)) {
        return error;
    }
    if (layout.RunLength()) {
        return DecodeRunLengths(input, layout, options, sink);
    }
    if (layout.StoredRowBytes() > options.limits.maxHeldBytes) {
        return TooWide(layout, options);
    }
    if (layout.topDown && !layout.alphaUnlessAllClear) {
        return StreamTopDown(input, layout, sink);
    }
#ifndef _WIN32
    if (!layout.alphaUnlessAllClear) {
        std::size_t memorySize = 0;
        long start = 0;
        if (source.Memory(memorySize) != nullptr || source.SeekableStream(start) != nullptr) {
            return StreamBottomUp(source, layout, sink);
        }
    }
#endif
    return HoldWhole(input, layout, options, sink);
}

}  // namespace pcp::codecs
