#include "driver/bmp_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "driver/bmp_format.h"
#include "image/resample_core.h"
#include "util/little_endian.h"

namespace pcp {
namespace {

// What a pixel byte past the end of the file reads as.
constexpr std::uint8_t kMissingByte = 255;

// Forward-only block reader over a stdio stream. Bytes are taken in large
// blocks rather than one at a time; their order is the same. Skips seek
// forward where the stream allows and read past otherwise (pipes).
class ForwardReader {
public:
    // The block lives on the heap, which the converter has backed in
    // advance, rather than on the stack, where each of its pages would
    // fault on first use. Without heap memory a small inline block serves.
    explicit ForwardReader(std::FILE* stream)
        : stream(stream), block(new (std::nothrow) std::uint8_t[kBlockSize]) {
        if (block) {
            buffer = block.get();
            capacity = kBlockSize;
        }
    }
    ForwardReader(const ForwardReader&) = delete;
    ForwardReader& operator=(const ForwardReader&) = delete;

    // Makes at least `wanted` bytes available unless the file ends first;
    // returns how many are available.
    std::size_t Ensure(std::size_t wanted) {
        if (length - position >= wanted || atEnd) {
            return length - position;
        }
        std::memmove(buffer, buffer + position, length - position);
        length -= position;
        position = 0;
        while (length < wanted && !atEnd) {
            const std::size_t asked = capacity - length;
            const std::size_t got = std::fread(buffer + length, 1, asked, stream);
            length += got;
            if (got < asked) {
                atEnd = true;
            }
        }
        return length;
    }

    const std::uint8_t* Data() const { return buffer + position; }
    void Consume(std::size_t count) {
        position += count;
        offset += count;
    }
    std::uint64_t Offset() const { return offset; }

    void SkipTo(std::uint64_t target) {
        if (target <= offset) {
            return;
        }
        std::uint64_t count = target - offset;
        const std::size_t buffered = length - position;
        if (count <= buffered) {
            Consume(static_cast<std::size_t>(count));
            return;
        }
        Consume(buffered);
        count -= buffered;
        if (!atEnd && count <= static_cast<std::uint64_t>(LONG_MAX) &&
            std::fseek(stream, static_cast<long>(count), SEEK_CUR) == 0) {
            offset += count;
            return;
        }
        while (count > 0) {
            const std::size_t available = Ensure(1);
            if (available == 0) {
                return;  // past the end: every later byte reads as missing
            }
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, available));
            Consume(step);
            count -= step;
        }
    }

private:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

    std::FILE* stream;
    std::unique_ptr<std::uint8_t[]> block;
    std::uint8_t fallback[4096];
    std::uint8_t* buffer = fallback;
    std::size_t capacity = sizeof fallback;
    std::size_t position = 0;
    std::size_t length = 0;
    std::uint64_t offset = 0;  // file offset of buffer[position]
    bool atEnd = false;
};

// Where the pixels of an accepted file lie.
struct BmpLayout {
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    bool topDown = false;
    std::uint64_t pixelStart = 0;
    std::uint64_t rowBytes = 0;

    std::uint32_t FileRowOf(std::uint32_t pictureRow) const { return topDown ? pictureRow : rows - 1 - pictureRow; }
    std::uint64_t PixelOffset(std::uint32_t pictureRow, std::uint32_t column) const {
        return pixelStart + FileRowOf(pictureRow) * rowBytes + 3 * static_cast<std::uint64_t>(column);
    }
};

BmpReadResult Refused(BmpRefusal refusal, std::uint32_t width = 0, std::uint32_t height = 0) {
    return BmpReadResult{refusal, width, height};
}

