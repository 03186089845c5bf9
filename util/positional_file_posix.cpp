/*
 * Reads a regular file at explicit positions with pread, which leaves the descriptor's own offset
 * alone. TakePositionalFile fills in the descriptor and base that ReadPositional then adds its
 * positions to.
 */
#ifndef _WIN32

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "util/positional_file.h"

namespace pcp {

bool TakePositionalFile(std::FILE* stream, PositionalFile& file) {
    // Positions past 2 GiB need a 64-bit off_t.
    if constexpr (sizeof(off_t) < sizeof(std::uint64_t)) {
        return false;
    }
    const int descriptor = fileno(stream);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    // The stream may have buffered ahead: after 10 bytes are consumed the descriptor can stand at
    // 4096, yet ftello gives 10.
    const off_t start = ftello(stream);
    if (start < 0) {
        return false;
    }
    file.handle = descriptor;
    file.base = static_cast<std::uint64_t>(start);
    return true;
}

std::size_t ReadPositional(const PositionalFile& file, std::uint64_t at, std::uint8_t* destination,
                           std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t where = file.base + at + done;
        // The first test catches a sum that wrapped around, the second a position too large for a
        // signed 64-bit offset.
        if (where < at || where > static_cast<std::uint64_t>(INT64_MAX)) {
            break;
        }
        // One call moves at most about 2 GiB.
        const std::size_t asked = std::min<std::size_t>(count - done, std::size_t{1} << 30);
        const ssize_t got =
            pread(static_cast<int>(file.handle), destination + done, asked, static_cast<off_t>(where));
        // A signal arrived before any byte was read, so the same position is tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace pcp

#endif
