#ifndef _WIN32

// Every name is resolved by the kernel, with its protections (a link in a
// sticky folder is followed only where the kernel allows it), and once:
// from then on the folder is a descriptor and the file a name within it.
// What a replacement copies comes from the very file that it replaces, read
// just before the rename and checked to be still there.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "util/output_target.h"

namespace pcp::output_detail {
namespace {

// Bounds the starting over when another program keeps changing the name.
constexpr int kAttempts = 100;

std::atomic<bool> anonymousAllowed{true};
std::atomic<StepObserver> stepObserver{nullptr};

void Observe(const char* step, int folder, const std::string& temporary) {
    if (const StepObserver observer = stepObserver.load()) {
        observer(step, folder, temporary);
    }
}

Error Failure(ErrorDetail failure, int error, const std::string& folder = std::string()) {
    return OutputError(failure, error, folder);
}

bool PermissionError(int error) { return error == EACCES || error == EPERM || error == EROFS; }
bool OutOfSpace(int error) { return error == ENOSPC || error == EDQUOT; }

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    int get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }

private:
    int fd;
};

// The kernel's name for an open file: it reaches the very file, without
// search or read permission and whatever became of its names.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// ---- Signals ---------------------------------------------------------------

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Holds the cleanup signals back, so that one arriving meanwhile finds a
// temporary name either not yet made or already registered, and lands
// before the final rename or after it, never between its halves.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : kCleanupSignals) {
            sigaddset(&set, signal);
        }
        pthread_sigmask(SIG_BLOCK, &set, &previous);
    }
    ~CleanupSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
    sigset_t previous;
};

void RemoveNamesAndResignal(int signal) {
    RemoveRegisteredNames();
    struct sigaction original {};
    original.sa_handler = SIG_DFL;
    sigemptyset(&original.sa_mask);
    sigaction(signal, &original, nullptr);
    raise(signal);  // delivered with the default action once this handler returns
}

// A failed write past the file size limit raises SIGXFSZ, which ends the
// process by default. Held back during the write, it leaves only the
// write's EFBIG, and is then discarded.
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

// ---- What a replacement keeps ----------------------------------------------

// Access lists live in system.*, users' own attributes in user.*; labels of
// security modules and trusted.* are the system's, given as to any new file.
bool Carried(std::string_view attribute) {
    return attribute.rfind("user.", 0) == 0 || attribute.rfind("system.", 0) == 0;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The attributes that a replacement carries over, read through the kernel's
// name of the descriptor, which also serves one that only locates its file.
// Linux holds no list of names and no value above 64 KiB.
int ReadAttributes(int fd, Attributes& attributes) {
    constexpr std::size_t kLargest = 65536;
    const std::string path = DescriptorPath(fd);
    const std::unique_ptr<char[]> list(new char[kLargest]);
    const ssize_t length = listxattr(path.c_str(), list.get(), kLargest);
    if (length < 0) {
        return errno == ENOTSUP ? 0 : errno;  // a file system without attributes
    }
    for (const char* name = list.get(); name < list.get() + length; name += std::strlen(name) + 1) {
        std::string value(kLargest, '\0');
        const ssize_t size = Carried(name) ? getxattr(path.c_str(), name, value.data(), value.size()) : -1;
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            attributes.emplace_back(name, std::move(value));
        } else if (Carried(name) && errno != ENODATA) {
            return errno;
        }
    }
    return 0;
}

struct Metadata {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    Attributes attributes;
};

int ReadMetadata(int fd, Metadata& metadata) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return errno;
    }
    metadata = Metadata{status.st_uid, status.st_gid, static_cast<mode_t>(status.st_mode & 0777), {}};
    return ReadAttributes(fd, metadata.attributes);
}

