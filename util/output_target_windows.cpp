#ifdef _WIN32

#include "util/windows_api.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "util/output_target.h"
#include "util/windows_text.h"

namespace pcp::output_detail {

struct Target {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool ownsHandle = true;
    bool inPlace = false;
    std::wstring path;           // the name the file takes
    std::wstring temporaryPath;  // set while the temporary file exists
    bool replacing = false;      // a file of that name exists
    int cleanupSlot = -1;
};

namespace {

constexpr int kTemporaryNameTries = 100;

OutputStatus Failure(OutputFailure failure, DWORD error, const std::wstring& folder = std::wstring()) {
    OutputStatus status;
    status.failure = failure;
    status.systemError = static_cast<int>(error);
    status.folder = NarrowFromWide(folder);
    return status;
}

// ---- Temporary files removed when the console ends the process ------------

constexpr int kCleanupSlots = 32;

struct CleanupSlot {
    std::atomic<bool> used{false};
    wchar_t path[MAX_PATH * 4];
};

CleanupSlot cleanupSlots[kCleanupSlots];
std::mutex cleanupMutex;

// Ctrl+C, Ctrl+Break and closing the console end the process on another
// thread; the temporary files, opened to allow it, are deleted first.
BOOL WINAPI RemoveTemporaries(DWORD /*event*/) {
    for (CleanupSlot& slot : cleanupSlots) {
        if (slot.used.load(std::memory_order_acquire)) {
            DeleteFileW(slot.path);
        }
    }
    return FALSE;  // the default handler ends the process
}

void RegisterForCleanup(Target& target) {
    static std::once_flag once;
    std::call_once(once, [] { SetConsoleCtrlHandler(RemoveTemporaries, TRUE); });
    if (target.temporaryPath.size() >= std::size(CleanupSlot{}.path)) {
        return;
    }
    const std::lock_guard<std::mutex> lock(cleanupMutex);
    for (int i = 0; i < kCleanupSlots; ++i) {
        CleanupSlot& slot = cleanupSlots[i];
        if (!slot.used.load(std::memory_order_relaxed)) {
            std::copy(target.temporaryPath.c_str(), target.temporaryPath.c_str() + target.temporaryPath.size() + 1,
                      slot.path);
            slot.used.store(true, std::memory_order_release);
            target.cleanupSlot = i;
            return;
        }
    }
}

void Unregister(Target& target) {
    if (target.cleanupSlot >= 0) {
        cleanupSlots[target.cleanupSlot].used.store(false, std::memory_order_release);
        target.cleanupSlot = -1;
    }
}

void CloseTargetHandle(Target& target) {
    if (target.handle != INVALID_HANDLE_VALUE && target.ownsHandle) {
        CloseHandle(target.handle);
    }
    target.handle = INVALID_HANDLE_VALUE;
}

void RemoveTemporary(Target& target) {
    CloseTargetHandle(target);
    if (!target.temporaryPath.empty()) {
        DeleteFileW(target.temporaryPath.c_str());
        target.temporaryPath.clear();
    }
    Unregister(target);
}

// ---- Names ---------------------------------------------------------------

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return L".";
    }
    return path.substr(0, separator == 0 ? 1 : separator);
}

std::wstring NameOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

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

OutputStatus CreateTemporary(Target& target) {
    const std::wstring folder = FolderOf(target.path);
    const std::string name = NarrowFromWide(NameOf(target.path));
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        const std::wstring temporary = folder + L"\\" + WideFromUtf8(TemporaryNameFor(name));
        // Deletion stays allowed so that the console handler can remove it.
        target.handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (target.handle != INVALID_HANDLE_VALUE) {
            target.temporaryPath = temporary;
            RegisterForCleanup(target);
            return OutputStatus{};
        }
        const DWORD error = GetLastError();
        switch (error) {
            case ERROR_FILE_EXISTS:
            case ERROR_ALREADY_EXISTS:
                continue;
            case ERROR_PATH_NOT_FOUND:
                return Failure(OutputFailure::kNoFolder, error, folder);
            case ERROR_ACCESS_DENIED:
            case ERROR_WRITE_PROTECT:
                return Failure(OutputFailure::kFolderNotWritable, error, folder);
            default:
                return Failure(OutputFailure::kCannotCreate, error);
        }
    }
    return Failure(OutputFailure::kCannotCreate, ERROR_FILE_EXISTS);
}

}  // namespace

