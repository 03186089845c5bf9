#include "driver/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include "driver/bmp_format.h"
#include "image/resample_core.h"
#include "util/little_endian.h"

namespace pcp {
namespace {

// What a pixel byte past the end of the file reads as.
constexpr std::uint8_t kMissingByte = 255;

// Reader over the BMP that starts at a stdio stream's position, or over a
// BMP in memory. A regular file is read at explicit positions: a skip costs
// nothing, and a run reads only the bytes that it uses. Other streams
// (pipes, devices, streams without a descriptor) are read forward in large
// blocks and skip by seeking where they can, otherwise by reading. Bytes in
// memory are read where they are.
class ForwardReader {
public:
    ForwardReader(const std::uint8_t* data, std::size_t size)
        : stream(nullptr), memory(data), memorySize(size), buffer(data), length(size), atEnd(true) {}

    explicit ForwardReader(std::FILE* stream) : stream(stream) {
#if !defined(_WIN32)
        const int descriptor = fileno(stream);
        struct stat status;
        if constexpr (sizeof(off_t) >= sizeof(std::uint64_t)) {
            if (descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
                const off_t start = ftello(stream);
                if (start >= 0) {
                    fileDescriptor = descriptor;
                    base = static_cast<std::uint64_t>(start);
                    return;
                }
            }
        }
#endif
        // Forward reading takes its blocks from the heap rather than the
        // stack, where each of their pages would fault on first use.
        // Without heap memory the small inline buffer serves.
        block.reset(new (std::nothrow) std::uint8_t[kBlockSize]);
        if (block) {
            store = block.get();
            buffer = store;
            capacity = kBlockSize;
        }
    }
    ForwardReader(const ForwardReader&) = delete;
    ForwardReader& operator=(const ForwardReader&) = delete;

    // True when ReadAt serves: a regular file, or memory.
    bool Positional() const { return fileDescriptor >= 0 || memory != nullptr; }

