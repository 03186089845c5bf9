/*
 * Serves reads at a given offset from memory, from a file that can be read by position, or from a
 * stream that only runs forward. ReadAt picks the source and remembers where the bytes ended; for
 * a plain stream it goes through ReadStream, which lets SkipTo close the gap first. streamOffset
 * has to follow the stream's real position, since each skip is computed from it.
 */
#include "driver/bmp_source.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "util/open_file.h"

namespace pcp::bmp_detail {

BmpSource::BmpSource(std::FILE* stream) : stream(stream) {
    if (stream == nullptr) {
        return;  // read as memory of no bytes
    }
    positional = TakePositionalFile(stream, file);
}

std::size_t BmpSource::ReadAt(std::uint64_t at, std::uint8_t* destination, std::size_t count) {
    if (at >= knownEnd || count == 0) {
        return 0;
    }
    std::size_t got = 0;
    if (stream == nullptr) {
        // Testing the position first keeps the unsigned subtraction from wrapping. With 100 bytes
        // in memory, 20 wanted at 90 give 10, and the end is then recorded as 100.
        got = at < memorySize ? static_cast<std::size_t>(std::min<std::uint64_t>(count, memorySize - at)) : 0;
        if (got != 0) {
            std::memcpy(destination, memory + at, got);
        }
    } else if (positional) {
        got = ReadPositional(file, at, destination, count);
    } else {
        got = ReadStream(at, destination, count);
    }
    if (got < count) {
        // A short read fixes the end, also one that a stream refused for going back, so callers
        // must keep to file order on a stream.
        knownEnd = at + got;
    }
    return got;
}

std::size_t BmpSource::ReadStream(std::uint64_t at, std::uint8_t* destination, std::size_t count) {
    if (at < streamOffset || !SkipTo(at)) {
        return 0;
    }
    const std::size_t got = ReadBlock(stream, destination, count);
    streamOffset += got;
    return got;
}

bool BmpSource::SkipTo(std::uint64_t at) {
    std::uint64_t left = at - streamOffset;
    if (left == 0) {
        return true;
    }
    // fseek takes a long, so a longer gap is read through instead.
    if (seekable && left <= static_cast<std::uint64_t>(LONG_MAX)) {
        if (std::fseek(stream, static_cast<long>(left), SEEK_CUR) == 0) {
            streamOffset = at;
            return true;
        }
        seekable = false;
    }
    // A pipe: the bytes skipped are read.
    std::uint8_t discarded[4096];
    while (left > 0) {
        const std::size_t got =
            ReadBlock(stream, discarded, static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof discarded)));
        if (got == 0) {
            return false;
        }
        left -= got;
        streamOffset += got;
    }
    return true;
}

}  // namespace pcp::bmp_detail