OutputStatus OpenTarget(const std::string& path, Target*& result) {
    result = nullptr;
    if (path.empty()) {
        return Failure(OutputFailure::kEmptyName, 0);
    }
    std::unique_ptr<Target, TargetCloser> target(new Target);
    target->path = WideFromUtf8(path);

    const DWORD attributes = GetFileAttributesW(target->path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Failure(OutputFailure::kIsDirectory, ERROR_DIRECTORY);
    }
    // Opening what exists tells devices from files and checks write access.
    HANDLE existing = CreateFileW(target->path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        switch (error) {
            case ERROR_FILE_NOT_FOUND:
                break;  // a new name
            case ERROR_PATH_NOT_FOUND:
                return Failure(OutputFailure::kNoFolder, error, FolderOf(target->path));
            case ERROR_ACCESS_DENIED:
            case ERROR_WRITE_PROTECT:
            case ERROR_SHARING_VIOLATION:
                return Failure(OutputFailure::kFileNotWritable, error);
            default:
                return Failure(OutputFailure::kCannotCreate, error);
        }
    } else if (GetFileType(existing) != FILE_TYPE_DISK) {
        // A console, a pipe or a device such as NUL: written in place.
        target->handle = existing;
        target->inPlace = true;
        result = target.release();
        return OutputStatus{};
    } else {
        for (const DWORD standard : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
            HANDLE open = GetStdHandle(standard);
            if (SameFile(existing, open)) {
                CloseHandle(existing);
                std::fflush(standard == STD_OUTPUT_HANDLE ? stdout : stderr);
                target->handle = open;
                target->ownsHandle = false;
                target->inPlace = true;
                result = target.release();
                return OutputStatus{};
            }
        }
        target->path = FinalPath(existing, target->path);
        target->replacing = true;
        CloseHandle(existing);
    }
    const OutputStatus created = CreateTemporary(*target);
    if (!created.Succeeded()) {
        return created;
    }
    result = target.release();
    return OutputStatus{};
}

OutputStatus WriteTarget(Target& target, const std::uint8_t* data, std::size_t size) {
    if (!target.ownsHandle) {
        std::fflush(stdout);
        std::fflush(stderr);
    }
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
        DWORD written = 0;
        if (!WriteFile(target.handle, data, chunk, &written, nullptr)) {
            return Failure(OutputFailure::kCannotWrite, GetLastError());
        }
        if (written == 0) {
            return Failure(OutputFailure::kCannotWrite, ERROR_WRITE_FAULT);
        }
        data += written;
        size -= written;
    }
    return OutputStatus{};
}

OutputStatus CommitTarget(Target* released) {
    const std::unique_ptr<Target, TargetCloser> target(released);
    if (target->inPlace) {
        if (target->ownsHandle && !CloseHandle(target->handle)) {
            target->handle = INVALID_HANDLE_VALUE;
            return Failure(OutputFailure::kCannotWrite, GetLastError());
        }
        target->handle = INVALID_HANDLE_VALUE;
        return OutputStatus{};
    }
    if (!CloseHandle(target->handle)) {
        target->handle = INVALID_HANDLE_VALUE;
        return Failure(OutputFailure::kCannotWrite, GetLastError());
    }
    target->handle = INVALID_HANDLE_VALUE;
    // Replacing keeps the old file's attributes and security; a name that
    // vanished meanwhile, or a system without it, falls back to a rename.
    bool replaced = target->replacing &&
                    ReplaceFileW(target->path.c_str(), target->temporaryPath.c_str(), nullptr,
                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!replaced && !MoveFileExW(target->temporaryPath.c_str(), target->path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return Failure(OutputFailure::kCannotReplace, GetLastError());
    }
    target->temporaryPath.clear();
    Unregister(*target);
    return OutputStatus{};
}

void AbandonTarget(Target* target) {
    if (target == nullptr) {
        return;
    }
    RemoveTemporary(*target);
    delete target;
}

void AllowAnonymousTemporaryFiles(bool /*allowed*/) {}

std::string SystemErrorText(int error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        return "error " + std::to_string(error);
    }
    std::wstring message(text, length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.' ||
                                message.back() == L' ')) {
        message.pop_back();
    }
    return NarrowFromWide(message);
}

}  // namespace pcp::output_detail

namespace pcp {

void IgnoreFileSizeLimitSignal() {}

}  // namespace pcp

#endif  // _WIN32
