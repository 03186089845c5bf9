#include "driver/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "driver/bmp_header.h"
#include "driver/forward_reader.h"
#include "image/resample_core.h"

namespace pcp {
namespace {

using bmp_detail::BmpLayout;
using bmp_detail::ForwardReader;

// What a pixel byte past the end of the file reads as.
constexpr std::uint8_t kMissingByte = 255;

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
    [[gnu::always_inline]] std::uint32_t SlotOf(std::uint32_t index) {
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
    [[gnu::always_inline]] std::uint32_t Column(std::uint32_t ix) const { return columns->SlotOf(ix); }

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
    [[gnu::always_inline]] std::uint32_t Column(std::uint32_t ix) const { return columns->SlotOf(ix); }

private:
    RowCache* rows;
    ColumnCursor* columns;
};

BmpReadResult NoMemory(const BmpLayout& layout) {
    return bmp_detail::Refused(BmpRefusal::kOutOfMemory, layout.width, layout.rows);
}

BmpReadResult ReadWhole(ForwardReader& reader, TrueColorImage& picture) {
    BmpLayout layout;
    const BmpReadResult header = bmp_detail::ReadBmpHeader(reader, layout);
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
    const BmpReadResult header = bmp_detail::ReadBmpHeader(reader, layout);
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