// Makes the new file's owner, group, mode, access list and attributes those
// of `wanted`. Only the administrator may give a file away, and only to a
// group of the caller's: otherwise the file stays the caller's, as any new
// file would. An access list or attribute that cannot be carried over is a
// failure, so that the new file is never more open than the old.
int ApplyMetadata(int fd, const Metadata& wanted) {
    Metadata now;
    if (const int error = ReadMetadata(fd, now)) {
        return error;
    }
    if ((now.owner != wanted.owner || now.group != wanted.group) && fchown(fd, wanted.owner, wanted.group) != 0) {
        // Only the administrator may give any owner; others may still give a
        // group of their own, and failing that the file is theirs, as a new
        // one would be.
        [[maybe_unused]] const int groupOnly = fchown(fd, static_cast<uid_t>(-1), wanted.group);
    }
    for (const auto& present : now.attributes) {
        const std::string& name = present.first;
        const bool kept = std::any_of(wanted.attributes.begin(), wanted.attributes.end(),
                                      [&](const auto& attribute) { return attribute.first == name; });
        if (!kept && fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) {
            return errno;
        }
    }
    for (const auto& [name, value] : wanted.attributes) {
        if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) {
            return errno;
        }
    }
    return fchmod(fd, wanted.mode) == 0 ? 0 : errno;
}

// ---- Targets -------------------------------------------------------------

// A device, a pipe, or the file that is already standard output or error:
// written where it stands.
class InPlaceTarget final : public Target {
public:
    InPlaceTarget(int fd, bool owned) : fd(fd), owned(owned) {}
    ~InPlaceTarget() override {
        if (owned) {
            close(fd);
        }
    }

    Error Write(const std::uint8_t* data, std::size_t size) override {
        if (!owned) {
            // What stdio holds for the same descriptor goes first.
            std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
        }
        const int error = WriteAll(fd, data, size);
        return error == 0 ? Error() : Failure(ErrorDetail::kOutputWriteFailed, error);
    }

    Error Commit() override {
        if (!owned) {
            return Error();
        }
        owned = false;
        return close(fd) == 0 || errno == EINTR ? Error() : Failure(ErrorDetail::kOutputWriteFailed, errno);
    }

private:
    int fd;
    bool owned;
};

// A name within a folder, the folder held open.
struct Place {
    Descriptor folder;
    std::string folderName;  // as the user or the kernel gave it, for messages
    std::string name;
};

// A new file made beside the name, which takes the name once complete.
class ReplacementTarget final : public Target {
public:
    // `replaced` locates the file found at the name, if any.
    ReplacementTarget(Place place, Descriptor replaced) : place(std::move(place)), replaced(std::move(replaced)) {}

    ~ReplacementTarget() override {
        if (!temporaryName.empty()) {
            unlinkat(place.folder.get(), temporaryName.c_str(), 0);
        }
    }

    Error Create();

    Error Write(const std::uint8_t* data, std::size_t size) override {
        const int error = WriteAll(file.get(), data, size);
        return error == 0 ? Error() : Failure(ErrorDetail::kOutputWriteFailed, error);
    }

    Error Commit() override;

private:
    int Folder() const { return place.folder.get(); }
    Error CreationFailure(int error) const;
    // Gives the anonymous file a temporary name of its own.
    int NameTemporary();

    Place place;
    Descriptor replaced;
    Descriptor file;
    Metadata created;           // what the new file had when made: a new file's due, or private
    std::string temporaryName;  // set while the new file has a name of its own
    CleanupRegistration cleanup;
};

Error ReplacementTarget::CreationFailure(int error) const {
    if (OutOfSpace(error)) {
        return Failure(ErrorDetail::kOutputWriteFailed, error);
    }
    return PermissionError(error) ? Failure(ErrorDetail::kOutputFolderNotWritable, error, place.folderName)
                                  : Failure(ErrorDetail::kOutputNotCreated, error);
}

