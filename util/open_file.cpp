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

FileReadStatus ReadFileBytes(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
        return FileReadStatus::kCannotOpen;
    }
    bytes.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const std::size_t chunk = std::fread(bytes.data() + got, 1, limit - got, file);
        if (chunk == 0) {
            break;
        }
        got += chunk;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    bytes.resize(got);
    return failed ? FileReadStatus::kReadError : FileReadStatus::kRead;
}

}  // namespace pcp
