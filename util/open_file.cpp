/*
 * Opens files by UTF-8 name, measures them and reads blocks through C stdio, with separate Windows
 * and POSIX calls where the two differ.
 */
#include "util/open_file.h"

#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include "util/windows_text.h"
#endif

namespace pcp {

std::FILE* OpenFile(const std::string& path, const char* mode) {
#ifdef _WIN32
    return _wfopen(WideFromUtf8(path).c_str(), WideFromUtf8(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// Both branches accept regular files only; on false `length` is left untouched, so the caller must
// not use it.
bool OpenFileLength(std::FILE* file, std::uint64_t& length) {
#ifdef _WIN32
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFREG) == 0) {
        return false;
    }
#else
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
#endif
    length = static_cast<std::uint64_t>(status.st_size);
    return true;
}

std::size_t ReadBlock(std::FILE* file, std::uint8_t* destination, std::size_t count) {
    // A device (a terminal, say) may end one read early and still have more.
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = std::fread(destination + done, 1, count - done, file);
        // Only a read that gives nothing ends the loop early, at the end of the file or on an
        // error alike.
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

}  // namespace pcp