    // Makes at least `wanted` bytes available (at most the buffer's size)
    // unless the file ends first; returns how many are available.
    std::size_t Ensure(std::size_t wanted) {
        if (length - position >= wanted || atEnd) {
            return length - position;
        }
        // Only streams get here: memory is at its end from the start.
        std::memmove(store, buffer + position, length - position);
        length -= position;
        position = 0;
        while (length < wanted && !atEnd) {
            const std::size_t asked = capacity - length;
            const std::size_t got = Fill(store + length, asked);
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

    // Copies the next `count` bytes to `destination` and moves past them;
    // returns how many there were, fewer only where the file ends.
    std::size_t Read(std::uint8_t* destination, std::size_t count) {
        const std::size_t buffered = std::min(count, length - position);
        std::memcpy(destination, Data(), buffered);
        Consume(buffered);
        if (buffered == count || atEnd) {
            return buffered;
        }
        const std::size_t got = Fill(destination + buffered, count - buffered);
        offset += got;
        if (got < count - buffered) {
            atEnd = true;
        }
        return buffered + got;
    }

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
        if (Positional()) {
            offset += count;
            return;
        }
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

    // Positional readers only: copies `count` bytes from `at` on (counted
    // from the start of the BMP) to `destination` without moving the
    // reader; returns how many there were, fewer only where the file ends.
    std::size_t ReadAt(std::uint64_t at, std::uint8_t* destination, std::size_t count) {
        if (at >= knownEnd) {
            return 0;
        }
        const std::size_t got = ReadFile(at, destination, count);
        if (got < count) {
            knownEnd = at + got;
        }
        return got;
    }

private:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

    // The bytes that follow the buffered ones.
    std::size_t Fill(std::uint8_t* destination, std::size_t count) {
        if (Positional()) {
            return ReadAt(offset + (length - position), destination, count);
        }
        return std::fread(destination, 1, count, stream);
    }

    // A read error ends the file, as it ends a stdio stream.
    std::size_t ReadFile([[maybe_unused]] std::uint64_t at, [[maybe_unused]] std::uint8_t* destination,
                         [[maybe_unused]] std::size_t count) {
        if (memory != nullptr) {
            const std::size_t got = at < memorySize ? static_cast<std::size_t>(std::min<std::uint64_t>(count, memorySize - at)) : 0;
            if (got != 0) {
                std::memcpy(destination, memory + at, got);
            }
            return got;
        }
        std::size_t done = 0;
#if !defined(_WIN32)
        while (done < count) {
            const std::uint64_t where = base + at + done;
            if (where > static_cast<std::uint64_t>(INT64_MAX)) {
                break;
            }
            // One call moves at most about 2 GiB.
            const std::size_t asked = std::min<std::size_t>(count - done, std::size_t{1} << 30);
            const ssize_t got = pread(fileDescriptor, destination + done, asked, static_cast<off_t>(where));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
#endif
        return done;
    }

    std::FILE* stream;
    const std::uint8_t* memory = nullptr;
    std::size_t memorySize = 0;
    int fileDescriptor = -1;
    [[maybe_unused]] std::uint64_t base = 0;  // file position of the BMP's first byte
    std::uint64_t knownEnd = UINT64_MAX;
    std::unique_ptr<std::uint8_t[]> block;
    std::uint8_t fallback[64];
    std::uint8_t* store = fallback;  // where a stream's bytes are read to
    const std::uint8_t* buffer = fallback;
    std::size_t capacity = sizeof fallback;
    std::size_t position = 0;
    std::size_t length = 0;
    std::uint64_t offset = 0;  // BMP offset of buffer[position]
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
    if (present != 0) {
        std::memcpy(header, reader.Data(), present);
    }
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

// Reads one pixel at the reader's position; channels past the end are 255.
void ReadPixel(ForwardReader& reader, ColorItem& pixel) {
    const std::size_t available = std::min<std::size_t>(reader.Ensure(3), 3);
    const std::uint8_t* bytes = reader.Data();
    pixel.b = available > 0 ? bytes[0] : kMissingByte;
    pixel.g = available > 1 ? bytes[1] : kMissingByte;
    pixel.r = available > 2 ? bytes[2] : kMissingByte;
    reader.Consume(available);
}

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define PCP_BYTE_SHUFFLE 1
// Byte shuffles turn four pixels into four items in a few instructions; the
// plain x86-64 instruction set lacks them, so they are used where the
// processor has them.
bool CanShuffleBytes() { return __builtin_cpu_supports("ssse3"); }

// Expands pixels four at a time while a 16-byte load stays within the
// row's bytes; returns how many pixels it expanded. Each load comes before
// the stores that might reach its bytes (see ExpandRow).
__attribute__((target("ssse3"))) std::uint32_t ExpandShuffled(const std::uint8_t* bytes, ColorItem* row,
                                                               std::uint32_t width) {
    using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
    const Bytes16 zero = {};
    std::uint32_t x = 0;
    for (; x + 6 <= width; x += 4, bytes += 12) {
        Bytes16 in;
        std::memcpy(&in, bytes, sizeof in);
        // Lane 16 is a zero byte: a and value.
        const Bytes16 low = __builtin_shufflevector(in, zero, 2, 1, 0, 16, 16, 16, 16, 16, 5, 4, 3, 16, 16, 16, 16, 16);
        const Bytes16 high =
            __builtin_shufflevector(in, zero, 8, 7, 6, 16, 16, 16, 16, 16, 11, 10, 9, 16, 16, 16, 16, 16);
        std::memcpy(static_cast<void*>(row + x), &low, sizeof low);
        std::memcpy(static_cast<void*>(row + x + 2), &high, sizeof high);
    }
    return x;
}
#endif

// One row of file pixels (b, g, r) as picture items, a and value 0. The
// bytes may lie at the end of the row's own items (a row takes R <= 3 width
// + 3 bytes): item x then ends at 8 (x + 1), no later than pixel x + 1's
// bytes begin at 8 width - R + 3 (x + 1), for every x but the last; and
// each pixel's bytes are loaded before its item is stored.
void ExpandRow(const std::uint8_t* bytes, ColorItem* row, std::uint32_t width, [[maybe_unused]] bool shuffle) {
    std::uint32_t x = 0;
#if defined(PCP_BYTE_SHUFFLE)
    if (shuffle) {
        x = ExpandShuffled(bytes, row, width);
        bytes += 3 * static_cast<std::size_t>(x);
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // One load and one store a pixel, where item by item the compiler
        // stores each field on its own. The load's fourth byte belongs to the
        // next pixel, so the last pixel of the row is left to the loop below.
        for (; x + 1 < width; ++x, bytes += 3) {
            std::uint32_t word;
            std::memcpy(&word, bytes, sizeof word);
            const std::uint64_t item = (word >> 16 & 0xFF) | (word & 0xFF00) | (word & 0xFF) << 16;
            static_assert(sizeof item == sizeof(ColorItem));
            std::memcpy(static_cast<void*>(row + x), &item, sizeof item);
        }
    }
    for (; x < width; ++x, bytes += 3) {
        row[x] = ColorItem{bytes[2], bytes[1], bytes[0], 0, 0};
    }
}

// Reads every pixel row into the picture's array. The file's bytes are read
// in large steps into the part of the array that later steps fill, right
// beside the rows they are for, so no other buffer is touched; the one last
// row is read into the end of its own place, where expanding it from the
// front never overtakes bytes not yet expanded. A regular file fills the
// array front to back whatever its row order (a bottom-up file is read from
// its end), which the system serves faster than back to front (a tenth of a
// 12-megapixel load here); other streams come in file order. Bytes past the
// end of the file read as 255.
void ReadAllRows(ForwardReader& reader, const BmpLayout& layout, ColorItem* pixels) {
    // About this much per read: few system calls, and the bytes are still
    // in the cache when they are expanded.
    constexpr std::uint64_t kStepBytes = std::uint64_t{1} << 20;
    const std::uint32_t width = layout.width;
    const std::uint64_t itemBytes = std::uint64_t{width} * sizeof(ColorItem);
    const std::uint64_t fileBytes = layout.rowBytes;  // below itemBytes for every width
    const std::uint64_t stepRows = std::max<std::uint64_t>(1, kStepBytes / fileBytes);
    const bool frontToBack = layout.topDown || reader.Positional();
    auto* memory = reinterpret_cast<std::uint8_t*>(pixels);
#if defined(PCP_BYTE_SHUFFLE)
    const bool shuffle = CanShuffleBytes();
#else
    const bool shuffle = false;
#endif
    if (!reader.Positional()) {
        reader.SkipTo(layout.pixelStart);
    }

    for (std::uint32_t done = 0; done < layout.rows;) {
        const std::uint32_t left = layout.rows - done;
        // Rows whose file bytes fit into the picture rows that stay unwritten.
        std::uint32_t count = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(stepRows, left * itemBytes / (itemBytes + fileBytes)));
        const bool inPlace = count == 0;  // only when one row is left
        if (inPlace) {
            count = 1;
        }
        // These picture rows take the file rows from firstFileRow on.
        const std::uint32_t firstRow = frontToBack ? done : left - count;
        const std::uint32_t firstFileRow = layout.FileRowOf(layout.topDown ? firstRow : firstRow + count - 1);
        std::uint8_t* rowsStart = memory + firstRow * itemBytes;
        std::uint8_t* bytes = inPlace      ? rowsStart + itemBytes - fileBytes
                              : frontToBack ? rowsStart + count * itemBytes
                                            : rowsStart - count * fileBytes;
        const std::size_t wanted = static_cast<std::size_t>(count * fileBytes);
        const std::size_t got = reader.Positional()
                                    ? reader.ReadAt(layout.pixelStart + firstFileRow * fileBytes, bytes, wanted)
                                    : reader.Read(bytes, wanted);
        std::memset(bytes + got, kMissingByte, wanted - got);
        for (std::uint32_t row = firstRow; row < firstRow + count; ++row) {
            ExpandRow(bytes + (layout.FileRowOf(row) - firstFileRow) * fileBytes, pixels + std::size_t{row} * width,
                      width, shuffle);
        }
        done += count;
    }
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

// Where a kept source column lies in a row of kept pixels. The resampling
// asks for columns in ascending order along each target row, so a cursor
// that starts over with each row replaces a search per pixel.
class ColumnCursor {
public:
    explicit ColumnCursor(const SampledAxis& columns) : columns(columns) {}
    std::uint32_t SlotOf(std::uint32_t index) {
        if (columns.At(slot) > index) {
            slot = 0;
        }
        while (columns.At(slot) < index && slot + 1 < columns.Count()) {
            ++slot;
        }
        return slot;
    }

private:
    const SampledAxis& columns;
    std::uint32_t slot = 0;
};

// Every kept pixel, read forward in file order.
class KeptSample {
public:
    KeptSample(const ColorItem* pixels, const SampledAxis& rows, std::uint32_t rowLength, ColumnCursor& columns)
        : pixels(pixels), rows(rows), rowLength(rowLength), columns(&columns) {}
    const ColorItem* Row(std::uint32_t iy) const {
        return pixels + static_cast<std::size_t>(rows.SlotOf(iy)) * rowLength;
    }
    std::uint32_t Column(std::uint32_t ix) const { return columns->SlotOf(ix); }

private:
    const ColorItem* pixels;
    const SampledAxis& rows;
    std::uint32_t rowLength;
    ColumnCursor* columns;
};

// Reads the pixels at the ascending file offsets offsets[0 .. count - 1]
// into destination[0 .. count - 1]. Neighbours closer than a system call is
// worth are read together, up to the scratch buffer's size.
void ReadScattered(ForwardReader& reader, const std::uint64_t* offsets, std::uint32_t count, ColorItem* destination,
                   std::uint8_t* scratch, std::size_t scratchSize) {
    // Copying this much costs about as much as one more read call.
    constexpr std::uint64_t kMergeGap = 16 * 1024;
    for (std::uint32_t first = 0; first < count;) {
        const std::uint64_t start = offsets[first];
        std::uint32_t end = first + 1;  // one past the last pixel read with the first
        while (end < count && offsets[end] - (offsets[end - 1] + 3) <= kMergeGap &&
               offsets[end] + 3 - start <= scratchSize) {
            ++end;
        }
        const std::size_t wanted = static_cast<std::size_t>(offsets[end - 1] + 3 - start);
        const std::size_t got = reader.ReadAt(start, scratch, wanted);
        std::memset(scratch + got, kMissingByte, wanted - got);
        for (std::uint32_t k = first; k < end; ++k) {
            const std::uint8_t* bytes = scratch + (offsets[k] - start);
            destination[k] = ColorItem{bytes[2], bytes[1], bytes[0], 0, 0};
        }
        first = end;
    }
}

// Kept pixels of the source rows that the resampling asks for, read from
// their file positions on first request. Asking for row iy reads rows iy and
// iy + 1 together (a target row's two neighbours, side by side in the file);
// two such pairs are held, so the row handed out last stays valid while the
// other pair is read.
class RowCache {
public:
    // `store` holds four rows of kept columns, `offsets` two.
    RowCache(ForwardReader& reader, const BmpLayout& layout, const SampledAxis& columns, ColorItem* store,
             std::uint64_t* offsets, std::uint8_t* scratch, std::size_t scratchSize)
        : reader(reader), layout(layout), columns(columns), store(store), offsets(offsets), scratch(scratch),
          scratchSize(scratchSize) {}

    const ColorItem* Row(std::uint32_t iy) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (std::uint32_t slot = 0; slot < 4; ++slot) {
                if (held[slot] == iy) {
                    lastPair = slot / 2;
                    return Slot(slot);
                }
            }
            Load(1 - lastPair, iy);
        }
        return nullptr;  // not reached: the load holds row iy
    }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    ColorItem* Slot(std::uint32_t slot) const { return store + static_cast<std::size_t>(slot) * columns.Count(); }

    // A pair's slots hold its rows in file order, so that their kept pixels
    // are read straight into them.
    void Load(std::uint32_t pair, std::uint32_t iy) {
        const bool withNext = iy + 1 < layout.rows;
        const std::uint32_t firstInFile = withNext && !layout.topDown ? iy + 1 : iy;
        held[2 * pair] = firstInFile;
        held[2 * pair + 1] = !withNext ? kNone : layout.topDown ? iy + 1 : iy;
        const std::uint64_t rowStart = layout.pixelStart + layout.FileRowOf(firstInFile) * layout.rowBytes;
        const std::uint32_t n = columns.Count();
        for (std::uint32_t c = 0; c < n; ++c) {
            offsets[c] = rowStart + 3 * static_cast<std::uint64_t>(columns.At(c));
            offsets[n + c] = offsets[c] + layout.rowBytes;
        }
        ReadScattered(reader, offsets, (withNext ? 2 : 1) * n, Slot(2 * pair), scratch, scratchSize);
    }

    ForwardReader& reader;
    const BmpLayout& layout;
    const SampledAxis& columns;
    ColorItem* store;
    std::uint64_t* offsets;
    std::uint8_t* scratch;
    std::size_t scratchSize;
    std::uint32_t held[4] = {kNone, kNone, kNone, kNone};
    std::uint32_t lastPair = 1;
};

class RowsFromFile {
public:
    RowsFromFile(RowCache& rows, ColumnCursor& columns) : rows(&rows), columns(&columns) {}
    const ColorItem* Row(std::uint32_t iy) const { return rows->Row(iy); }
    std::uint32_t Column(std::uint32_t ix) const { return columns->SlotOf(ix); }

private:
    RowCache* rows;
    ColumnCursor* columns;
};

BmpReadResult NoMemory(const BmpLayout& layout) { return Refused(BmpRefusal::kOutOfMemory, layout.width, layout.rows); }

BmpReadResult ReadWhole(ForwardReader& reader, TrueColorImage& picture) {
    BmpLayout layout;
    const BmpReadResult header = ReadHeader(reader, layout);
    if (!header.Succeeded()) {
        return header;
    }
    if (!picture.CreateForOverwrite(layout.width, layout.rows)) {
        return NoMemory(layout);
    }
    ReadAllRows(reader, layout, picture.Pixel(0));
    return header;
}

BmpReadResult ReadResampled(ForwardReader& reader, std::uint32_t newWidth, std::uint32_t newHeight,
                            TrueColorImage& picture) {
    BmpLayout layout;
    const BmpReadResult header = ReadHeader(reader, layout);
    if (!header.Succeeded()) {
        return header;
    }
    SampledAxis columns;
    SampledAxis rows;
    if (!picture.Create(newWidth, newHeight, ColorItem{0, 0, 0, 0, 0}) ||
        (picture.HasPixels() && (!columns.Plan(layout.width, newWidth) || !rows.Plan(layout.rows, newHeight)))) {
        return NoMemory(layout);
    }
    if (!picture.HasPixels()) {
        return header;  // an empty target needs no pixel
    }
    ColumnCursor cursor(columns);

    if (reader.Positional()) {
        // Rows are read when the resampling first needs them.
        const std::size_t scratchSize =
            static_cast<std::size_t>(std::min<std::uint64_t>(std::size_t{1} << 16, 2 * layout.rowBytes));
        std::unique_ptr<ColorItem[]> store(new (std::nothrow) ColorItem[4 * std::size_t{columns.Count()}]);
        std::unique_ptr<std::uint64_t[]> offsets(new (std::nothrow) std::uint64_t[2 * std::size_t{columns.Count()}]);
        std::unique_ptr<std::uint8_t[]> scratch(new (std::nothrow) std::uint8_t[scratchSize]);
        if (store == nullptr || offsets == nullptr || scratch == nullptr) {
            return NoMemory(layout);
        }
        RowCache cache(reader, layout, columns, store.get(), offsets.get(), scratch.get(), scratchSize);
        resample_detail::ResampleFrom(RowsFromFile(cache, cursor), layout.width, layout.rows, picture.Pixel(0),
                                      newWidth, newHeight);
        return header;
    }

    TrueColorImage sample;
    if (!sample.Create(columns.Count(), rows.Count(), ColorItem{0, 0, 0, 0, 0})) {
        return NoMemory(layout);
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
    resample_detail::ResampleFrom(KeptSample(sample.Pixel(0), rows, columns.Count(), cursor), layout.width,
                                  layout.rows, picture.Pixel(0), newWidth, newHeight);
    return header;
}

}  // namespace

BmpReadResult ReadBmp(std::FILE* input, TrueColorImage& picture) {
    ForwardReader reader(input);
    return ReadWhole(reader, picture);
}

BmpReadResult ReadBmp(const std::uint8_t* data, std::size_t size, TrueColorImage& picture) {
    ForwardReader reader(data, size);
    return ReadWhole(reader, picture);
}

BmpReadResult ReadBmpResampled(std::FILE* input, std::uint32_t newWidth, std::uint32_t newHeight,
                               TrueColorImage& picture) {
    ForwardReader reader(input);
    return ReadResampled(reader, newWidth, newHeight, picture);
}

BmpReadResult ReadBmpResampled(const std::uint8_t* data, std::size_t size, std::uint32_t newWidth,
                               std::uint32_t newHeight, TrueColorImage& picture) {
    ForwardReader reader(data, size);
    return ReadResampled(reader, newWidth, newHeight, picture);
}

}  // namespace pcp
