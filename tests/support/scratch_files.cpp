/*
 * Names scratch files, reads and writes them whole, and deletes the listed ones at exit. A path
 * joins a directory chosen once, the process id, which keeps parallel processes apart, and the
 * caller's name.
 */
#include "support/scratch_files.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

namespace testing_support {
namespace {

// Removes this process's scratch files when it ends normally.
class ScratchRegistry {
public:
    // A set, so asking for the same name again lists its path once.
    void Add(const std::string& path) { paths.insert(path); }
    ~ScratchRegistry() {
        for (const std::string& path : paths) {
            std::remove(path.c_str());
        }
    }

private:
    std::set<std::string> paths;
};

ScratchRegistry& Registry() {
    // Built on first use and destroyed at normal exit, which is what triggers the removal.
    static ScratchRegistry registry;
    return registry;
}

}  // namespace

std::string UnlistedScratchPath(const std::string& name) {
    static const std::string directory = [] {
        std::error_code error;
        if (std::filesystem::is_directory("/dev/shm", error)) {
            return std::string("/dev/shm");
        }
        return std::filesystem::temp_directory_path(error).string();
    }();
    return directory + "/pcp-fuzz-" + std::to_string(getpid()) + "-" + name;
}

std::string ScratchPath(const std::string& name) {
    std::string path = UnlistedScratchPath(name);
    Registry().Add(path);
    return path;
}

bool WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // An empty file needs no fwrite, so `data` may be null when size is 0.
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // Closing comes first so that it happens even after a short write; it can also fail itself
    // while flushing buffered bytes.
    return std::fclose(file) == 0 && written;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        // A file that cannot be opened looks the same as an empty one.
        return bytes;
    }
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    return bytes;
}

}  // namespace testing_support
