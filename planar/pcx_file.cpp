#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include "planar/planar_image.h"
#include "util/large_allocation.h"
#include "util/little_endian.h"
#include "util/open_file.h"
#include "util/output_file.h"

namespace pcp {

namespace {

// The 128-byte header; 16-bit fields are little-endian.
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kManufacturerOffset = 0;
constexpr std::size_t kVersionOffset = 1;
constexpr std::size_t kEncodingOffset = 2;       // 0: plain bytes; else run-length coded
constexpr std::size_t kBitsPerPlaneOffset = 3;
constexpr std::size_t kWindowOffset = 4;          // x min, y min, x max, y max
constexpr std::size_t kResolutionOffset = 12;     // horizontal, vertical
constexpr std::size_t kPlanesOffset = 65;
constexpr std::size_t kBytesPerLineOffset = 66;
constexpr std::size_t kPaletteSize = 768;
constexpr std::size_t kTrailerSize = 1 + kPaletteSize;
constexpr std::uint8_t kManufacturer = 10;
constexpr std::uint8_t kPaletteMarker = 12;
constexpr std::uint8_t kCountFlags = 0xC0;
constexpr std::uint8_t kCountBits = 0x3F;
constexpr std::uint32_t kMaxRun = 63;

// The header's 16-bit fields bound what a file can describe.
constexpr std::uint32_t kMaxSavedWidth = 0xFFFF;       // bytes per line = width
constexpr std::uint32_t kMaxSavedHeight = 0x10000;     // y maximum = height - 1
constexpr std::uint32_t kMaxSavedPlanes = 0xFF;

// Owns a malloc'd block until the end of the scope.
struct FreeOnExit {
    void* block;
    ~FreeOnExit() { std::free(block); }
};

struct CloseOnExit {
    std::FILE* file;
    ~CloseOnExit() { std::fclose(file); }
};

// Runs are found eight bytes at a time. A word holds bytes in memory order,
// the first one lowest (ReadLe64), so that countr_zero finds the first
// flagged byte.
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kTopBits = 0x8080808080808080;

// The top bit of each byte of 192 or more: bytes that read as a count.
std::uint64_t CountBytes(std::uint64_t word) { return word & (word << 1) & kTopBits; }

unsigned FirstFlaggedByte(std::uint64_t flags) { return static_cast<unsigned>(std::countr_zero(flags)) / 8; }

// Codes `run` bytes of `value` as runs of at most 63, starting while the
// position is below `stop`. Returns the bytes not coded.
std::size_t PutRun(std::uint8_t value, std::size_t run, std::size_t& position, std::size_t stop, std::uint8_t* out,
                   std::size_t& used) {
    while (run > 0 && position < stop) {
        const std::size_t count = std::min<std::size_t>(run, kMaxRun);
        if (count > 1 || value >= kCountFlags) {
            out[used++] = static_cast<std::uint8_t>(kCountFlags | count);
        }
        out[used++] = value;
        position += count;
        run -= count;
    }
    return run;
}

// The top bit of each byte that is not zero; exact for every byte.
std::uint64_t NonZeroBytes(std::uint64_t word) {
    constexpr std::uint64_t kLowBits = ~kTopBits;
    return (((word & kLowBits) + kLowBits) | word) & kTopBits;
}

// Codes the runs of row[0, length) that start in [start, stop); the last may
// reach up to 62 bytes past stop, so a row coded in parts gives the same
// bytes as a row coded whole. Every run starts a new count or plain byte of
// at most two, so out needs room for 2 * (stop - start) bytes, which the
// stores below never pass either. Returns the coded length and sets `next`
// to where the next part starts.
std::size_t EncodeRowPart(const std::uint8_t* row, std::size_t length, std::size_t start, std::size_t stop,
                          std::uint8_t* out, std::size_t& next) {
    std::size_t used = 0;
    std::size_t runStart = start;
    // Eight bytes at a time, compared with their right neighbours: a run
    // ends at each byte that differs, and needs a count byte when it is
    // longer than one byte (its last byte equals the one before) or its
    // value is 192 or more. Each byte is then treated alike, without a
    // branch that depends on the picture: the count byte and the value are
    // stored where the output stands, and the position moves on past them
    // only at a run's end, so that a photograph's short runs cost no
    // mispredicted jumps.
    std::uint64_t endBefore = kTopBits & 0xFF;  // a run starts at start
    std::size_t i = start;
    while (i + 8 <= stop && i + 9 <= length) {
        const std::uint64_t word = ReadLe64(row + i);
        const std::uint64_t ends = NonZeroBytes(word ^ ReadLe64(row + i + 1));
        const std::uint64_t longer = ~(ends << 8 | endBefore) & kTopBits;
        endBefore = ends >> 56;
        if (ends == 0) {
            i += 8;
            continue;
        }
        if (i + 8 - runStart > kMaxRun) {
            // A run that ends here may be longer than 63.
            for (std::uint64_t e = ends; e != 0; e &= e - 1) {
                const std::size_t end = i + FirstFlaggedByte(e) + 1;
                PutRun(row[end - 1], end - runStart, runStart, stop, out, used);
            }
            i += 8;
            continue;
        }
        const std::uint64_t counted = ends & (longer | CountBytes(word));
        for (unsigned k = 0; k < 8; ++k) {
            const auto isEnd = static_cast<std::size_t>(ends >> (8 * k + 7)) & 1;
            const std::size_t run = i + k + 1 - runStart;
            out[used] = static_cast<std::uint8_t>(kCountFlags | run);
            used += static_cast<std::size_t>(counted >> (8 * k + 7)) & 1;
            out[used] = static_cast<std::uint8_t>(word >> (8 * k));
            used += isEnd;
            runStart += run & (0 - isEnd);  // a select, which the compiler would make a jump
        }
        i += 8;
    }
    // The runs from the first one not yet coded to the end of the row or
    // part; only the runs that start before stop count, so a search ends 62
    // bytes past it.
    i = runStart;
    const std::size_t limit = std::min(length, stop + kMaxRun - 1);
    while (i < stop) {
        const std::uint8_t value = row[i];
        std::size_t end = i + 1;
        while (limit - end >= 8) {
            const std::uint64_t rest = ReadLe64(row + end) ^ (kEachByte * value);
            if (rest != 0) {
                end += FirstFlaggedByte(rest);
                break;
            }
            end += 8;
        }
        while (end < limit && row[end] == value) {
            ++end;
        }
        PutRun(value, end - i, i, stop, out, used);
    }
    next = i;
    return used;
}

// Decodes rows of planes * bytesPerLine bytes from coded bytes that arrive
// in blocks; a count byte whose value is in the next block waits for it.
// Each complete row's planes go to dest, width bytes of each. When
// bytesPerLine is the width, rows decode straight into dest; otherwise into
// `line`, which holds planes * bytesPerLine bytes.
class RowDecoder {
public:
    RowDecoder(std::uint8_t* dest, std::uint32_t width, std::uint32_t height, std::uint32_t planes,
               std::size_t bytesPerLine, std::uint8_t* line)
        : dest(dest),
          line(line),
          target(line != nullptr ? line : dest),
          width(width),
          planes(planes),
          bytesPerLine(bytesPerLine),
          lineLength(planes * bytesPerLine),
          rowsLeft(height) {}