// Checks the headers in file order; the first fault refuses the file. A
// header byte past the end of the file fails whichever check reads it.
BmpReadResult ReadHeader(ForwardReader& reader, BmpLayout& layout) {
    using namespace bmp_format;
    std::uint8_t header[kHeadersSize] = {};
    const std::size_t present = std::min(reader.Ensure(kHeadersSize), kHeadersSize);
    std::memcpy(header, reader.Data(), present);
    reader.Consume(present);
    const auto byteIs = [&](std::size_t offset, std::uint8_t value) {
        return offset < present && header[offset] == value;
    };

    if (!byteIs(kSignatureOffset, kSignature0) || !byteIs(kSignatureOffset + 1, kSignature1)) {
        return Refused(BmpRefusal::kNotBmp);
    }
    // Only the lowest byte of each of these fields is examined.
    if (!byteIs(kInfoSizeOffset, kInfoHeaderSize)) {
        return Refused(BmpRefusal::kNotVersion3);
    }
    if (!byteIs(kPlanesOffset, kPlanes)) {
        return Refused(BmpRefusal::kNotOnePlane);
    }
    if (!byteIs(kBitsPerPixelOffset, kBitsPerPixel)) {
        return Refused(BmpRefusal::kNot24Bit);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (!byteIs(kCompressionOffset + i, 0)) {
            return Refused(BmpRefusal::kCompressed);
        }
    }

    // Every byte up to here is present.
    const std::uint32_t width = ReadLe32(header + kWidthOffset);
    const std::uint32_t heightField = ReadLe32(header + kHeightOffset);
    // A negative height marks a top-down file.
    if (heightField == 0x80000000u) {
        return Refused(BmpRefusal::kInvalidHeight, width, heightField);
    }
    layout.topDown = (heightField & 0x80000000u) != 0;
    layout.rows = layout.topDown ? 0u - heightField : heightField;
    layout.width = width;
    if (width == 0 || layout.rows == 0) {
        return Refused(BmpRefusal::kNoPixels, width, layout.rows);
    }
    if (static_cast<std::uint64_t>(width) * layout.rows > kMaxBmpPixels) {
        return Refused(BmpRefusal::kTooLarge, width, layout.rows);
    }

    // A gap between the headers and the pixels is skipped; an offset inside
    // the headers reads the pixels right after them.
    const std::uint32_t pixelOffset = ReadLe32(header + kPixelOffsetOffset);
    layout.pixelStart = std::max<std::uint64_t>(pixelOffset, kHeadersSize);
    layout.rowBytes = RowBytes(width);
    return BmpReadResult{BmpRefusal::kNone, width, layout.rows};
}

void FillMissing(ColorItem* pixels, std::size_t count) {
    std::fill(pixels, pixels + count, ColorItem{kMissingByte, kMissingByte, kMissingByte, 0, 0});
}

// Reads one pixel at the reader's position; channels past the end are 255.
void ReadPixel(ForwardReader& reader, ColorItem& pixel) {
    const std::size_t available = std::min<std::size_t>(reader.Ensure(3), 3);
    const std::uint8_t* bytes = reader.Data();
    pixel.b = available > 0 ? bytes[0] : kMissingByte;
    pixel.g = available > 1 ? bytes[1] : kMissingByte;
    pixel.r = available > 2 ? bytes[2] : kMissingByte;
    reader.Consume(available);
}

// The rows and columns of the source that a resample reads, ascending and
// without repeats, and where each lies in the kept sample.
class SampledAxis {
public:
    bool Plan(std::uint32_t sourceSize, std::uint32_t targetSize) {
        indices.reset(new (std::nothrow) std::uint32_t[std::min<std::uint64_t>(sourceSize, 2ull * targetSize)]);
        if (indices == nullptr) {
            return false;
        }
        resample_detail::SamplePositions positions(sourceSize, targetSize);
        for (std::uint32_t i = 0; i < targetSize; ++i, positions.Advance()) {
            Add(positions.Lower());
            Add(positions.Upper());
        }
        return true;
    }
    std::uint32_t Count() const { return count; }
    std::uint32_t At(std::uint32_t slot) const { return indices[slot]; }
    std::uint32_t SlotOf(std::uint32_t index) const {
        return static_cast<std::uint32_t>(std::lower_bound(indices.get(), indices.get() + count, index) -
                                          indices.get());
    }

private:
    // Lower neighbours never move back and each upper one is at most one
    // past its lower one, so an index that is not beyond the last one kept
    // is already kept.
    void Add(std::uint32_t index) {
        if (count == 0 || index > indices[count - 1]) {
            indices[count++] = index;
        }
    }

    std::unique_ptr<std::uint32_t[]> indices;
    std::uint32_t count = 0;
};

