#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "util/output_target.h"

namespace pcp::output_detail {

struct Target {
    int fd = -1;
    bool ownsFd = true;
    bool inPlace = false;
    bool anonymous = false;       // no name until committed
    int folder = -1;              // the folder that gets the name
    std::string name;             // the name within that folder
    std::string temporaryName;    // set while the file has a temporary name
    int cleanupSlot = -1;
};

namespace {

constexpr int kTemporaryNameTries = 100;
constexpr int kMostLinkHops = 40;

std::atomic<bool> anonymousAllowed{true};

OutputStatus Failure(OutputFailure failure, int error, std::string folder = std::string()) {
    OutputStatus status;
    status.failure = failure;
    status.systemError = error;
    status.folder = std::move(folder);
    return status;
}

// ---- Temporary names removed when a signal ends the process --------------

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCleanupSlots = 32;

struct CleanupSlot {
    std::atomic<int> folder{-1};
    char name[256];
};

CleanupSlot cleanupSlots[kCleanupSlots];
std::mutex cleanupMutex;

void RemoveTemporariesAndResignal(int signal) {
    for (CleanupSlot& slot : cleanupSlots) {
        const int folder = slot.folder.load(std::memory_order_acquire);
        if (folder >= 0) {
            unlinkat(folder, slot.name, 0);
        }
    }
    struct sigaction original {};
    original.sa_handler = SIG_DFL;
    sigemptyset(&original.sa_mask);
    sigaction(signal, &original, nullptr);
    raise(signal);  // delivered with the default action once this handler returns
}

// Only a signal that would end the process anyway gets the handler: one that
// the program catches or ignores stays the program's business. Looked at
// each time, as the program may have changed its mind.
void InstallCleanupHandlers() {
    for (const int signal : kCleanupSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
            current.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndResignal;
        sigemptyset(&action.sa_mask);
        for (const int other : kCleanupSignals) {
            sigaddset(&action.sa_mask, other);
        }
        sigaction(signal, &action, nullptr);
    }
}

void RegisterForCleanup(Target& target) {
    if (target.temporaryName.size() >= sizeof CleanupSlot::name) {
        return;
    }
    const std::lock_guard<std::mutex> lock(cleanupMutex);
    InstallCleanupHandlers();
    for (int i = 0; i < kCleanupSlots; ++i) {
        CleanupSlot& slot = cleanupSlots[i];
        if (slot.folder.load(std::memory_order_relaxed) < 0) {
            std::memcpy(slot.name, target.temporaryName.c_str(), target.temporaryName.size() + 1);
            slot.folder.store(target.folder, std::memory_order_release);
            target.cleanupSlot = i;
            return;
        }
    }
    // More temporary files at once than slots: the rest go unguarded.
}

void Unregister(Target& target) {
    if (target.cleanupSlot >= 0) {
        cleanupSlots[target.cleanupSlot].folder.store(-1, std::memory_order_release);
        target.cleanupSlot = -1;
    }
}

// Holds the cleanup signals back while a temporary name is being made and
// registered, so that a signal finds either no name or a registered one.
class DeferredCleanupSignals {
public:
    DeferredCleanupSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : kCleanupSignals) {
            sigaddset(&set, signal);
        }
        pthread_sigmask(SIG_BLOCK, &set, &previous);
    }
    ~DeferredCleanupSignals() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    DeferredCleanupSignals(const DeferredCleanupSignals&) = delete;
    DeferredCleanupSignals& operator=(const DeferredCleanupSignals&) = delete;

private:
    sigset_t previous;
};

void RemoveTemporaryName(Target& target) {
    if (!target.temporaryName.empty()) {
        unlinkat(target.folder, target.temporaryName.c_str(), 0);
        target.temporaryName.clear();
    }
    Unregister(target);
}

// ---- Writing ---------------------------------------------------------------

