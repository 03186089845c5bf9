#ifdef _WIN32

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "util/positional_file.h"

namespace pcp {

bool TakePositionalFile(std::FILE* stream, PositionalFile& file) {
    const int descriptor = _fileno(stream);
    if (descriptor < 0) {
        return false;
    }
    const std::intptr_t handle = _get_osfhandle(descriptor);
    if (handle == -1 || GetFileType(reinterpret_cast<HANDLE>(handle)) != FILE_TYPE_DISK) {
        return false;
    }
    const long long start = _ftelli64(stream);
    if (start < 0) {
        return false;
    }
    file.handle = handle;
    file.base = static_cast<std::uint64_t>(start);
    return true;
}

std::size_t ReadPositional(const PositionalFile& file, std::uint64_t at, std::uint8_t* destination,
                           std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t where = file.base + at + done;
        if (where < at) {
            break;
        }
        // The offset in OVERLAPPED makes a read of a handle opened for
        // ordinary (synchronous) reading a read at that position.
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(where);
        position.OffsetHigh = static_cast<DWORD>(where >> 32);
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count - done, DWORD{1} << 30));
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(file.handle), destination + done, asked, &got, &position) ||
            got == 0) {
            break;  // the end of the file (ERROR_HANDLE_EOF) or a failed read
        }
        done += got;
    }
    return done;
}

}  // namespace pcp

#endif
