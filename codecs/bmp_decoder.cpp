#include "codecs/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "codecs/bmp_format.h"
#include "codecs/decoder_messages.h"
#include "codecs/held_picture.h"
#include "codecs/pixel_conversion.h"
#include "util/little_endian.h"

namespace pcp::codecs {
namespace {

constexpr std::size_t kFileHeaderSize = bmp_format::kFileHeaderSize;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = bmp_format::kInfoHeaderSize;
constexpr std::uint32_t kOs2HeaderSize = 64;
// Also sizes the header array in ReadLayout, so a longer header cannot be accepted there without
// raising this.
constexpr std::uint32_t kLargestHeaderSize = 124;
// Headers that hold the colour masks after the 40 bytes of the info header,
// and the alpha mask after those.
constexpr std::uint32_t kHeaderWithColourMasks = 52;
constexpr std::uint32_t kHeaderWithAlphaMask = 56;

// Unscoped and 32 bits wide so that the raw header field compares with it directly; a value
// outside the list is still valid to hold and ends in the default case of CheckPixelKind.
enum Compression : std::uint32_t {
    kNone = 0,
    kRunLength8 = 1,
    kRunLength4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

// Rows handed on together.
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::uint32_t kMaxBatchRows = 16;
// What a pixel byte past the end of the file reads as in bmp2pcp's reading.
constexpr std::uint8_t kMissingByte = 255;
// Of a sampled row, pixels closer together than a read call is worth are
// read in one piece of at most kSpanBytes; the bytes between are not used.
constexpr std::uint64_t kMergeGap = 16 * 1024;
constexpr std::size_t kSpanBytes = 64 * 1024;

pcp::Error Damaged(std::string message) { return pcp::Error(pcp::ErrorCode::kDamagedPicture, std::move(message)); }

pcp::Error NotRead(std::string message) { return pcp::Error(pcp::ErrorCode::kUnsupportedBmp, std::move(message)); }

pcp::Error CutShort() { return Damaged(DecoderText<DecoderMessage::kCutShort>("BMP")); }

pcp::Error NoMemory() { return NotEnoughMemory("BMP"); }

// The input read forward through a small buffer, counting the bytes taken,
// since the pixels' place is given as an offset from the file's start.
class BmpInput {
public:
    explicit BmpInput(ByteSource& source) : source(source) {}

    // Up to `size` bytes; fewer only where the input ends.
    std::size_t ReadUpTo(std::uint8_t* out, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            if (next == end && !Refill()) {
                break;
            }
            const std::size_t count = std::min(size - done, end - next);
            std::memcpy(out + done, buffer.data() + next, count);
            next += count;
            done += count;
        }
        position += done;
        return done;
    }
    bool Read(std::uint8_t* out, std::size_t size) { return ReadUpTo(out, size) == size; }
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

private:
    // Overwrites the buffer, so it may be called only when `next == end`; otherwise unread bytes
    // would be lost. An empty read counts as the end, and Failure sorts out why.
    bool Refill() {
        next = 0;
        end = source.Read(buffer.data(), buffer.size());
        return end > 0;
    }

    ByteSource& source;
    // Left uninitialised on purpose of cost only: `next` and `end` both start at 0, so the first
    // read refills it before a byte is looked at.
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
        // An empty mask has no top bit to find, so the loop below would never meet its condition
        // and would shift by 32 or more, which is undefined.
        if (mask == 0) {
            return;
        }
        // `shift` moves the mask's highest bit to bit 31, and `bits` counts the unbroken ones from
        // there down. For 0x03E0 the highest bit is bit 9, so shift is 22 and bits is 5.
        while (((mask << shift) & 0x80000000U) == 0) {
            ++shift;
        }
        // The test against 32 comes first because a mask reaching bit 0, such as 0x001F with shift
        // 27 and 5 bits, would otherwise lead to a shift by 32.
        while (shift + bits < 32 && ((mask << (shift + bits)) & 0x80000000U) != 0) {
            ++bits;
        }
    }

    bool Present() const { return mask != 0; }

