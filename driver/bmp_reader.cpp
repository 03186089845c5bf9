#include "driver/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "driver/bmp_format.h"
#include "driver/bmp_header.h"
#include "driver/bmp_source.h"
#include "image/resample_sample.h"

namespace pcp {
namespace {

using bmp_detail::BmpLayout;
using bmp_detail::BmpSource;

// What a pixel byte past the end of the file reads as.
constexpr std::uint8_t kMissingByte = 255;

BmpReadResult ReadHeaders(BmpSource& source, BmpLayout& layout) {
    std::uint8_t header[bmp_format::kHeadersSize] = {};
    return CheckBmpHeaders(header, source.ReadAt(0, header, sizeof header), layout);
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
// front never overtakes bytes not yet expanded. Memory and a regular file
// fill the array front to back whatever the row order (a bottom-up file is
// read from its end), which the system serves faster than back to front (a
// tenth of a 12-megapixel load here); a forward-only stream comes in file
// order. Bytes past the end of the file read as 255.
void ReadAllRows(BmpSource& source, const BmpLayout& layout, ColorItem* pixels) {
    // About this much per read: few system calls, and the bytes are still
    // in the cache when they are expanded.
    constexpr std::uint64_t kStepBytes = std::uint64_t{1} << 20;
    const std::uint32_t width = layout.width;
    const std::uint64_t itemBytes = std::uint64_t{width} * sizeof(ColorItem);
    const std::uint64_t fileBytes = layout.rowBytes;  // below itemBytes for every width
    const std::uint64_t stepRows = std::max<std::uint64_t>(1, kStepBytes / fileBytes);
    const bool frontToBack = layout.topDown || source.Positional();
    auto* memory = reinterpret_cast<std::uint8_t*>(pixels);
#if defined(PCP_BYTE_SHUFFLE)
    const bool shuffle = CanShuffleBytes();
#else
    const bool shuffle = false;
#endif
    for (std::uint32_t done = 0; done < layout.rows;) {
        const std::uint32_t left = layout.rows - done;
        // Rows whose file bytes fit into the picture rows that stay unwritten.
        std::uint32_t count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(stepRows, left * itemBytes / (itemBytes + fileBytes)));
        const bool inPlace = count == 0;  // only when one row is left
        if (inPlace) {
            count = 1;
        }
        // These picture rows take the file rows from firstFileRow on.
        const std::uint32_t firstRow = frontToBack ? done : left - count;
        const std::uint32_t firstFileRow = layout.FileRowOf(layout.topDown ? firstRow : firstRow + count - 1);
        std::uint8_t* rowsStart = memory + firstRow * itemBytes;
        std::uint8_t* bytes = inPlace       ? rowsStart + itemBytes - fileBytes
                              : frontToBack ? rowsStart + count * itemBytes
                                            : rowsStart - count * fileBytes;
        const std::size_t wanted = static_cast<std::size_t>(count * fileBytes);
        const std::size_t got = source.ReadAt(layout.pixelStart + firstFileRow * fileBytes, bytes, wanted);
        std::memset(bytes + got, kMissingByte, wanted - got);
        for (std::uint32_t row = firstRow; row < firstRow + count; ++row) {
            ExpandRow(bytes + (layout.FileRowOf(row) - firstFileRow) * fileBytes, pixels + std::size_t{row} * width,
                      width, shuffle);
        }
        done += count;
    }
}

// The kept pixels of a sample in file order: the kept rows as the file
// stores them, the kept columns of each left to right. Their offsets
// ascend, as a forward-only source needs.
class KeptPixelsInFileOrder {
public:
    KeptPixelsInFileOrder(ResampleSample& sample, const BmpLayout& layout) : sample(&sample), layout(&layout) {
        EnterRow();
    }
    bool Done() const { return rowsDone == sample->RowCount(); }
    std::uint64_t Offset() const { return rowStart + 3 * static_cast<std::uint64_t>(sample->ColumnAt(column)); }
    ResampleSample::Pixel& Kept() const { return keptRow[column]; }
    void Next() {
        if (++column == sample->ColumnCount()) {
            column = 0;
            ++rowsDone;
            if (!Done()) {
                EnterRow();
            }
        }
    }

private:
    void EnterRow() {
        const std::uint32_t slot = layout->topDown ? rowsDone : sample->RowCount() - 1 - rowsDone;
        keptRow = sample->KeptRow(slot);
        rowStart = layout->RowStart(sample->RowAt(slot));
    }

