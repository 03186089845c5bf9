#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pcp::codecs {

// The bytes of one input, read forward once: a stream (a file or standard
// input, which cannot seek) or bytes in memory. The first bytes can be looked
// at before a decoder reads them, so the format is known by content.
class ByteSource {
public:
    // A stream open for binary reading; closed by the destructor when owned.
    ByteSource(std::FILE* stream, bool owned);
    // Bytes in memory, which must outlive the source.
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
    const std::uint8_t* memory = nullptr;
    std::size_t memorySize = 0;
    std::size_t memoryPosition = 0;
    // Bytes peeked from the stream and not read yet.
    std::vector<std::uint8_t> lookahead;
    std::size_t lookaheadPosition = 0;
    int readError = 0;
};

}  // namespace pcp::codecs
