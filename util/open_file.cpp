#include "util/open_file.h"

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

}  // namespace pcp