    bool Done() const { return rowsLeft == 0; }

    // Decodes from coded[0, length) until the last row is complete or the
    // bytes run out, and returns how many it used.
    std::size_t Decode(const std::uint8_t* coded, std::size_t length) {
        std::size_t source = 0;
        while (rowsLeft > 0) {
            std::uint8_t* out = target;
            std::size_t position = linePosition;
            // A word of coded bytes is stored as it is, and the stretch of
            // plain bytes before its first count byte kept; the run is then
            // stored a word at a time. The room left in the line and in the
            // block covers every store and load, so no run needs cutting.
            while (lineLength - position >= 72 && length - source >= 16) {
                const std::uint64_t word = ReadLe64(coded + source);
                WriteLe64(out + position, word);
                const std::uint64_t counts = CountBytes(word);
                if (counts == 0) {
                    source += 8;
                    position += 8;
                    continue;
                }
                const unsigned plain = FirstFlaggedByte(counts);
                source += plain;
                position += plain;
                const std::size_t count = coded[source] & kCountBits;
                const std::uint64_t fill = kEachByte * coded[source + 1];
                source += 2;
                WriteLe64(out + position, fill);
                for (std::size_t k = 8; k < count; k += 8) {
                    WriteLe64(out + position + k, fill);
                }
                position += count;
            }
            // The end of the line or of the block, a byte at a time.
            while (position < lineLength) {
                if (source == length) {
                    linePosition = position;
                    return source;
                }
                const std::uint8_t b = coded[source];
                if (b < kCountFlags) {
                    out[position++] = b;
                    ++source;
                    continue;
                }
                if (length - source < 2) {
                    linePosition = position;
                    return source;
                }
                // A run that would pass the end of the line is cut there.
                const std::size_t count = std::min<std::size_t>(b & kCountBits, lineLength - position);
                std::memset(out + position, coded[source + 1], count);
                position += count;
                source += 2;
            }
            FinishRow();
        }
        return source;
    }

private:
    void FinishRow() {
        if (line != nullptr) {
            for (std::uint32_t p = 0; p < planes; ++p) {
                std::memcpy(dest, line + p * bytesPerLine, width);
                dest += width;
            }
        } else {
            target += lineLength;
        }
        linePosition = 0;
        --rowsLeft;
    }

