/*
 * Writes output on Windows so that a regular file changes only once its new contents are complete.
 * OpenTarget probes the path and picks one of two Target kinds: one writes straight to a device or
 * to the file behind standard output or error, the other fills a temporary file and renames it in
 * Commit. Callers open, Write as often as needed, then Commit; destroying a replacement target
 * without a successful Commit deletes the temporary file and leaves the old one alone. Temporary
 * names are also registered, so that the console handler can delete them from its own thread.
 */
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "util/output_target.h"
#include "util/windows_text.h"

namespace pcp::output_detail {

namespace {

// Bounds the search for an unused temporary name, so that a folder full of colliding names ends in
// an error and not in an endless loop.
constexpr int kTemporaryNameTries = 100;

// The error is a Win32 code, or 0 where no system call failed. The folder is passed just for
// failures that concern the folder itself.
Error Failure(ErrorDetail failure, DWORD error, const std::wstring& folder = std::wstring()) {
    return OutputError(failure, static_cast<int>(error), NarrowFromWide(folder));
}

// Ctrl+C, Ctrl+Break and closing the console end the process on another
// thread; the temporary files, opened to allow it, are deleted first.
BOOL WINAPI RemoveTemporaries(DWORD /*event*/) {
    RemoveRegisteredNames();
    return FALSE;  // the default handler ends the process
}

// ---- Names ---------------------------------------------------------------

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return L".";
    }
    return path.substr(0, separator == 0 ? 1 : separator);
}

// The colon counts as a separator here, so the drive is not taken into the name: "C:out.png" gives
// "out.png".
std::wstring NameOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// The volume serial number and file index together identify a file whatever path led to it. A
// process without a console may have null or invalid standard handles, which match nothing.
bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE && a != nullptr && b != nullptr &&
           GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// The path a handle's file is known by, links resolved.
std::wstring FinalPath(HANDLE handle, const std::wstring& fallback) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // On success the length excludes the terminating null, so it is below the buffer size. If
        // the buffer is too small, the length is the size needed, and the second attempt uses it.
        // A path that still doesn't fit, or a failed call, yields the fallback.
        const DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return fallback;
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
    return fallback;
}

Error WriteAll(HANDLE handle, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // WriteFile counts in 32 bits, so larger data goes out in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls, of 1, 1 and 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr)) {
            return Failure(ErrorDetail::kOutputWriteFailed, GetLastError());
        }
        // A successful call that wrote nothing would repeat forever, so it counts as a write
        // fault.
        if (written == 0) {
            return Failure(ErrorDetail::kOutputWriteFailed, ERROR_WRITE_FAULT);
        }
        data += written;
        size -= written;
    }
    return Error();
}

// A console, a pipe, a device such as NUL, or the file that is already
// standard output or error: written where it stands.
class InPlaceTarget final : public Target {
public:
    InPlaceTarget(HANDLE handle, bool owned) : handle(handle), owned(owned) {}
    ~InPlaceTarget() override {
        if (owned) {
            CloseHandle(handle);
        }
    }

    Error Write(const std::uint8_t* data, std::size_t size) override {
        // Text still buffered by stdio must go out before these bytes, which bypass it; otherwise
        // the two would appear in the wrong order.
        if (!owned) {
            std::fflush(stdout);
            std::fflush(stderr);
        }
        return WriteAll(handle, data, size);
    }

    Error Commit() override {
        if (!owned) {
            return Error();
        }
        // Cleared before closing, so that the destructor can't close the handle a second time,
        // even when this close fails.
        owned = false;
        return CloseHandle(handle) ? Error() : Failure(ErrorDetail::kOutputWriteFailed, GetLastError());
    }

private:
    HANDLE handle;
    bool owned;
};

// A temporary file beside the name, which takes the name once complete.
class ReplacementTarget final : public Target {
public:
    ReplacementTarget(std::wstring path, bool replacing) : path(std::move(path)), replacing(replacing) {}
    ~ReplacementTarget() override {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
        // Still set unless Commit succeeded, so an abandoned or failed output leaves no temporary
        // file behind.
        if (!temporaryPath.empty()) {
            DeleteFileW(temporaryPath.c_str());
        }
    }

    Error Create();
    Error Write(const std::uint8_t* data, std::size_t size) override {
        return WriteAll(handle, data, size);
    }
    Error Commit() override;

private:
    std::wstring path;           // the name the file takes
    bool replacing;              // a file of that name exists
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring temporaryPath;  // set while the temporary file exists
    CleanupRegistration cleanup;
};

