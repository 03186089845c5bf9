/*
 * Serves one input, a stdio stream or a block of memory, by two routes. Read goes forward: it
 * empties the lookahead that Peek filled before asking ReadFromStream for more, so peeked bytes
 * come out once and in order. ReadAt uses neither the lookahead nor the forward position. Both
 * routes record a stream's failure in readError, after which the stream is not read forward again.
 */
#include "codecs/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codecs/decoder_messages.h"
#include "util/open_file.h"

namespace pcp::codecs {

ByteSource::ByteSource(std::FILE* stream, bool owned) : stream(stream), owned(owned) {
    if (stream != nullptr) {
        streamStart = std::ftell(stream);
        positional = TakePositionalFile(stream, file);
        std::uint64_t length = 0;
        if (positional && OpenFileLength(stream, length)) {
            // The subtraction is unsigned, so a base past the end must give 0 rather than wrap:
            // length 100 with base 30 gives 70, with base 120 gives 0.
            fileSize = length > file.base ? length - file.base : 0;
        }
    }
}

ByteSource::ByteSource(const std::uint8_t* data, std::size_t size)
    : memory(data), memorySize(data != nullptr ? size : 0) {}

ByteSource::~ByteSource() {
    if (owned && stream != nullptr) {
        std::fclose(stream);
    }
}

std::size_t ByteSource::ReadFromStream(std::uint8_t* out, std::size_t size) {
    if (stream == nullptr) {
        const std::size_t count = std::min(size, memorySize - memoryPosition);
        if (count > 0) {
            std::memcpy(out, memory + memoryPosition, count);
        }
        memoryPosition += count;
        return count;
    }
    if (readError != 0) {
        return 0;
    }
    // Cleared so that a value left by an earlier call is not taken for this read's reason. EIO
    // stands in when errno stays 0, because a readError of 0 means no failure.
    errno = 0;
    const std::size_t count = ReadBlock(stream, out, size);
    if (count < size && std::ferror(stream)) {
        readError = errno != 0 ? errno : EIO;
    }
    return count;
}

std::size_t ByteSource::Read(std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    if (lookaheadPosition < lookahead.size()) {
        done = std::min(size, lookahead.size() - lookaheadPosition);
        std::memcpy(out, lookahead.data() + lookaheadPosition, done);
        lookaheadPosition += done;
        if (lookaheadPosition == lookahead.size()) {
            lookahead.clear();
            lookaheadPosition = 0;
        }
    }
    if (done < size) {
        done += ReadFromStream(out + done, size - done);
    }
    return done;
}

std::size_t ByteSource::Peek(std::uint8_t* out, std::size_t size) {
    const std::size_t held = lookahead.size() - lookaheadPosition;
    if (held < size) {
        // Drops the bytes already read so that the held ones start at index 0, then fetches only
        // the shortfall: with 4 held and 16 asked for, 12 are read. The second resize trims the
        // buffer to what came.
        lookahead.erase(lookahead.begin(), lookahead.begin() + static_cast<std::ptrdiff_t>(lookaheadPosition));
        lookaheadPosition = 0;
        const std::size_t wanted = size - held;
        lookahead.resize(held + wanted);
        lookahead.resize(held + ReadFromStream(lookahead.data() + held, wanted));
    }
    const std::size_t count = std::min(size, lookahead.size() - lookaheadPosition);
    std::memcpy(out, lookahead.data() + lookaheadPosition, count);
    return count;
}

bool ByteSource::ReadRest(std::vector<std::uint8_t>& bytes, std::size_t limit) {
    bytes.clear();
    constexpr std::size_t kStep = 1 << 20;
    while (bytes.size() <= limit) {
        const std::size_t start = bytes.size();
        // Asks for one byte beyond the limit to tell an exact fit from too much: with limit 10 the
        // step is 11, so 10 bytes end the loop as a short read, while 11 leave it and return
        // false.
        const std::size_t step = std::min(kStep, limit + 1 - start);
        bytes.resize(start + step);
        const std::size_t count = Read(bytes.data() + start, step);
        bytes.resize(start + count);
        if (count < step) {
            return !ReadFailed();
        }
    }
    return false;
}

std::size_t ByteSource::ReadAt(std::uint64_t at, std::uint8_t* destination, std::size_t count) {
    if (at >= knownEnd || count == 0 || !Positional()) {
        return 0;
    }
    std::size_t got = 0;
    if (stream == nullptr) {
        got = at < memorySize ? static_cast<std::size_t>(std::min<std::uint64_t>(count, memorySize - at)) : 0;
        if (got != 0) {
            std::memcpy(destination, memory + at, got);
        }
    } else {
        errno = 0;
        got = ReadPositional(file, at, destination, count);
        if (got < count && errno != 0) {
            readError = errno;
        }
    }
    if (got < count) {
        // Later calls starting at or past this point return 0 without another read.
        knownEnd = at + got;
    }
    return got;
}

const std::uint8_t* ByteSource::Memory(std::size_t& size) const {
    size = memorySize;
    return memory;
}

std::FILE* ByteSource::SeekableStream(long& start) const {
    start = streamStart;
    return stream != nullptr && streamStart >= 0 ? stream : nullptr;
}

std::string ByteSource::DescribeReadFailure() const {
    return DecoderText<DecoderMessage::kCannotRead>(std::strerror(readError));
}

}  // namespace pcp::codecs