class SampledPicture {
public:
    SampledPicture(const ColorItem* pixels, const SampledAxis& columns, const SampledAxis& rows)
        : pixels(pixels), columns(columns), rows(rows) {}
    const ColorItem* Row(std::uint32_t iy) const {
        return pixels + static_cast<std::size_t>(rows.SlotOf(iy)) * columns.Count();
    }
    std::uint32_t Column(std::uint32_t ix) const { return columns.SlotOf(ix); }

private:
    const ColorItem* pixels;
    const SampledAxis& columns;
    const SampledAxis& rows;
};

}  // namespace

BmpReadResult ReadBmp(std::FILE* input, TrueColorImage& picture) {
    ForwardReader reader(input);
    BmpLayout layout;
    const BmpReadResult header = ReadHeader(reader, layout);
    if (!header.Succeeded()) {
        return header;
    }
    const std::uint32_t width = layout.width;
    const std::uint32_t rows = layout.rows;
    if (!picture.Create(width, rows, ColorItem{0, 0, 0, 0, 0})) {
        return Refused(BmpRefusal::kOutOfMemory, width, rows);
    }
    reader.SkipTo(layout.pixelStart);

    const std::uint64_t padding = layout.rowBytes - 3 * static_cast<std::uint64_t>(width);
    for (std::uint32_t fileRow = 0; fileRow < rows; ++fileRow) {
        ColorItem* row = picture.Pixel(layout.FileRowOf(fileRow) * width);
        std::uint32_t x = 0;
        while (x < width) {
            const std::size_t available = reader.Ensure(3);
            if (available < 3) {
                // The file ends here: this pixel keeps what is left of it,
                // and every later pixel reads as white.
                ReadPixel(reader, row[x]);
                FillMissing(row + x + 1, width - x - 1);
                for (std::uint32_t later = fileRow + 1; later < rows; ++later) {
                    FillMissing(picture.Pixel(layout.FileRowOf(later) * width), width);
                }
                return header;
            }
            const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(available / 3, width - x));
            const std::uint8_t* bytes = reader.Data();
            // Whole items in one store each: a and value are 0 as created.
            for (std::uint32_t i = 0; i < count; ++i, bytes += 3) {
                row[x + i] = ColorItem{bytes[2], bytes[1], bytes[0], 0, 0};
            }
            reader.Consume(3 * static_cast<std::size_t>(count));
            x += count;
        }
        reader.SkipTo(reader.Offset() + padding);
    }
    return header;
}

BmpReadResult ReadBmpResampled(std::FILE* input, std::uint32_t newWidth, std::uint32_t newHeight,
                               TrueColorImage& picture) {
    ForwardReader reader(input);
    BmpLayout layout;
    const BmpReadResult header = ReadHeader(reader, layout);
    if (!header.Succeeded()) {
        return header;
    }
    SampledAxis columns;
    SampledAxis rows;
    TrueColorImage sample;
    if (!picture.Create(newWidth, newHeight, ColorItem{0, 0, 0, 0, 0}) ||
        (picture.HasPixels() &&
         (!columns.Plan(layout.width, newWidth) || !rows.Plan(layout.rows, newHeight) ||
          !sample.Create(columns.Count(), rows.Count(), ColorItem{0, 0, 0, 0, 0})))) {
        return Refused(BmpRefusal::kOutOfMemory, layout.width, layout.rows);
    }
    if (!picture.HasPixels()) {
        return header;  // an empty target needs no pixel
    }

    // Visit the kept pixels in file order so that the reader only moves on.
    for (std::uint32_t i = 0; i < rows.Count(); ++i) {
        const std::uint32_t slot = layout.topDown ? i : rows.Count() - 1 - i;
        const std::uint32_t pictureRow = rows.At(slot);
        ColorItem* kept = sample.Pixel(slot * columns.Count());
        for (std::uint32_t c = 0; c < columns.Count(); ++c) {
            reader.SkipTo(layout.PixelOffset(pictureRow, columns.At(c)));
            ReadPixel(reader, kept[c]);
        }
    }
    resample_detail::ResampleFrom(SampledPicture(sample.Pixel(0), columns, rows), layout.width, layout.rows,
                                  picture.Pixel(0), newWidth, newHeight);
    return header;
}

}  // namespace pcp