// A write past the file size limit raises SIGXFSZ, which ends the process by
// default. Held back during the write, it leaves only the write's EFBIG,
// and is then discarded.
int WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    sigset_t fileSizeSignal;
    sigset_t previous;
    sigemptyset(&fileSizeSignal);
    sigaddset(&fileSizeSignal, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &fileSizeSignal, &previous);
    int error = 0;
    while (size > 0) {
        const ssize_t written = write(fd, data, std::min<std::size_t>(size, std::size_t{1} << 30));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        if (written == 0) {
            error = EIO;
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    if (error == EFBIG) {
        const timespec noWait{};
        while (sigtimedwait(&fileSizeSignal, nullptr, &noWait) == SIGXFSZ) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return error;
}

// ---- Names -----------------------------------------------------------------

struct FolderAndName {
    std::string folder;
    std::string name;
};

FolderAndName Split(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Follows a chain of symbolic links whose last link leads to a name that
// does not exist yet: that name is where the file is to be made.
int FollowDanglingLinks(std::string& path) {
    for (int hop = 0; hop < kMostLinkHops; ++hop) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(status.st_mode)) {
            return 0;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length < 0) {
            return errno;
        }
        if (length == 0 || static_cast<std::size_t>(length) == sizeof link) {
            return length == 0 ? ENOENT : ENAMETOOLONG;
        }
        const std::string next(link, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : Split(path).folder + "/" + next;
    }
    return ELOOP;
}

// Standard output or standard error, when they are this very file.
int StandardDescriptorFor(const struct stat& file) {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open {};
        if (fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino) {
            return fd;
        }
    }
    return -1;
}

bool PermissionError(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Linking an anonymous file into a folder goes through its /proc entry.
bool AnonymousFilesCanBeNamed() {
    static const bool available = access("/proc/self/fd", X_OK) == 0;
    return available;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

OutputStatus InPlace(int fd, bool ownsFd, Target*& result) {
    auto* target = new Target;
    target->fd = fd;
    target->ownsFd = ownsFd;
    target->inPlace = true;
    result = target;
    return OutputStatus{};
}

OutputStatus OpenFolder(const std::string& folder, int& fd) {
#ifdef O_PATH
    fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    if (fd >= 0) {
        return OutputStatus{};
    }
    const int error = errno;
    switch (error) {
        case ENOENT:
            return Failure(OutputFailure::kNoFolder, error, folder);
        case ENOTDIR:
            return Failure(OutputFailure::kNotAFolder, error, folder);
        case EACCES:
            return Failure(OutputFailure::kFolderNotSearchable, error, folder);
        default:
            return Failure(OutputFailure::kCannotCreate, error);
    }
}

OutputStatus CreationFailure(int error, const std::string& folder) {
    return PermissionError(error) ? Failure(OutputFailure::kFolderNotWritable, error, folder)
                                  : Failure(OutputFailure::kCannotCreate, error);
}

// Makes the file that will replace `path` (or take the name, when it is
// new) in the same folder. `existing` describes the file being replaced.
OutputStatus CreateReplacement(const std::string& path, const struct stat* existing, Target*& result) {
    const FolderAndName where = Split(path);
    if (where.name.empty()) {
        return Failure(OutputFailure::kNoFolder, ENOENT, where.folder);
    }
    // Whatever is made here is undone on every early return.
    std::unique_ptr<Target, TargetCloser> guard(new Target);
    guard->name = where.name;
    const OutputStatus folderStatus = OpenFolder(where.folder, guard->folder);
    if (!folderStatus.Succeeded()) {
        return folderStatus;
    }

#ifdef O_TMPFILE
    if (anonymousAllowed.load() && AnonymousFilesCanBeNamed()) {
        guard->fd = openat(guard->folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (guard->fd >= 0) {
            guard->anonymous = true;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return CreationFailure(errno, where.folder);
        }
    }
#endif
    for (int attempt = 0; guard->fd < 0 && attempt < kTemporaryNameTries; ++attempt) {
        const std::string temporary = TemporaryNameFor(where.name);
        const DeferredCleanupSignals deferred;
        // Exclusive and never through a link: a name planted in the folder
        // is never written.
        guard->fd = openat(guard->folder, temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                           0666);
        if (guard->fd >= 0) {
            guard->temporaryName = temporary;
            RegisterForCleanup(*guard);
        } else if (errno != EEXIST) {
            return CreationFailure(errno, where.folder);
        }
    }
    if (guard->fd < 0) {
        return Failure(OutputFailure::kCannotCreate, EEXIST);
    }

    if (existing != nullptr) {
        if (existing->st_uid != geteuid() || existing->st_gid != getegid()) {
            // Only allowed to the owner's peers or the administrator; without
            // it the file becomes the caller's, as any new file would.
            if (fchown(guard->fd, existing->st_uid, existing->st_gid) != 0 &&
                fchown(guard->fd, static_cast<uid_t>(-1), existing->st_gid) != 0) {
            }
        }
        if (fchmod(guard->fd, existing->st_mode & 0777) != 0) {
            return Failure(OutputFailure::kCannotCreate, errno);
        }
    }
    result = guard.release();
    return OutputStatus{};
}

}  // namespace

OutputStatus OpenTarget(const std::string& path, Target*& result) {
    result = nullptr;
    if (path.empty()) {
        return Failure(OutputFailure::kEmptyName, 0);
    }
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return Failure(OutputFailure::kIsDirectory, EISDIR);
        }
        const int standardFd = StandardDescriptorFor(status);
        if (standardFd >= 0) {
            return InPlace(standardFd, false, result);
        }
        if (!S_ISREG(status.st_mode)) {
            // A device or a pipe: replacing its name would swap the node for a file.
            const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                return Failure(PermissionError(error) ? OutputFailure::kFileNotWritable : OutputFailure::kCannotCreate,
                               error);
            }
            return InPlace(fd, true, result);
        }
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            return Failure(OutputFailure::kFileNotWritable, errno);
        }
        // Links are followed: the file they lead to is replaced, they stay.
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            return Failure(OutputFailure::kCannotCreate, errno);
        }
        const std::string resolved(real);
        std::free(real);
        return CreateReplacement(resolved, &status, result);
    }
    const int error = errno;
    switch (error) {
        case ENOENT: {
            std::string resolved = path;
            const int linkError = FollowDanglingLinks(resolved);
            if (linkError != 0) {
                return Failure(OutputFailure::kCannotCreate, linkError);
            }
            return CreateReplacement(resolved, nullptr, result);
        }
        case ENOTDIR:
            return Failure(OutputFailure::kNotAFolder, error, Split(path).folder);
        case EACCES:
            return Failure(OutputFailure::kFolderNotSearchable, error, Split(path).folder);
        default:
            return Failure(OutputFailure::kCannotCreate, error);
    }
}

