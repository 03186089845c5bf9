#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "util/positional_file.h"

namespace pcp::codecs {

// The bytes of one input: a stream (a file, or standard input, which cannot
// seek) or bytes in memory. Read forward, with the first bytes looked at
// before a decoder reads them so that the format is known by content; or,
// for a decoder that reads where it likes, at positions counted from the
// input's first byte.
class ByteSource {
public:
    // A stream open for binary reading; closed by the destructor when owned.
    ByteSource(std::FILE* stream, bool owned);
    // Bytes in memory, which must outlive the source. A null `data` holds
    // no bytes.
    ByteSource(const std::uint8_t* data, std::size_t size);
    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Up to `size` bytes; fewer only at the end of the input or after a read
    // error (ReadFailed).
    std::size_t Read(std::uint8_t* out, std::size_t size);
    // The next `size` bytes (fewer at the end) without consuming them.
    std::size_t Peek(std::uint8_t* out, std::size_t size);
    // Everything left, when it is at most `limit` bytes. False when more is
    // left (`bytes` then holds `limit` + 1 bytes) or a read failed.
    [[nodiscard]] bool ReadRest(std::vector<std::uint8_t>& bytes, std::size_t limit);

    // True when the input can be read at positions: bytes in memory, a
    // regular file. Any other stream is read forward only.
    bool Positional() const { return stream == nullptr || positional; }
    // Of a positional input, copies the `count` bytes from `at` on to
    // `destination`, whatever has been read before; returns how many there
    // were, fewer only where the input ends or a read fails (ReadFailed),
    // which ends the input there.
    std::size_t ReadAt(std::uint64_t at, std::uint8_t* destination, std::size_t count);
    // A positional input's length as it was when the source was made.
    std::uint64_t Size() const { return stream == nullptr ? memorySize : fileSize; }

    // For a library that reads where it likes (libtiff), before anything has
    // been read (peeking is fine): the bytes in memory, or the stream when
    // it can be sought, with the offset in it of the input's first byte.
    // Null when neither; then the input can only be read forward.
    const std::uint8_t* Memory(std::size_t& size) const;
    std::FILE* SeekableStream(long& start) const;

    bool ReadFailed() const { return readError != 0; }
    // "cannot read the input: <the system's reason>"
    std::string DescribeReadFailure() const;

private:
    std::size_t ReadFromStream(std::uint8_t* out, std::size_t size);

    std::FILE* stream = nullptr;
    bool owned = false;
    // Where the stream stood when the source was made; -1 when it cannot
    // be sought.
    long streamStart = -1;
    bool positional = false;
    PositionalFile file;
    std::uint64_t fileSize = 0;
    // Where ReadAt found the input to end.
    std::uint64_t knownEnd = UINT64_MAX;
    const std::uint8_t* memory = nullptr;
    std::size_t memorySize = 0;
    std::size_t memoryPosition = 0;
    // Bytes peeked from the stream and not read yet.
    std::vector<std::uint8_t> lookahead;
    std::size_t lookaheadPosition = 0;
    int readError = 0;
};

}  // namespace pcp::codecs
