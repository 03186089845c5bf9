#pragma once

// The bytes under the BMP readers; used by them alone.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "../util/positional_file.h"

namespace pcp::bmp_detail {

// A BMP file's bytes, read at positions counted from its first byte: bytes
// in memory where they are, a regular file at those positions, any other
// stream (a pipe, a device) forward, skipping by seeking where it can and
// otherwise by reading.
class BmpSource {
public:
    // A null `data` holds no bytes.
    BmpSource(const std::uint8_t* data, std::size_t size) : memory(data), memorySize(data != nullptr ? size : 0) {}
    // The BMP starts where `stream` stands. A null stream holds no bytes.
    explicit BmpSource(std::FILE* stream);
    BmpSource(const BmpSource&) = delete;
    BmpSource& operator=(const BmpSource&) = delete;

    // True when reads may go back: memory or a regular file. Any other
    // source takes reads in file order, each at or past the end of the one
    // before (a read that goes back gives no bytes).
    bool Positional() const { return stream == nullptr || positional; }

    // Copies the `count` bytes from `at` on to `destination`; returns how
    // many there were, fewer only where the file ends. A failed read ends
    // the file, as it ends a stdio stream.
    std::size_t ReadAt(std::uint64_t at, std::uint8_t* destination, std::size_t count);

private:
    std::size_t ReadStream(std::uint64_t at, std::uint8_t* destination, std::size_t count);
    bool SkipTo(std::uint64_t at);

    const std::uint8_t* memory = nullptr;
    std::size_t memorySize = 0;
    std::FILE* stream = nullptr;
    bool positional = false;
    bool seekable = true;  // until a seek fails
    PositionalFile file;
    std::uint64_t streamOffset = 0;  // offset of the stream's next byte
    std::uint64_t knownEnd = UINT64_MAX;
};

}  // namespace pcp::bmp_detail