OutputStatus WriteTarget(Target& target, const std::uint8_t* data, std::size_t size) {
    if (!target.ownsFd) {
        // What stdio holds for the same descriptor goes first.
        std::fflush(target.fd == STDOUT_FILENO ? stdout : stderr);
    }
    const int error = WriteAll(target.fd, data, size);
    return error == 0 ? OutputStatus{} : Failure(OutputFailure::kCannotWrite, error);
}

OutputStatus CommitTarget(Target* released) {
    const std::unique_ptr<Target, TargetCloser> target(released);
    if (target->inPlace) {
        if (target->ownsFd) {
            const int closed = close(target->fd);
            target->fd = -1;
            if (closed != 0 && errno != EINTR) {
                return Failure(OutputFailure::kCannotWrite, errno);
            }
        }
        return OutputStatus{};
    }
    if (target->anonymous) {
        // The file is named only for the moment until it takes the target's name.
        const std::string source = DescriptorPath(target->fd);
        for (int attempt = 0; target->temporaryName.empty(); ++attempt) {
            const std::string temporary = TemporaryNameFor(target->name);
            const DeferredCleanupSignals deferred;
            if (linkat(AT_FDCWD, source.c_str(), target->folder, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                target->temporaryName = temporary;
                RegisterForCleanup(*target);
            } else if (errno != EEXIST || attempt + 1 == kTemporaryNameTries) {
                return Failure(OutputFailure::kCannotReplace, errno);
            }
        }
    }
    // Some file systems report a failed write only at the close: the old
    // content must then stay.
    const int closed = close(target->fd);
    target->fd = -1;
    if (closed != 0 && errno != EINTR) {
        return Failure(OutputFailure::kCannotWrite, errno);
    }
    if (renameat(target->folder, target->temporaryName.c_str(), target->folder, target->name.c_str()) != 0) {
        return Failure(OutputFailure::kCannotReplace, errno);
    }
    target->temporaryName.clear();
    return OutputStatus{};
}

void AbandonTarget(Target* target) {
    if (target == nullptr) {
        return;
    }
    if (target->fd >= 0 && target->ownsFd) {
        close(target->fd);
    }
    RemoveTemporaryName(*target);
    if (target->folder >= 0) {
        close(target->folder);
    }
    delete target;
}

void AllowAnonymousTemporaryFiles(bool allowed) { anonymousAllowed.store(allowed); }

std::string SystemErrorText(int error) { return std::strerror(error); }

}  // namespace pcp::output_detail

namespace pcp {

void IgnoreFileSizeLimitSignal() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace pcp

#endif  // !_WIN32