// The temporary file goes in the destination's own folder, so that Commit can rename within one
// volume and needn't copy.
Error ReplacementTarget::Create() {
    const std::wstring folder = FolderOf(path);
    const std::string name = NarrowFromWide(NameOf(path));
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        // CREATE_NEW fails if the name is taken, so no existing file is overwritten; a collision
        // just moves on to the next try.
        const std::wstring temporary = folder + L"\\" + WideFromUtf8(TemporaryNameFor(name));
        // Deletion stays allowed so that the console handler can remove it.
        handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            temporaryPath = temporary;
            cleanup.Register(0, temporaryPath);
            return Error();
        }
        const DWORD error = GetLastError();
        switch (error) {
            case ERROR_FILE_EXISTS:
            case ERROR_ALREADY_EXISTS:
                continue;
            case ERROR_PATH_NOT_FOUND:
                return Failure(ErrorDetail::kOutputNoFolder, error, folder);
            case ERROR_ACCESS_DENIED:
            case ERROR_WRITE_PROTECT:
                return Failure(ErrorDetail::kOutputFolderNotWritable, error, folder);
            default:
                return Failure(ErrorDetail::kOutputNotCreated, error);
        }
    }
    return Failure(ErrorDetail::kOutputNotCreated, ERROR_FILE_EXISTS);
}

Error ReplacementTarget::Commit() {
    // Closing comes first, so that a late write error shows up while the old file is still
    // untouched.
    const bool closed = CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    if (!closed) {
        return Failure(ErrorDetail::kOutputWriteFailed, GetLastError());
    }
    // Replacing keeps the old file's attributes and security; a name that
    // vanished meanwhile, or a system without it, falls back to a rename.
    const bool replaced = replacing && ReplaceFileW(path.c_str(), temporaryPath.c_str(), nullptr,
                                                    REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    // A new name comes straight here, since replacing is false. The flag covers a file created
    // under that name since OpenTarget looked.
    if (!replaced && !MoveFileExW(temporaryPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return Failure(ErrorDetail::kOutputNotReplaced, GetLastError());
    }
    // The temporary name is gone now, so neither the destructor nor the console handler has
    // anything left to delete.
    temporaryPath.clear();
    cleanup.Unregister();
    return Error();
}

}  // namespace

// On failure the result stays null; on success it holds a target ready for Write.
Error OpenTarget(const std::string& path, std::unique_ptr<Target>& result) {
    result.reset();
    if (path.empty()) {
        return Failure(ErrorDetail::kOutputEmptyName, 0);
    }
    std::wstring wide = WideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // Checked before opening, because opening a folder for writing reports access denied, which
    // would read as an unwritable file. The invalid value has every bit set, so it must be ruled
    // out before the folder bit is tested.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Failure(ErrorDetail::kOutputIsFolder, ERROR_DIRECTORY);
    }
    // Opening what exists tells devices from files and checks write access.
    HANDLE existing = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool replacing = false;
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        switch (error) {
            case ERROR_FILE_NOT_FOUND:
                break;  // a new name
            case ERROR_PATH_NOT_FOUND:
                return Failure(ErrorDetail::kOutputNoFolder, error, FolderOf(wide));
            case ERROR_ACCESS_DENIED:
            case ERROR_WRITE_PROTECT:
            case ERROR_SHARING_VIOLATION:
                return Failure(ErrorDetail::kOutputFileNotWritable, error);
            default:
                return Failure(ErrorDetail::kOutputNotCreated, error);
        }
    } else if (GetFileType(existing) != FILE_TYPE_DISK) {
        // A device has no file to swap, so the handle just opened becomes the target, which closes
        // it.
        result = std::make_unique<InPlaceTarget>(existing, true);
        return Error();
    } else {
        // With output redirected to the very file named here, a replacement would take the name
        // while standard output kept writing to the old file. The standard handle is used instead,
        // and left open.
        for (const DWORD standard : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
            HANDLE open = GetStdHandle(standard);
            if (SameFile(existing, open)) {
                CloseHandle(existing);
                std::fflush(standard == STD_OUTPUT_HANDLE ? stdout : stderr);
                result = std::make_unique<InPlaceTarget>(open, false);
                return Error();
            }
        }
        // Resolving links makes Commit replace the file a link points to, not the link itself.
        wide = FinalPath(existing, wide);
        replacing = true;
        // This handle doesn't share deletion, so keeping it open would block the replacement in
        // Commit.
        CloseHandle(existing);
    }
    auto target = std::make_unique<ReplacementTarget>(std::move(wide), replacing);
    const Error created = target->Create();
    if (!created) {
        result = std::move(target);
    }
    return created;
}

void AllowAnonymousTemporaryFiles(bool /*allowed*/) {}

void ObserveStepsForTesting(StepObserver /*observer*/) {}

// The system would add the handler again on each call, so repeated calls must register it once.
void InstallCleanupHandler() {
    static std::once_flag once;
    std::call_once(once, [] { SetConsoleCtrlHandler(RemoveTemporaries, TRUE); });
}

// The folder is unused because the name registered by Create already includes its folder.
void RemoveName(int /*folder*/, const wchar_t* name) { DeleteFileW(name); }

std::string SystemErrorText(int error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, hence the cast
    // and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as they are, as no
    // arguments are given.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        return "error " + std::to_string(error);
    }
    std::wstring message(text, length);
    LocalFree(text);
    // System messages usually end in a full stop and a line break; "Access is denied.\r\n" becomes
    // "Access is denied", which fits inside a longer sentence.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.' ||
                                message.back() == L' ')) {
        message.pop_back();
    }
    return NarrowFromWide(message);
}

}  // namespace pcp::output_detail

namespace pcp {


}  // namespace pcp

#endif  // _WIN32
