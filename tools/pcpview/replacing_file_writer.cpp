#include "pcpview/replacing_file_writer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace pcpview {
namespace {

constexpr int kTemporaryNameTries = 100;

bool NameIsFree(const std::string& name) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(name, error);
    return std::filesystem::status_known(status) && !std::filesystem::exists(status);
}

// An existing file of that name may be the user's, so it is never reused.
std::string FreeTemporaryName(const std::string& path) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::string name = path + ".partial" + (attempt == 0 ? std::string() : std::to_string(attempt));
        if (NameIsFree(name)) {
            return name;
        }
    }
    return std::string();
}

// Where the bytes belong: a symbolic link stays and the file it leads to is
// replaced. A link that leads nowhere resolvable is taken as it is.
std::string ResolvedTarget(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
        return path;
    }
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

// A device, a pipe or a socket cannot be replaced by a file, and replacing
// its name would swap the device node or pipe for a regular file.
bool MustBeWrittenInPlace(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

std::string WriteInPlace(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return "cannot open " + path + " for writing";
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    return written && closed ? std::string() : "cannot write " + path;
}

}  // namespace

std::string WriteFileReplacing(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const std::string target = ResolvedTarget(path);
    if (MustBeWrittenInPlace(target)) {
        return WriteInPlace(target, data, size);
    }
    const std::string temporary = FreeTemporaryName(target);
    if (temporary.empty()) {
        return "no free name for a temporary file beside it";
    }
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return "cannot create " + temporary;
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        return "cannot write " + temporary;
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::remove(temporary.c_str());
        return "cannot replace it with " + temporary;
    }
    return std::string();
}

}  // namespace pcpview