    std::uint8_t* dest;
    std::uint8_t* line;
    std::uint8_t* target;
    std::uint32_t width;
    std::uint32_t planes;
    std::size_t bytesPerLine;
    std::size_t lineLength;
    std::size_t linePosition = 0;
    std::uint32_t rowsLeft;
};

// Coded bytes held whole in memory.
class MemorySource {
public:
    MemorySource(const std::uint8_t* bytes, std::size_t length) : bytes(bytes), length(length) {}
    const std::uint8_t* Data() const { return bytes + position; }
    std::size_t Available() const { return length - position; }
    void Consume(std::size_t count) { position += count; }
    bool Refill() { return false; }
    bool Failed() const { return false; }

private:
    const std::uint8_t* bytes;
    std::size_t length;
    std::size_t position = 0;
};

// A file read in blocks into a buffer of kCapacity bytes, no further than
// the length it had when opened. Each refill keeps the bytes not yet used
// and at least the last kTrailerSize bytes read, so that the palette at the
// file's end is at hand once the last block is in. A buffer that stays in
// the cache, rather than one the size of the file, spares a page fault for
// every 4 KiB of the file.
class FileSource {
public:
    static constexpr std::size_t kCapacity = 128 * 1024;

    FileSource(std::FILE* file, std::uintmax_t limit, std::uint8_t* buffer)
        : file(file), limit(limit), buffer(buffer) {}
    const std::uint8_t* Data() const { return buffer + position; }
    std::size_t Available() const { return filled - position; }
    void Consume(std::size_t count) { position += count; }
    bool Failed() const { return std::ferror(file) != 0; }

    // Reads the next block; false at the end of the file or on a failed
    // read. The caller must have used all but a few bytes.
    bool Refill() {
        const std::size_t keep = std::max(filled - position, std::min(filled, kTrailerSize));
        std::memmove(buffer, buffer + filled - keep, keep);
        position -= filled - keep;
        filled = keep;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uintmax_t>(kCapacity - filled, limit - read));
        const std::size_t got = ReadBlock(file, buffer + filled, wanted);
        filled += got;
        read += got;
        return got != 0;
    }