    // Gives the channel on a scale of 0 to 0xFFFF, or 0 where the mask is empty. An absent alpha
    // mask therefore looks fully transparent, so callers must ask Present before blending with it.
    std::uint32_t Value16(std::uint32_t pixel, bool sixteenBitPixels) const {
        if (mask == 0) {
            return 0;
        }
        std::uint32_t value = ((pixel & mask) << shift) >> 16;
        // Repeating the top bits lets a full field reach full scale. With mask 0x7C00, a field of
        // 0x10 starts as 0x8000, becomes 0x8400 in the 5-bit step and 0x8484 in the last one; a
        // field of 0x1F ends as 0xFFFF.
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
    std::uint64_t dataOffset = 0;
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
    // bmp2pcp's reading: pixel bytes past the end of the file read as 255
    // rather than make the file cut short.
    bool missingBytesRead255 = false;

    bool RunLength() const { return compression == kRunLength8 || compression == kRunLength4; }
    // Pixels of their own colour, each valid whatever its bytes: a reader
    // may take only those it needs. A palette's index must be checked, and
    // alpha that may turn out unused needs every pixel.
    bool PixelsStandAlone() const { return bitsPerPixel > 8 && !RunLength() && !alphaUnlessAllClear; }
    std::uint32_t PixelBytes() const { return bitsPerPixel / 8; }
    std::uint64_t StoredRowBytes() const { return (std::uint64_t{width} * bitsPerPixel + 31) / 32 * 4; }
    std::uint32_t StoredRow(std::uint32_t shownRow) const { return topDown ? shownRow : height - 1 - shownRow; }
    std::uint64_t RowStart(std::uint32_t shownRow) const { return dataOffset + StoredRow(shownRow) * StoredRowBytes(); }
};

// Checks that the bits a pixel and the compression go together.
pcp::Error CheckPixelKind(const BmpLayout& layout) {
    const std::uint32_t bits = layout.bitsPerPixel;
    if (layout.headerSize == kOs2HeaderSize && (layout.compression == kBitFields || layout.compression == kJpeg)) {
        return NotRead(DecoderText<DecoderMessage::kBmpHuffmanOrRunLength24>());
    }
    switch (layout.compression) {
        case kNone:
            if (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) {
                return pcp::Error();
            }
            return NotRead(DecoderText<DecoderMessage::kBmpBitsPerPixel>(std::to_string(bits)));
        case kRunLength8:
        case kRunLength4:
            if (bits == (layout.compression == kRunLength8 ? 8U : 4U)) {
                return pcp::Error();
            }
            return Damaged(DecoderText<DecoderMessage::kBmpRunLengthBits>(std::to_string(bits)));
        case kBitFields:
        case kAlphaBitFields:
            if (bits == 16 || bits == 32) {
                return pcp::Error();
            }
            return NotRead(DecoderText<DecoderMessage::kBmpBitFields>(std::to_string(bits)));
        case kJpeg:
            return NotRead(DecoderText<DecoderMessage::kBmpHoldsJpeg>());
        case kPng:
            return NotRead(DecoderText<DecoderMessage::kBmpHoldsPng>());
        default:
            return NotRead(DecoderText<DecoderMessage::kBmpCompression>(std::to_string(layout.compression)));
    }
}

pcp::Error Failure(const ByteSource& source) {
    if (source.ReadFailed()) {
        return pcp::Error(pcp::ErrorCode::kCannotRead, source.DescribeReadFailure());
    }
    return CutShort();
}

// The headers of a BMP of any kind, and the palette after them.
pcp::Error ReadLayout(ByteSource& source, BmpInput& input, BmpLayout& layout) {
    std::uint8_t header[kFileHeaderSize + kLargestHeaderSize] = {};
    if (!input.Read(header, kFileHeaderSize + 4)) {
        return Failure(source);
    }
    layout.dataOffset = ReadLe32(header + bmp_format::kPixelOffsetOffset);
    const std::uint8_t* info = header + kFileHeaderSize;
    layout.headerSize = ReadLe32(info);
    const std::uint32_t size = layout.headerSize;
    if (size != kCoreHeaderSize && size != kInfoHeaderSize && size != kHeaderWithColourMasks &&
        size != kHeaderWithAlphaMask && size != kOs2HeaderSize && size != 108 && size != kLargestHeaderSize) {
        return NotRead(DecoderText<DecoderMessage::kBmpHeaderSize>(std::to_string(size)));
    }
    if (!input.Read(header + kFileHeaderSize + 4, size - 4)) {
        return Failure(source);
    }
    std::uint32_t planes = 0;
    std::int64_t height = 0;
    std::int64_t width = 0;
    if (size == kCoreHeaderSize) {
        width = ReadLe16(info + 4);
        height = ReadLe16(info + 6);
        planes = ReadLe16(info + 8);
        layout.bitsPerPixel = ReadLe16(info + 10);
    } else {
        width = static_cast<std::int32_t>(ReadLe32(info + 4));
        height = static_cast<std::int32_t>(ReadLe32(info + 8));
        planes = ReadLe16(info + 12);
        layout.bitsPerPixel = ReadLe16(info + 14);
        layout.compression = ReadLe32(info + 16);
        layout.coloursUsed = ReadLe32(info + 32);
    }
    if (planes != 1) {
        return Damaged(DecoderText<DecoderMessage::kBmpPlanes>(std::to_string(planes)));
    }
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min()) {
        return Damaged(DecoderText<DecoderMessage::kBmpClaimedSize>(std::to_string(width), std::to_string(height)));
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
                    return Failure(source);
                }
                for (std::size_t i = 0; i < count; ++i) {
                    masks[i] = ReadLe32(bytes + 4 * i);
                }
            } else {
                masks[0] = ReadLe32(info + 40);
                masks[1] = ReadLe32(info + 44);
                masks[2] = ReadLe32(info + 48);
                masks[3] = size >= kHeaderWithAlphaMask ? ReadLe32(info + 52) : 0;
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
            return Failure(source);
        }
        for (std::uint32_t i = 0; i < present; ++i) {
            const std::uint8_t* entry = bytes + std::size_t{i} * entrySize;
            layout.palette[i] = {entry[2], entry[1], entry[0]};
        }
        layout.paletteSize = entries;
    }

    if (layout.dataOffset < input.Position()) {
        return Damaged(DecoderText<DecoderMessage::kBmpPixelsInsideHeaders>());
    }
    return pcp::Error();
}