    ResampleSample* sample;
    const BmpLayout* layout;
    std::uint32_t rowsDone = 0;
    std::uint32_t column = 0;
    ResampleSample::Pixel* keptRow = nullptr;
    std::uint64_t rowStart = 0;
};

// Fills the sample's kept pixels from the file, in file order; false when
// memory is short. Kept pixels closer together than a read call is worth
// are read in one piece of up to two rows' bytes (64 KiB at most); the
// bytes between them are not used.
bool ReadKeptPixels(BmpSource& source, const BmpLayout& layout, ResampleSample& sample) {
    // Copying this much costs about as much as one more read call.
    constexpr std::uint64_t kMergeGap = 16 * 1024;
    const std::size_t scratchSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::size_t{1} << 16, 2 * layout.rowBytes));
    const std::unique_ptr<std::uint8_t[]> scratch(new (std::nothrow) std::uint8_t[scratchSize]);
    if (scratch == nullptr) {
        return false;
    }
    KeptPixelsInFileOrder pixel(sample, layout);
    while (!pixel.Done()) {
        const std::uint64_t start = pixel.Offset();
        std::uint64_t end = start + 3;
        std::uint32_t count = 1;
        KeptPixelsInFileOrder next = pixel;
        for (next.Next(); !next.Done(); next.Next(), ++count) {
            const std::uint64_t at = next.Offset();
            if (at - end > kMergeGap || at + 3 - start > scratchSize) {
                break;
            }
            end = at + 3;
        }
        const std::size_t wanted = static_cast<std::size_t>(end - start);
        const std::size_t got = source.ReadAt(start, scratch.get(), wanted);
        std::memset(scratch.get() + got, kMissingByte, wanted - got);
        for (; count > 0; --count, pixel.Next()) {
            const std::uint8_t* bytes = scratch.get() + (pixel.Offset() - start);
            pixel.Kept() = ResampleSample::Pixel{bytes[2], bytes[1], bytes[0], 0};
        }
    }
    return true;
}

BmpReadResult NoMemory(const BmpLayout& layout) {
    return BmpReadResult{BmpRefusal::kOutOfMemory, layout.width, layout.rows};
}

BmpReadResult ReadWhole(BmpSource& source, TrueColorImage& picture) {
    BmpLayout layout;
    const BmpReadResult header = ReadHeaders(source, layout);
    if (!header.Succeeded()) {
        return header;
    }
    if (!picture.CreateForOverwrite(layout.width, layout.rows)) {
        return NoMemory(layout);
    }
    ReadAllRows(source, layout, picture.Pixel(0));
    return header;
}

BmpReadResult ReadRows(BmpSource& source, BmpRowSink& sink) {
    constexpr std::uint64_t kStepBytes = std::uint64_t{1} << 20;
    BmpLayout layout;
    const BmpReadResult header = ReadHeaders(source, layout);
    if (!header.Succeeded() || !sink.Start(layout.width, layout.rows, !layout.topDown)) {
        return header;
    }
    const std::uint64_t stepRows = std::max<std::uint64_t>(1, kStepBytes / layout.rowBytes);
    const std::size_t stepBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(stepRows, layout.rows) * layout.rowBytes);
    const std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[stepBytes]);
    if (bytes == nullptr) {
        return NoMemory(layout);
    }
    for (std::uint32_t done = 0; done < layout.rows;) {
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(stepRows, layout.rows - done));
        const std::size_t wanted = static_cast<std::size_t>(count * layout.rowBytes);
        const std::size_t got = source.ReadAt(layout.pixelStart + done * layout.rowBytes, bytes.get(), wanted);
        std::memset(bytes.get() + got, kMissingByte, wanted - got);
        for (std::uint32_t row = 0; row < count; ++row) {
            std::uint8_t* pixel = bytes.get() + row * layout.rowBytes;
            for (std::uint32_t x = 0; x < layout.width; ++x, pixel += 3) {
                std::swap(pixel[0], pixel[2]);
            }
        }
        sink.TakeRows(bytes.get(), static_cast<std::size_t>(layout.rowBytes), count);
        done += count;
    }
    return header;
}