    // Reads to the end, keeping the last bytes.
    void Drain() {
        do {
            position = filled;
        } while (Refill());
    }

    // The file's last kTrailerSize bytes once it is drained, or nullptr when
    // it is shorter.
    const std::uint8_t* Trailer() const { return read >= kTrailerSize ? buffer + filled - kTrailerSize : nullptr; }

private:
    std::FILE* file;
    std::uintmax_t limit;
    std::uintmax_t read = 0;
    std::uint8_t* buffer;
    std::size_t filled = 0;
    std::size_t position = 0;
};

// Decodes the rows of an image of the given shape from `source` into dest.
// Returns kOk, kCannotOpen when a read fails, or kDamaged when the data
// ends too early, bytes per line are below the width or the line buffer
// cannot be had.
template <typename Source>
PcxLoadResult DecodeRows(Source& source, std::uint32_t width, std::uint32_t height, std::uint32_t planes,
               std::uint32_t bytesPerLine, std::uint8_t* dest) {
    if (bytesPerLine < width) {
        return PcxLoadResult::kDamaged;
    }
    const std::uint64_t lineLength = static_cast<std::uint64_t>(planes) * bytesPerLine;
    if (lineLength > SIZE_MAX) {
        return PcxLoadResult::kDamaged;
    }
    std::uint8_t* line = nullptr;
    if (bytesPerLine != width) {
        line = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(lineLength)));
        if (line == nullptr) {
            return PcxLoadResult::kDamaged;
        }
    }
    FreeOnExit lineOwner{line};
    RowDecoder decoder(dest, width, height, planes, bytesPerLine, line);
    for (;;) {
        source.Consume(decoder.Decode(source.Data(), source.Available()));
        if (decoder.Done()) {
            return PcxLoadResult::kOk;
        }
        if (!source.Refill()) {
            return source.Failed() ? PcxLoadResult::kCannotOpen : PcxLoadResult::kDamaged;
        }
    }
}

}  // namespace

std::size_t PlanarImage::EncodePcxRow(const std::uint8_t* bytes, std::uint32_t length, std::uint8_t* out) {
    std::size_t next = 0;
    return EncodeRowPart(bytes, length, 0, length, out, next);
}