// The headers as bmp2pcp reads them: an uncompressed 24-bit BMP with the
// 40-byte information header, checked in file order, only the lowest byte
// of the header size, plane and bit counts examined; a header byte past the
// end of the file fails whichever check reads it.
pcp::Error ReadReferenceLayout(ByteSource& source, BmpInput& input, BmpLayout& layout) {
    using namespace bmp_format;
    std::uint8_t header[kHeadersSize] = {};
    // Where the input allows, no more than the headers is read: the pixels
    // the sink reads are read at their places.
    const std::size_t present =
        source.Positional() ? source.ReadAt(0, header, sizeof header) : input.ReadUpTo(header, sizeof header);
    const auto byteIs = [&](std::size_t offset, std::uint8_t value) {
        return offset < present && header[offset] == value;
    };
    const auto refused = [](pcp::ErrorDetail detail, std::size_t offset, std::string reason) {
        return pcp::Error(pcp::ErrorCode::kUnsupportedBmp, std::move(reason), offset).WithDetail(detail);
    };
    if (!byteIs(kSignatureOffset, kSignature0) || !byteIs(kSignatureOffset + 1, kSignature1)) {
        return refused(pcp::ErrorDetail::kBmpSignature, kSignatureOffset,
                       ReferenceBmpText<ReferenceBmpMessage::kSignature>());
    }
    if (!byteIs(kInfoSizeOffset, kInfoHeaderSize)) {
        return refused(pcp::ErrorDetail::kBmpHeaderSize, kInfoSizeOffset,
                       ReferenceBmpText<ReferenceBmpMessage::kHeaderSize>());
    }
    if (!byteIs(kPlanesOffset, kPlanes)) {
        return refused(pcp::ErrorDetail::kBmpPlanes, kPlanesOffset, ReferenceBmpText<ReferenceBmpMessage::kPlanes>());
    }
    if (!byteIs(kBitsPerPixelOffset, kBitsPerPixel)) {
        return refused(pcp::ErrorDetail::kBmpBitsPerPixel, kBitsPerPixelOffset,
                       ReferenceBmpText<ReferenceBmpMessage::kBitsPerPixel>());
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (!byteIs(kCompressionOffset + i, 0)) {
            return refused(pcp::ErrorDetail::kBmpCompression, kCompressionOffset,
                           ReferenceBmpText<ReferenceBmpMessage::kCompression>());
        }
    }

    // Every byte up to here is present. A negative height marks a top-down
    // file.
    const std::uint32_t width = ReadLe32(header + kWidthOffset);
    const std::uint32_t heightField = ReadLe32(header + kHeightOffset);
    if (heightField == 0x80000000u) {
        return pcp::Error(pcp::ErrorCode::kUnsupportedBmp, ReferenceBmpText<ReferenceBmpMessage::kHeight>(),
                          kHeightOffset)
            .WithDetail(pcp::ErrorDetail::kBmpHeight)
            .WithPictureSize(width, heightField);
    }
    layout.topDown = (heightField & 0x80000000u) != 0;
    layout.height = layout.topDown ? 0u - heightField : heightField;
    layout.width = width;
    const std::string shownWidth = std::to_string(width);
    const std::string shownHeight = std::to_string(layout.height);
    if (width == 0 || layout.height == 0) {
        return pcp::Error(pcp::ErrorCode::kUnsupportedBmp,
                          ReferenceBmpText<ReferenceBmpMessage::kNoPixels>(shownWidth, shownHeight), kWidthOffset)
            .WithDetail(pcp::ErrorDetail::kNoPixels)
            .WithPictureSize(width, layout.height);
    }
    if (std::uint64_t{width} * layout.height > pcp::kDefaultMaxPixels) {
        return pcp::Error(pcp::ErrorCode::kTooLarge,
                          ReferenceBmpText<ReferenceBmpMessage::kTooLarge>(shownWidth, shownHeight,
                                                                           std::to_string(pcp::kDefaultMaxPixels)),
                          kWidthOffset)
            .WithDetail(pcp::ErrorDetail::kPixelLimit)
            .WithPictureSize(width, layout.height);
    }
    layout.headerSize = kInfoHeaderSize;
    layout.bitsPerPixel = kBitsPerPixel;
    // A gap between the headers and the pixels is skipped; an offset inside
    // the headers reads the pixels right after them.
    layout.dataOffset = std::max<std::uint64_t>(ReadLe32(header + kPixelOffsetOffset), kHeadersSize);
    layout.missingBytesRead255 = true;
    return pcp::Error();
}