BmpReadResult ReadFramed(BmpSource& source, std::uint32_t targetWidth, std::uint32_t targetHeight, FrameFit fit,
                         FrameGravity gravity, TrueColorImage& picture, PictureFrame& frame) {
    BmpLayout layout;
    const BmpReadResult header = ReadHeaders(source, layout);
    if (!header.Succeeded()) {
        return header;
    }
    if (targetWidth == 0 || targetHeight == 0) {
        // An empty target needs no pixel.
        frame = PictureFrame{PixelRect{0, 0, layout.width, layout.rows}, PixelRect{0, 0, targetWidth, targetHeight}};
        return picture.Create(targetWidth, targetHeight, ColorItem{0, 0, 0, 0, 0}) ? header : NoMemory(layout);
    }
    frame = FramePicture(layout.width, layout.rows, targetWidth, targetHeight, fit, gravity);
    const std::uint32_t newWidth = frame.content.width;
    const std::uint32_t newHeight = frame.content.height;
    // The target is made once the reading's scratch memory is released:
    // the less a load holds at once, the likelier the allocator has it at
    // hand without mapping fresh pages.
    ResampleSample sample;
    if (!sample.Plan(frame.window, newWidth, newHeight) || !ReadKeptPixels(source, layout, sample) ||
        !picture.CreateForOverwrite(newWidth, newHeight)) {
        return NoMemory(layout);
    }
    sample.ResampleInto(picture.Pixel(0));
    return header;
}

BmpReadResult ReadResampled(BmpSource& source, std::uint32_t newWidth, std::uint32_t newHeight,
                            TrueColorImage& picture) {
    PictureFrame frame;
    return ReadFramed(source, newWidth, newHeight, FrameFit::kStretch, FrameGravity::kCentre, picture, frame);
}

}  // namespace

BmpReadResult ReadBmp(std::FILE* input, TrueColorImage& picture) {
    BmpSource source(input);
    return ReadWhole(source, picture);
}

BmpReadResult ReadBmp(const std::uint8_t* data, std::size_t size, TrueColorImage& picture) {
    BmpSource source(data, size);
    return ReadWhole(source, picture);
}

BmpReadResult ReadBmpResampled(std::FILE* input, std::uint32_t newWidth, std::uint32_t newHeight,
                               TrueColorImage& picture) {
    BmpSource source(input);
    return ReadResampled(source, newWidth, newHeight, picture);
}

BmpReadResult ReadBmpResampled(const std::uint8_t* data, std::size_t size, std::uint32_t newWidth,
                               std::uint32_t newHeight, TrueColorImage& picture) {
    BmpSource source(data, size);
    return ReadResampled(source, newWidth, newHeight, picture);
}

BmpReadResult ReadBmpFramed(std::FILE* input, std::uint32_t targetWidth, std::uint32_t targetHeight, FrameFit fit,
                            FrameGravity gravity, TrueColorImage& content, PictureFrame& frame) {
    BmpSource source(input);
    return ReadFramed(source, targetWidth, targetHeight, fit, gravity, content, frame);
}

BmpReadResult ReadBmpFramed(const std::uint8_t* data, std::size_t size, std::uint32_t targetWidth,
                            std::uint32_t targetHeight, FrameFit fit, FrameGravity gravity, TrueColorImage& content,
                            PictureFrame& frame) {
    BmpSource source(data, size);
    return ReadFramed(source, targetWidth, targetHeight, fit, gravity, content, frame);
}

BmpReadResult ReadBmpRows(std::FILE* input, BmpRowSink& sink) {
    BmpSource source(input);
    return ReadRows(source, sink);
}

BmpReadResult ReadBmpRows(const std::uint8_t* data, std::size_t size, BmpRowSink& sink) {
    BmpSource source(data, size);
    return ReadRows(source, sink);
}

}  // namespace pcp