Error ReplacementTarget::Create() {
    // An anonymous file can be reached by no other program until it is
    // named, and is lost with the process whatever ends it.
    if (anonymousAllowed.load()) {
        file = Descriptor(openat(Folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (!file && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return CreationFailure(errno);
        }
    }
    for (int attempt = 0; !file && attempt < kAttempts; ++attempt) {
        const std::string temporary = TemporaryNameFor(place.name);
        const CleanupSignalsHeld held;
        // Exclusive and never through a link: a name planted in the folder is
        // never written. A named replacement stays private until complete.
        file = Descriptor(openat(Folder(), temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                                 replaced ? 0600 : 0666));
        if (file) {
            temporaryName = temporary;
            cleanup.Register(Folder(), temporaryName);
            Observe("named", Folder(), temporaryName);
        } else if (errno != EEXIST) {
            return CreationFailure(errno);
        }
    }
    if (!file) {
        return Failure(ErrorDetail::kOutputNotCreated, EEXIST);
    }
    const int error = ReadMetadata(file.get(), created);
    return error == 0 ? Error() : Failure(ErrorDetail::kOutputNotCreated, error);
}

int ReplacementTarget::NameTemporary() {
    const std::string source = DescriptorPath(file.get());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string temporary = TemporaryNameFor(place.name);
        if (linkat(AT_FDCWD, source.c_str(), Folder(), temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporaryName = temporary;
            cleanup.Register(Folder(), temporaryName);
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

Error ReplacementTarget::Commit() {
    // Some file systems report a failed write only when a descriptor of the
    // file is closed; the old content must then stay.
    const int copy = dup(file.get());
    if (copy >= 0 && close(copy) != 0 && errno != EINTR) {
        return Failure(ErrorDetail::kOutputWriteFailed, errno);
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        struct stat current {};
        const bool present = fstatat(Folder(), place.name.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0;
        if (!present && errno != ENOENT) {
            return Failure(ErrorDetail::kOutputNotReplaced, errno);
        }
        // A link, a device or the like put at the name meanwhile is replaced as
        // it stands, with nothing to carry over.
        Metadata wanted = created;
        if (present && S_ISREG(current.st_mode)) {
            const Descriptor existing(openat(Folder(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat opened {};
            if (!existing || fstat(existing.get(), &opened) != 0 || !SameFile(opened, current)) {
                continue;
            }
            if (faccessat(existing.get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0) {
                return Failure(ErrorDetail::kOutputFileNotWritable, errno);
            }
            if (const int error = ReadMetadata(existing.get(), wanted)) {
                return Failure(ErrorDetail::kOutputAttributesNotKept, error);
            }
        } else if (replaced) {
            // The file found at first was removed meanwhile: its successor
            // gets what it had.
            if (const int error = ReadMetadata(replaced.get(), wanted)) {
                return Failure(ErrorDetail::kOutputAttributesNotKept, error);
            }
        }
        if (const int error = ApplyMetadata(file.get(), wanted)) {
            return Failure(ErrorDetail::kOutputAttributesNotKept, error);
        }

        const CleanupSignalsHeld held;
        int error = 0;
        if (!present && temporaryName.empty()) {
            // A new name: the anonymous file is linked to it straight away,
            // and only if the name is still free.
            if (linkat(AT_FDCWD, DescriptorPath(file.get()).c_str(), Folder(), place.name.c_str(),
                       AT_SYMLINK_FOLLOW) == 0) {
                return Error();
            }
            error = errno;
        } else if (!present) {
            if (renameat2(Folder(), temporaryName.c_str(), Folder(), place.name.c_str(), RENAME_NOREPLACE) == 0 ||
                (errno == EINVAL &&
                 renameat(Folder(), temporaryName.c_str(), Folder(), place.name.c_str()) == 0)) {
                temporaryName.clear();
                cleanup.Unregister();
                return Error();
            }
            error = errno;
        } else if ((error = temporaryName.empty() ? NameTemporary() : 0) == 0) {
            // Just before the rename, the name must still be what the new
            // file took its owner, mode and attributes from.
            Observe("renaming", Folder(), temporaryName);
            struct stat now {};
            if (fstatat(Folder(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, current)) {
                continue;
            }
            if (renameat(Folder(), temporaryName.c_str(), Folder(), place.name.c_str()) == 0) {
                temporaryName.clear();
                cleanup.Unregister();
                return Error();
            }
            error = errno;
        }
        if (error != EEXIST) {
            return Failure(OutOfSpace(error) ? ErrorDetail::kOutputWriteFailed : ErrorDetail::kOutputNotReplaced, error);
        }
    }
    return Failure(ErrorDetail::kOutputNameKeptChanging, 0);
}

// ---- Resolving the name ----------------------------------------------------

struct FolderAndName {
    std::string folder;
    std::string name;
};

// A name ending in a slash means the folder itself.
FolderAndName Split(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    std::string name = path.substr(slash + 1);
    return {slash == 0 ? "/" : path.substr(0, slash), name.empty() ? "." : name};
}

Error FolderFailure(int error, const std::string& folder) {
    switch (error) {
        case ENOENT:
            return Failure(ErrorDetail::kOutputNoFolder, error, folder);
        case ENOTDIR:
            return Failure(ErrorDetail::kOutputNotAFolder, error, folder);
        case EACCES:
            return Failure(ErrorDetail::kOutputFolderNotSearchable, error, folder);
        default:
            return Failure(ErrorDetail::kOutputNotCreated, error);
    }
}

// Where the file open as `file` has its name. When the user's own name was
// no link, that is the user's folder and name, however long the path;
// otherwise the kernel's name of the file, which holds no links. Either is
// checked to hold that very file. ESTALE when it moved meanwhile.
int Locate(int file, const struct stat& status, Place& user, Place& found) {
    struct stat entry {};
    if (fstatat(user.folder.get(), user.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(entry, status)) {
        found = std::move(user);
        return 0;
    }
    std::string path(4096, '\0');
    const ssize_t length = readlink(DescriptorPath(file).c_str(), path.data(), path.size());
    if (length < 0 || static_cast<std::size_t>(length) == path.size()) {
        return length < 0 ? errno : ENAMETOOLONG;
    }
    path.resize(static_cast<std::size_t>(length));
    if (path.front() != '/') {
        return ESTALE;  // outside this process's root
    }
    const FolderAndName where = Split(path);
    found.folder = Descriptor(open(where.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    found.folderName = where.folder;
    found.name = where.name;
    if (!found.folder || fstatat(found.folder.get(), found.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(entry, status)) {
        return ESTALE;
    }
    return 0;
}

Error Replace(Place place, Descriptor replaced, std::unique_ptr<Target>& result) {
    auto target = std::make_unique<ReplacementTarget>(std::move(place), std::move(replaced));
    const Error created = target->Create();
    if (!created) {
        result = std::move(target);
    }
    return created;
}

// Standard output or standard error, when they are this very file.
int StandardDescriptorFor(const struct stat& file) {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open {};
        if (fstat(fd, &open) == 0 && SameFile(open, file)) {
            return fd;
        }
    }
    return -1;
}

// What the name leads to exists: `file` locates it.
Error OpenExisting(Descriptor file, Place& user, std::unique_ptr<Target>& result, bool& again) {
    struct stat status {};
    if (fstat(file.get(), &status) != 0) {
        return Failure(ErrorDetail::kOutputNotCreated, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return Failure(ErrorDetail::kOutputIsFolder, EISDIR);
    }
    const int standard = StandardDescriptorFor(status);
    if (standard >= 0) {
        result = std::make_unique<InPlaceTarget>(standard, false);
        return Error();
    }
    if (!S_ISREG(status.st_mode)) {
        // A device or a pipe, opened through the descriptor: replacing its
        // name would swap the node for a file.
        const int fd = open(DescriptorPath(file.get()).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            return Failure(PermissionError(error) ? ErrorDetail::kOutputFileNotWritable : ErrorDetail::kOutputNotCreated,
                           error);
        }
        result = std::make_unique<InPlaceTarget>(fd, true);
        return Error();
    }
    if (faccessat(file.get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0) {
        return Failure(ErrorDetail::kOutputFileNotWritable, errno);
    }
    Place place;
    const int error = Locate(file.get(), status, user, place);
    again = error == ESTALE;
    if (error != 0) {
        return Failure(ErrorDetail::kOutputNotCreated, error);
    }
    return Replace(std::move(place), std::move(file), result);
}

// Nothing is at the name, or a link to nothing.
Error OpenNew(Place& user, std::unique_ptr<Target>& result, bool& again) {
    struct stat entry {};
    if (fstatat(user.folder.get(), user.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return Replace(std::move(user), Descriptor(), result);
        }
        return FolderFailure(errno, user.folderName);
    }
    again = true;
    if (!S_ISLNK(entry.st_mode)) {
        return Error();  // made meanwhile
    }
    // The link is followed as the kernel follows it for any program that
    // creates a file through it, protections included. The empty file made
    // there shows where the new one goes, and is removed again at once:
    // the whole file takes its place.
    const CleanupSignalsHeld held;
    timespec before {};
    clock_gettime(CLOCK_REALTIME_COARSE, &before);
    const Descriptor made(openat(user.folder.get(), user.name.c_str(),
                                 O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!made) {
        again = false;
        return Failure(OutOfSpace(errno) ? ErrorDetail::kOutputWriteFailed : ErrorDetail::kOutputNotCreated, errno);
    }
    // The link may have come to lead to a file that exists, which must not
    // be removed: only an empty file of the caller's born since `before`
    // was surely made here. Any other is replaced like any file a link
    // leads to, once found again; so is one where the system keeps no
    // birth time, which then shows empty until the new file takes its place.
    struct statx born {};
    struct stat status {};
    Place place;
    if (statx(made.get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &born) != 0 ||
        (born.stx_mask & STATX_BTIME) == 0 || born.stx_btime.tv_sec < before.tv_sec ||
        (born.stx_btime.tv_sec == before.tv_sec && born.stx_btime.tv_nsec < before.tv_nsec) ||
        !S_ISREG(born.stx_mode) || born.stx_size != 0 || born.stx_nlink != 1 || born.stx_uid != geteuid() ||
        fstat(made.get(), &status) != 0 || Locate(made.get(), status, user, place) != 0) {
        return Error();
    }
    unlinkat(place.folder.get(), place.name.c_str(), 0);
    again = false;
    return Replace(std::move(place), Descriptor(), result);
}

}  // namespace

Error OpenTarget(const std::string& path, std::unique_ptr<Target>& result) {
    result.reset();
    if (path.empty()) {
        return Failure(ErrorDetail::kOutputEmptyName, 0);
    }
    const FolderAndName where = Split(path);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Place user{Descriptor(open(where.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), where.folder,
                   where.name};
        if (!user.folder) {
            return FolderFailure(errno, where.folder);
        }
        // The kernel follows links here, as for any program.
        Descriptor file(openat(user.folder.get(), user.name.c_str(), O_PATH | O_CLOEXEC));
        bool again = false;
        Error status;
        if (file) {
            status = OpenExisting(std::move(file), user, result, again);
        } else if (errno == ENOENT) {
            status = OpenNew(user, result, again);
        } else {
            const int error = errno;
            struct stat entry {};
            if (fstatat(user.folder.get(), user.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
                return FolderFailure(errno, where.folder);
            }
            // A link that the kernel would not follow, or one that leads
            // through a folder that cannot be searched.
            return Failure(ErrorDetail::kOutputNotCreated, error);
        }
        if (!again) {
            return status;
        }
    }
    return Failure(ErrorDetail::kOutputNameKeptChanging, 0);
}

void AllowAnonymousTemporaryFiles(bool allowed) { anonymousAllowed.store(allowed); }

void ObserveStepsForTesting(StepObserver observer) { stepObserver.store(observer); }

std::string SystemErrorText(int error) { return std::strerror(error); }

void RemoveName(int folder, const char* name) { unlinkat(folder, name, 0); }

// Only a signal that would end the process anyway gets the handler: one that
// the program catches or ignores stays the program's business. Looked at
// each time, as the program may have changed its mind.
void InstallCleanupHandler() {
    for (const int signal : kCleanupSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
            current.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = RemoveNamesAndResignal;
        sigemptyset(&action.sa_mask);
        for (const int other : kCleanupSignals) {
            sigaddset(&action.sa_mask, other);
        }
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace pcp::output_detail

namespace pcp {


}  // namespace pcp

#endif  // !_WIN32