PcxLoadResult PlanarImage::LoadPcx(const char* path) {
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
        return PcxLoadResult::kCannotOpen;
    }
    CloseOnExit fileOwner{file};
    // Blocks go straight from read() into our buffer; through the stream's
    // own buffer each block took a second call for its last few kilobytes.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::uint64_t expected = 0;
    if (!OpenFileLength(file, expected) || expected > SIZE_MAX) {
        return PcxLoadResult::kCannotOpen;
    }
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(FileSource::kCapacity));
    if (buffer == nullptr) {
        return PcxLoadResult::kDamaged;
    }
    FreeOnExit bufferOwner{buffer};
    // Reading stops at the length the file had when opened, should it grow
    // in between; should it shrink, the bytes read are all there is.
    FileSource source(file, expected, buffer);
    source.Refill();
    if (source.Failed()) {
        return PcxLoadResult::kCannotOpen;
    }
    const std::uint8_t* bytes = source.Data();
    if (source.Available() == 0 || bytes[kManufacturerOffset] != kManufacturer) {
        return PcxLoadResult::kNotPcx;
    }
    if (source.Available() < kHeaderSize) {
        return PcxLoadResult::kDamaged;
    }

    const std::uint32_t xMin = ReadLe16(bytes + kWindowOffset);
    const std::uint32_t yMin = ReadLe16(bytes + kWindowOffset + 2);
    const std::uint32_t xMax = ReadLe16(bytes + kWindowOffset + 4);
    const std::uint32_t yMax = ReadLe16(bytes + kWindowOffset + 6);
    const std::uint32_t newPlanes = bytes[kPlanesOffset];
    const bool runLengthCoded = bytes[kEncodingOffset] != 0;
    const std::uint32_t bytesPerLine = ReadLe16(bytes + kBytesPerLineOffset);
    if (xMax < xMin || yMax < yMin || newPlanes == 0) {
        return PcxLoadResult::kDamaged;
    }
    PlanarImage loaded;
    loaded.planes = newPlanes;
    loaded.width = xMax + 1 - xMin;
    loaded.height = yMax + 1 - yMin;
    loaded.bitsPerPixel = bytes[kBitsPerPlaneOffset] * newPlanes;
    const std::uint64_t samples = static_cast<std::uint64_t>(loaded.height) * newPlanes * loaded.width;
    if (samples > UINT32_MAX) {
        return PcxLoadResult::kDamaged;
    }
    source.Consume(kHeaderSize);
    const std::uintmax_t codedLength = expected - kHeaderSize;
    // A plain byte is one sample and a coded byte stands for at most 63, so a
    // file that cannot hold its samples is refused before their storage is
    // taken: a header of 128 bytes must not reserve gigabytes.
    const std::uintmax_t mostSamples = runLengthCoded ? codedLength * kMaxRun : codedLength;
    if (samples > mostSamples) {
        return PcxLoadResult::kDamaged;
    }
    loaded.dataSize = static_cast<std::uint32_t>(samples);
    loaded.data = static_cast<std::uint8_t*>(std::malloc(loaded.dataSize));
    if (loaded.data == nullptr) {
        return PcxLoadResult::kDamaged;
    }
    HintLargeAllocation(loaded.data, loaded.dataSize);

    if (runLengthCoded) {
        const PcxLoadResult decoded =
            DecodeRows(source, loaded.width, loaded.height, loaded.planes, bytesPerLine, loaded.data);
        if (decoded != PcxLoadResult::kOk) {
            return decoded;
        }
    } else {
        std::size_t copied = 0;
        while (copied < loaded.dataSize) {
            if (source.Available() == 0 && !source.Refill()) {
                return source.Failed() ? PcxLoadResult::kCannotOpen : PcxLoadResult::kDamaged;
            }
            const std::size_t count = std::min<std::size_t>(source.Available(), loaded.dataSize - copied);
            std::memcpy(loaded.data + copied, source.Data(), count);
            source.Consume(count);
            copied += count;
        }
    }
    const std::uint8_t* trailer = nullptr;
    if (loaded.bitsPerPixel == 8) {
        source.Drain();
        if (source.Failed()) {
            return PcxLoadResult::kCannotOpen;
        }
        trailer = source.Trailer();
    }

    // Nothing can fail from here on: the image takes the new samples whole.
    std::free(data);
    data = loaded.data;
    loaded.data = nullptr;
    dataSize = loaded.dataSize;
    width = loaded.width;
    height = loaded.height;
    planes = loaded.planes;
    bitsPerPixel = loaded.bitsPerPixel;
    if (trailer != nullptr && trailer[0] == kPaletteMarker) {
        std::memcpy(palette, trailer + 1, kPaletteSize);
    }
    return PcxLoadResult::kOk;
}

bool PlanarImage::DecodePcxData(const std::uint8_t* coded, std::size_t codedLength, std::uint8_t* dest,
                                std::uint32_t bytesPerLine) const {
    MemorySource source(coded, codedLength);
    return DecodeRows(source, width, height, planes, bytesPerLine, dest) == PcxLoadResult::kOk;
}

bool PlanarImage::WritePcxRow(std::FILE* stream, const std::uint8_t* bytes, std::uint32_t length) {
    // The row is coded in parts small enough for a block on the stack.
    constexpr std::size_t kPart = 2048;
    std::uint8_t block[2 * kPart];
    std::size_t position = 0;
    while (position < length) {
        const std::size_t stop = position + std::min<std::size_t>(kPart, length - position);
        const std::size_t used = EncodeRowPart(bytes, length, position, stop, block, position);
        if (std::fwrite(block, 1, used, stream) != used) {
            return false;
        }
    }
    return true;
}

