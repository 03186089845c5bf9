/*
 * Fills a vector sized up front to `limit`, then cuts it to the bytes that arrived, so a file
 * shorter than the limit still counts as read.
 */
#include "pcpview/file_bytes_reader.h"

#include <cstdio>

#include "util/open_file.h"

namespace pcpview {

ReadStatus ReadFileBytes(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::FILE* file = pcp::OpenFile(path, "rb");
    if (file == nullptr) {
        return ReadStatus::kCannotOpen;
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
    // Asked before fclose, after which the stream may not be used.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    bytes.resize(got);
    return failed ? ReadStatus::kReadError : ReadStatus::kRead;
}

}  // namespace pcpview
