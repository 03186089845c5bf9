/*
 * Tells on Windows whether two names lead to the same file, using the volume's serial number and
 * the file's index there. Both lookups end in IdentifyHandle, which accepts only handles to disk
 * files, so pipes and consoles get no identity.
 */
#ifdef _WIN32

#include <windows.h>

#include <paircoded/paircoded.hpp>

#include "pcpconvert/file_identity.h"

namespace pcpconvert {
namespace {

bool IdentifyHandle(HANDLE handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &information)) {
        return false;
    }
    identity.device = information.dwVolumeSerialNumber;
    // Widened before the shift, since the half has only 32 bits: high 1 and low 2 give 4294967298.
    identity.file = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

}  // namespace

bool IdentifyFile(const std::string& name, FileIdentity& identity) {
    // No access asked for: folders and files open for others are told too.
    const HANDLE handle =
        CreateFileW(pcp::WideFileName(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool identified = IdentifyHandle(handle, identity);
    CloseHandle(handle);
    return identified;
}

bool IdentifyStandardInput(FileIdentity& identity) { return IdentifyHandle(GetStdHandle(STD_INPUT_HANDLE), identity); }

}  // namespace pcpconvert

#endif  // _WIN32
