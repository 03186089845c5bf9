/*
 * Identifies files on POSIX systems by device and inode number, which stay the same whichever link
 * or path leads to the file.
 */
#ifndef _WIN32

#include <sys/stat.h>
#include <unistd.h>

#include "pcpconvert/file_identity.h"

namespace pcpconvert {
namespace {

FileIdentity FromStatus(const struct stat& status) {
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

bool IdentifyFile(const std::string& name, FileIdentity& identity) {
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) {
        return false;
    }
    identity = FromStatus(status);
    return true;
}

bool IdentifyStandardInput(FileIdentity& identity) {
    struct stat status {};
    // Pipes and terminals have inode numbers too, so only the test for a regular file keeps them
    // out.
    if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    identity = FromStatus(status);
    return true;
}

}  // namespace pcpconvert

#endif  // !_WIN32