pcp::Error IndexBeyondPalette() { return Damaged(DecoderText<DecoderMessage::kBmpIndexBeyondPalette>()); }

// One pixel of 16, 24 or 32 bits, alpha laid over white; `stored` is its
// first byte.
void ColourPixel(const BmpLayout& layout, const std::uint8_t* stored, std::uint8_t* rgb) {
    if (layout.bitsPerPixel == 24) {
        rgb[0] = stored[2];
        rgb[1] = stored[1];
        rgb[2] = stored[0];
        return;
    }
    const bool sixteen = layout.bitsPerPixel == 16;
    const std::uint32_t pixel = sixteen ? ReadLe16(stored) : ReadLe32(stored);
    const std::uint32_t channels[3] = {layout.red.Value16(pixel, sixteen), layout.green.Value16(pixel, sixteen),
                                       layout.blue.Value16(pixel, sixteen)};
    if (layout.alpha.Present()) {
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

// One stored row to 8-bit RGB. With `alphaOut`, the colours of a 32-bit
// row are kept as they are and alpha goes there; otherwise alpha is laid
// over white. False when a pixel's index lies beyond the palette.
[[nodiscard]] bool ColourRow(const BmpLayout& layout, const std::uint8_t* stored, std::uint8_t* rgb,
                             std::uint8_t* alphaOut) {
    const std::uint32_t width = layout.width;
    if (layout.bitsPerPixel <= 8) {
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
    const std::size_t step = layout.PixelBytes();
    if (alphaOut != nullptr) {
        for (std::uint32_t x = 0; x < width; ++x, rgb += 3, stored += step) {
            const std::uint32_t pixel = ReadLe32(stored);
            rgb[0] = EightBitsOf(layout.red.Value16(pixel, false));
            rgb[1] = EightBitsOf(layout.green.Value16(pixel, false));
            rgb[2] = EightBitsOf(layout.blue.Value16(pixel, false));
            alphaOut[x] = EightBitsOf(layout.alpha.Value16(pixel, false));
        }
        return true;
    }
    for (std::uint32_t x = 0; x < width; ++x, rgb += 3, stored += step) {
        ColourPixel(layout, stored, rgb);
    }
    return true;
}

// The pixel bytes of an uncompressed picture, taken at their offsets: at
// positions where the input allows, otherwise forward, in file order.
class PixelBytes {
public:
    PixelBytes(ByteSource& source, BmpInput& input, const BmpLayout& layout)
        : source(source), input(input), layout(layout) {}

    // `count` bytes from file offset `at`; false for a file that ends before
    // them, unless missing bytes read as 255.
    [[nodiscard]] bool Take(std::uint64_t at, std::uint8_t* destination, std::size_t count) {
        std::size_t got = 0;
        if (source.Positional()) {
            got = source.ReadAt(at, destination, count);
        } else if (at >= input.Position() && input.Skip(at - input.Position())) {
            got = input.ReadUpTo(destination, count);
        }
        if (got == count) {
            return true;
        }
        std::memset(destination + got, kMissingByte, count - got);
        return layout.missingBytesRead255;
    }
    // Forward, past every byte up to `end`: a file cut short in pixels that
    // were never needed is cut short all the same.
    [[nodiscard]] bool ReachEnd(std::uint64_t end) {
        return layout.missingBytesRead255 || source.Positional() ||
               (end >= input.Position() && input.Skip(end - input.Position()));
    }

private:
    ByteSource& source;
    BmpInput& input;
    const BmpLayout& layout;
};

// The pixels of stored rows at the sink's columns, as its sampled rows.
class SampledRows {
public:
    SampledRows(const BmpLayout& layout, const std::uint32_t* columns, std::uint32_t count)
        : layout(layout), columns(columns), count(count) {}

    std::size_t Bytes() const { return std::size_t{count} * 3; }

    // Shown rows first to first + rows - 1 into `rgb`, one sampled row
    // after another. Their pixels are taken in file order, those close
    // together in one piece, a piece reaching into the next row when it is
    // near (the rows a scaling samples come in pairs).
    [[nodiscard]] bool Take(PixelBytes& bytes, std::uint32_t first, std::uint32_t rows, std::uint8_t* rgb) {
        Cursor pixel(*this, first, rows);
        while (!pixel.Done()) {
            const std::uint64_t start = pixel.Offset();
            std::uint64_t end = start + layout.PixelBytes();
            std::uint32_t taken = 1;
            Cursor next = pixel;
            for (next.Next(); !next.Done(); next.Next(), ++taken) {
                const std::uint64_t at = next.Offset();
                if (at - end > kMergeGap || at + layout.PixelBytes() - start > kSpanBytes) {
                    break;
                }
                end = at + layout.PixelBytes();
            }
            if (!bytes.Take(start, span, static_cast<std::size_t>(end - start))) {
                return false;
            }
            for (; taken > 0; --taken, pixel.Next()) {
                ColourPixel(layout, span + (pixel.Offset() - start), rgb + pixel.Slot() * 3);
            }
        }
        return true;
    }

private:
    // The pixels of a run of rows in file order: the rows as the file
    // stores them, the columns of each left to right; their offsets ascend.
    class Cursor {
    public:
        Cursor(const SampledRows& rows, std::uint32_t first, std::uint32_t count)
            : rows(&rows), first(first), count(count) {
            Enter();
        }
        bool Done() const { return done == count; }
        std::uint64_t Offset() const { return rowStart + rows->columns[column] * std::uint64_t{rows->layout.PixelBytes()}; }
        // The pixel's place among the run's sampled pixels, in shown order.
        std::size_t Slot() const { return std::size_t{shown - first} * rows->count + column; }
        void Next() {
            if (++column == rows->count) {
                column = 0;
                ++done;
                Enter();
            }
        }

    private:
        void Enter() {
            if (!Done()) {
                shown = rows->layout.topDown ? first + done : first + count - 1 - done;
                rowStart = rows->layout.RowStart(shown);
            }
        }

        const SampledRows* rows;
        std::uint32_t first;
        std::uint32_t count;
        std::uint32_t done = 0;
        std::uint32_t column = 0;
        std::uint32_t shown = 0;
        std::uint64_t rowStart = 0;
    };

    const BmpLayout& layout;
    const std::uint32_t* columns;
    std::uint32_t count;
    std::uint8_t span[kSpanBytes];
};

pcp::Error TooWide(const BmpLayout& layout, const DecodeOptions& options) {
    return pcp::Error(pcp::ErrorCode::kTooLarge,
                      DecoderText<DecoderMessage::kBmpRowsTooLarge>(std::to_string(layout.width),
                                                                    std::to_string(layout.height),
                                                                    std::to_string(options.limits.maxHeldBytes)));
}

// Rows of an uncompressed picture as the sink wants them: of a picture
// whose pixels stand alone, only the rows and columns it reads. At positions
// (memory, a file) or from a top-down file the rows are read in the order
// they are shown, one batch at a time; a bottom-up file read forward has the
// rows the sink reads held until the top one has come.
class RowDelivery {
public:
    RowDelivery(ByteSource& source, BmpInput& input, const BmpLayout& layout, const DecodeOptions& options,
                RowSink& sink)
        : source(source), bytes(source, input, layout), layout(layout), options(options), sink(sink) {}

    pcp::Error Run() {
        if (!layout.missingBytesRead255 && source.Positional() &&
            source.Size() < layout.dataOffset + std::uint64_t{layout.height} * layout.StoredRowBytes()) {
            return CutShort();
        }
        if (pcp::Error error = sink.Begin(layout.width, layout.height)) {
            return error;
        }
        std::uint32_t columnCount = 0;
        const std::uint32_t* columns = layout.PixelsStandAlone() ? sink.ColumnsRead(columnCount) : nullptr;
        if (columns != nullptr) {
            sampled = std::make_unique<SampledRows>(layout, columns, columnCount);
        } else if (layout.StoredRowBytes() > options.limits.maxHeldBytes) {
            return TooWide(layout, options);
        }
        const std::size_t rowBytes = RgbBytes();
        const std::size_t storedBytes = sampled ? 0 : static_cast<std::size_t>(layout.StoredRowBytes());
        batchRows = static_cast<std::uint32_t>(
            std::clamp<std::size_t>(kBatchBytes / std::max<std::size_t>({storedBytes, rowBytes, 1}), 1, kMaxBatchRows));
        if (pcp::Error error = Allocate(stored, storedBytes * batchRows)) {
            return error;
        }
        pcp::Error error = source.Positional() || layout.topDown ? InShownOrder() : HeldInFileOrder();
        if (!error && !bytes.ReachEnd(layout.dataOffset + std::uint64_t{layout.height} * layout.StoredRowBytes())) {
            return Failure(source);
        }
        return error;
    }

private:
    std::size_t RgbBytes() const { return sampled ? sampled->Bytes() : std::size_t{layout.width} * 3; }

    std::uint32_t NextRowRead(std::uint32_t row) const {
        return layout.PixelsStandAlone() ? std::min(sink.NextRowRead(row), layout.height) : row;
    }

    static pcp::Error Allocate(std::unique_ptr<std::uint8_t[]>& memory, std::uint64_t size) {
        if (size > SIZE_MAX) {
            return NoMemory();
        }
        memory.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(std::max<std::uint64_t>(size, 1))]);
        return memory == nullptr ? NoMemory() : pcp::Error();
    }

    // Shown rows first to first + count - 1, into `rgb`: their stored rows
    // lie side by side, read in one piece.
    pcp::Error TakeRows(std::uint32_t first, std::uint32_t count, std::uint8_t* rgb) {
        if (sampled) {
            return sampled->Take(bytes, first, count, rgb) ? pcp::Error() : Failure(source);
        }
        const std::size_t storedBytes = static_cast<std::size_t>(layout.StoredRowBytes());
        const std::uint32_t lowest = layout.topDown ? first : first + count - 1;
        if (!bytes.Take(layout.RowStart(lowest), stored.get(), storedBytes * count)) {
            return Failure(source);
        }
        for (std::uint32_t i = 0; i < count; ++i, rgb += std::size_t{layout.width} * 3) {
            const std::uint8_t* row = stored.get() + (layout.StoredRow(first + i) - layout.StoredRow(lowest)) * storedBytes;
            if (!ColourRow(layout, row, rgb, nullptr)) {
                return IndexBeyondPalette();
            }
        }
        return pcp::Error();
    }

    // Rows `count` from `first`, made already, to the sink.
    pcp::Error HandOn(const std::uint8_t* rgb, std::uint32_t count) {
        if (!sampled) {
            return sink.AddRows(rgb, std::size_t{layout.width} * 3, count);
        }
        for (std::uint32_t i = 0; i < count; ++i, rgb += sampled->Bytes()) {
            if (pcp::Error error = sink.AddSampledRow(rgb)) {
                return error;
            }
        }
        return pcp::Error();
    }

    // The runs of rows the sink reads from `y` on: how many of them there
    // are together, at most `most`.
    std::uint32_t RunFrom(std::uint32_t y, std::uint32_t most) const {
        std::uint32_t count = 1;
        while (count < most && y + count < layout.height && NextRowRead(y + count) == y + count) {
            ++count;
        }
        return count;
    }

    pcp::Error InShownOrder() {
        std::unique_ptr<std::uint8_t[]> rgb;
        if (pcp::Error error = Allocate(rgb, std::uint64_t{RgbBytes()} * batchRows)) {
            return error;
        }
        for (std::uint32_t y = 0; y < layout.height;) {
            const std::uint32_t next = NextRowRead(y);
            if (next > y) {
                if (pcp::Error error = sink.SkipRows(next - y)) {
                    return error;
                }
                y = next;
                continue;
            }
            const std::uint32_t count = RunFrom(y, batchRows);
            if (pcp::Error error = TakeRows(y, count, rgb.get())) {
                return error;
            }
            if (pcp::Error error = HandOn(rgb.get(), count)) {
                return error;
            }
            y += count;
        }
        return pcp::Error();
    }

    pcp::Error HeldInFileOrder() {
        // The rows read, top first: listed, unless the sink reads them all.
        std::uint32_t count = 0;
        for (std::uint32_t y = NextRowRead(0); y < layout.height; y = NextRowRead(y + 1)) {
            ++count;
        }
        const std::uint64_t heldBytes = std::uint64_t{RgbBytes()} * count;
        if (heldBytes > options.limits.maxHeldBytes) {
            return TooMuchToHold("BMP", heldBytes, options.limits);
        }
        std::unique_ptr<std::uint8_t[]> held;
        if (pcp::Error error = Allocate(held, heldBytes)) {
            return error;
        }
        std::vector<std::uint32_t> listed;
        if (count < layout.height) {
            for (std::uint32_t y = NextRowRead(0); y < layout.height; y = NextRowRead(y + 1)) {
                listed.push_back(y);
            }
        }
        const auto row = [&](std::uint32_t k) { return listed.empty() ? k : listed[k]; };
        // Bottom-up: the last row read comes first in the file.
        for (std::uint32_t k = count; k-- > 0;) {
            if (pcp::Error error = TakeRows(row(k), 1, held.get() + std::size_t{k} * RgbBytes())) {
                return error;
            }
        }
        std::uint32_t y = 0;
        for (std::uint32_t k = 0; k < count;) {
            if (row(k) > y) {
                if (pcp::Error error = sink.SkipRows(row(k) - y)) {
                    return error;
                }
                y = row(k);
            }
            std::uint32_t run = 1;
            while (k + run < count && row(k + run) == y + run) {
                ++run;
            }
            if (pcp::Error error = HandOn(held.get() + std::size_t{k} * RgbBytes(), run)) {
                return error;
            }
            y += run;
            k += run;
        }
        return y < layout.height ? sink.SkipRows(layout.height - y) : pcp::Error();
    }

    ByteSource& source;
    PixelBytes bytes;
    const BmpLayout& layout;
    const DecodeOptions& options;
    RowSink& sink;
    std::unique_ptr<SampledRows> sampled;
    std::unique_ptr<std::uint8_t[]> stored;
    std::uint32_t batchRows = 1;
};

// A 32-bit picture whose alpha may turn out unused: the whole picture is
// needed before its first row can be handed on.
pcp::Error HoldWhole(ByteSource& source, BmpInput& input, const BmpLayout& layout, const DecodeOptions& options,
                     RowSink& sink) {
    const std::uint64_t pixels = std::uint64_t{layout.width} * layout.height;
    if (pixels * 4 > options.limits.maxHeldBytes) {
        return TooMuchToHold("BMP", pixels * 4, options.limits);
    }
    HeldPicture picture;
    if (pcp::Error error = picture.Allocate("BMP", layout.width, layout.height, options.limits)) {
        return error;
    }
    std::vector<std::uint8_t> alpha;
    std::vector<std::uint8_t> stored;
    try {
        alpha.resize(static_cast<std::size_t>(pixels));
        stored.resize(static_cast<std::size_t>(layout.StoredRowBytes()));
    } catch (const std::bad_alloc&) {
        return NoMemory();
    }
    PixelBytes bytes(source, input, layout);
    for (std::uint32_t i = 0; i < layout.height; ++i) {
        // In file order, for a file read forward.
        const std::uint32_t y = layout.topDown ? i : layout.height - 1 - i;
        if (!bytes.Take(layout.RowStart(y), stored.data(), stored.size())) {
            return Failure(source);
        }
        static_cast<void>(ColourRow(layout, stored.data(), picture.Row(y), alpha.data() + std::size_t{y} * layout.width));
    }
    if (std::any_of(alpha.begin(), alpha.end(), [](std::uint8_t value) { return value != 0; })) {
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
pcp::Error DecodeRunLengths(ByteSource& source, BmpInput& input, const BmpLayout& layout,
                            const DecodeOptions& options, RowSink& sink) {
    const std::uint64_t count = std::uint64_t{layout.width} * layout.height;
    if (count > options.limits.maxHeldBytes) {
        return TooMuchToHold("BMP", count, options.limits);
    }
    if (!input.Skip(layout.dataOffset - input.Position())) {
        return Failure(source);
    }
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> rgb;
    try {
        indices.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return NoMemory();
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
            return Failure(source);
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
                return Failure(source);
            }
            x += static_cast<std::uint64_t>(right);
            y += static_cast<std::uint64_t>(down);
        } else {
            // `second` pixels as they are, padded to a whole number of
            // 16-bit words.
            const int stored = fourBits ? (second + 1) / 2 : second;
            int byte = 0;
            for (int i = 0; i < second; ++i) {
                if (!fourBits || i % 2 == 0) {
                    if ((byte = input.Byte()) < 0) {
                        return Failure(source);
                    }
                }
                put(fourBits ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
            }
            if (stored % 2 != 0 && input.Byte() < 0) {
                return Failure(source);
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
        return NoMemory();
    }
    for (std::uint32_t row = 0; row < layout.height;) {
        const std::uint32_t rows = std::min(batchRows, layout.height - row);
        for (std::uint32_t i = 0; i < rows; ++i) {
            const std::uint8_t* stored = indices.data() + std::size_t{layout.StoredRow(row + i)} * layout.width;
            std::uint8_t* out = rgb.data() + rgbBytes * i;
            for (std::uint32_t column = 0; column < layout.width; ++column, out += 3) {
                if (stored[column] >= layout.paletteSize) {
                    return IndexBeyondPalette();
                }
                std::memcpy(out, layout.palette[stored[column]].data(), 3);
            }
        }
        if (pcp::Error error = sink.AddRows(rgb.data(), rgbBytes, rows)) {
            return error;
        }
        row += rows;
    }
    return pcp::Error();
}

pcp::Error DecodePixels(ByteSource& source, BmpInput& input, const BmpLayout& layout, const DecodeOptions& options,
                        RowSink& sink) {
    if (layout.RunLength()) {
        return DecodeRunLengths(source, input, layout, options, sink);
    }
    if (layout.alphaUnlessAllClear) {
        return HoldWhole(source, input, layout, options, sink);
    }
    return RowDelivery(source, input, layout, options, sink).Run();
}

}  // namespace

pcp::Error DecodeBmp(ByteSource& source, const DecodeOptions& options, RowSink& sink) {
    BmpInput input(source);
    BmpLayout layout;
    if (pcp::Error error = ReadLayout(source, input, layout)) {
        return error;
    }
    if (pcp::Error error = CheckPixels("BMP", layout.width, layout.height, options.limits)) {
        return error;
    }
    return DecodePixels(source, input, layout, options, sink);
}

pcp::Error DecodeReferenceBmp(ByteSource& source, RowSink& sink) {
    BmpInput input(source);
    BmpLayout layout;
    if (pcp::Error error = ReadReferenceLayout(source, input, layout)) {
        return error;
    }
    return DecodePixels(source, input, layout, DecodeOptions(), sink);
}

}  // namespace pcp::codecs
