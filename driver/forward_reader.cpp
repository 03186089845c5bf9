/*
 * Sets up and serves the file side of a BMP reader. The constructor decides once how a stream is
 * read: for a regular file it keeps the descriptor and the start offset, and ReadFile then uses
 * pread; otherwise the stream is read forward through a buffer. Reading by position leaves the
 * stream's own position alone. On Windows streams are always read forward.
 */
#include "driver/forward_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace pcp::bmp_detail {

ForwardReader::ForwardReader(std::FILE* stream) : stream(stream) {
#if !defined(_WIN32)
    const int descriptor = fileno(stream);
    struct stat status;
    // File positions need 64 bits here; with a narrower off_t a regular file is read forward like
    // a pipe.
    if constexpr (sizeof(off_t) >= sizeof(std::uint64_t)) {
        if (descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
            // The BMP may start inside the file: with the stream at 100, BMP offset 54 is file
            // position 154.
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

std::size_t ForwardReader::ReadFile([[maybe_unused]] std::uint64_t at, [[maybe_unused]] std::uint8_t* destination,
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
        // 0 is the end of the file and a negative value an error; both stop here, and ReadAt takes
        // the short count as the end.
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
#endif
    return done;
}

}  // namespace pcp::bmp_detail