PcxSaveResult PlanarImage::SavePcx(const char* path) const {
    if (data == nullptr || dataSize == 0) {
        return PcxSaveResult::kNoSamples;
    }
    if (width > kMaxSavedWidth || height > kMaxSavedHeight || planes > kMaxSavedPlanes) {
        return PcxSaveResult::kTooLarge;
    }
    OutputFile file;
    if (file.Open(path)) {
        return PcxSaveResult::kCannotCreate;
    }

    std::uint8_t header[kHeaderSize] = {};
    header[kManufacturerOffset] = kManufacturer;
    header[kVersionOffset] = 5;
    header[kEncodingOffset] = 1;
    header[kBitsPerPlaneOffset] = 8;
    WriteLe16(header + kWindowOffset + 4, width - 1);  // the minimums stay 0
    WriteLe16(header + kWindowOffset + 6, height - 1);
    WriteLe16(header + kResolutionOffset, 72);
    WriteLe16(header + kResolutionOffset + 2, 72);
    header[kPlanesOffset] = static_cast<std::uint8_t>(planes);
    WriteLe16(header + kBytesPerLineOffset, width);
    bool written = file.Write(header, kHeaderSize);
    written = written && WritePcxRows(file);
    if (written && bitsPerPixel == 8) {
        std::uint8_t trailer[kTrailerSize];
        trailer[0] = kPaletteMarker;
        std::memcpy(trailer + 1, palette, kPaletteSize);
        written = file.Write(trailer, kTrailerSize);
    }
    return written && !file.Commit() ? PcxSaveResult::kOk : PcxSaveResult::kWriteFailed;
}

bool PlanarImage::WritePcxRows(OutputFile& file) const {
    // Coded rows gather in one block that goes to the file in one call when
    // full, past the file's own buffer: about a hundred calls for a 4000 x
    // 3000 photograph. A larger block is a fresh mapping whose page faults
    // cost more than the calls it saves. A row that does not fit is coded in
    // parts.
    constexpr std::size_t kBlockSize = std::size_t{256} << 10;
    constexpr std::size_t kFallbackSize = 4096;
    std::uint8_t fallback[kFallbackSize];
    auto* block = static_cast<std::uint8_t*>(std::malloc(kBlockSize));
    FreeOnExit blockOwner{block};
    const std::size_t blockSize = block != nullptr ? kBlockSize : kFallbackSize;
    if (block == nullptr) {
        block = fallback;
    }

    const std::size_t rowLength = static_cast<std::size_t>(planes) * width;
    std::size_t used = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data + y * rowLength;
        std::size_t position = 0;
        while (position < rowLength) {
            if (blockSize - used < 2) {
                if (!file.Write(block, used)) {
                    return false;
                }
                used = 0;
            }
            const std::size_t stop = position + std::min(rowLength - position, (blockSize - used) / 2);
            used += EncodeRowPart(row, rowLength, position, stop, block + used, position);
        }
    }
    return file.Write(block, used);
}

const char* DescribePcxResult(PcxLoadResult result) {
    switch (result) {
        case PcxLoadResult::kOk:
            return "the file was read";
        case PcxLoadResult::kCannotOpen:
            return "the file cannot be opened or read";
        case PcxLoadResult::kNotPcx:
            return "the file is not a PCX file";
        case PcxLoadResult::kDamaged:
            return "the file is damaged or describes a picture that cannot be held";
    }
    return "unknown result";
}

const char* DescribePcxResult(PcxSaveResult result) {
    switch (result) {
        case PcxSaveResult::kOk:
            return "the file was written";
        case PcxSaveResult::kCannotCreate:
            return "the file cannot be created";
        case PcxSaveResult::kNoSamples:
            return "the image holds no samples to save";
        case PcxSaveResult::kWriteFailed:
            return "the file could not be written; it is left as it was";
        case PcxSaveResult::kTooLarge:
            return "the image is larger than a PCX header can describe";
    }
    return "unknown result";
}

}  // namespace pcp
