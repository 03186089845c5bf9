#pragma once

// The byte source under the BMP readers; used by them alone.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pcp::bmp_detail {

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

    explicit ForwardReader(std::FILE* stream);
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
    std::size_t ReadFile(std::uint64_t at, std::uint8_t* destination, std::size_t count);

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

}  // namespace pcp::bmp_detail
