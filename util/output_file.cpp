#include "util/output_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>

#include "util/output_messages.h"
#include "util/output_target.h"

namespace pcp {
namespace {

// Large enough that a picture goes out in one write, small enough to cost
// nothing when it is never touched.
constexpr std::size_t kBufferSize = std::size_t{64} << 10;

}  // namespace

namespace output_detail {

namespace {

// Fixed storage, because a signal handler may neither allocate nor lock. `folder` and `name` count
// only while `used` is true.
struct CleanupSlot {
    std::atomic<bool> used{false};
    int folder = -1;
    NativeChar name[kLongestCleanupName + 1];
};

CleanupSlot cleanupSlots[32];
// Keeps two registrations from claiming one slot. The handler must not take it: it may have
// interrupted the holder.
std::mutex cleanupMutex;

}  // namespace

void CleanupRegistration::Register(int folder, const std::basic_string<NativeChar>& name) {
    // An object remembers one slot, so an earlier one is given back first or it would stay taken.
    Unregister();
    if (name.size() > kLongestCleanupName) {
        return;
    }
    const std::lock_guard<std::mutex> lock(cleanupMutex);
    InstallCleanupHandler();
    for (int i = 0; i < static_cast<int>(std::size(cleanupSlots)); ++i) {
        CleanupSlot& candidate = cleanupSlots[i];
        if (!candidate.used.load(std::memory_order_relaxed)) {
            std::copy(name.c_str(), name.c_str() + name.size() + 1, candidate.name);
            candidate.folder = folder;
            // The handler reads the slot only once it is marked used.
            candidate.used.store(true, std::memory_order_release);
            // With all slots taken the loop ends and `slot` stays -1, which makes Unregister do
            // nothing.
            slot = i;
            return;
        }
    }
}

// Clears the mark only; renaming or deleting the file is left to the owner. A second call has no
// effect, so the destructor may follow an explicit one.
void CleanupRegistration::Unregister() {
    if (slot >= 0) {
        cleanupSlots[slot].used.store(false, std::memory_order_release);
        slot = -1;
    }
}

void RemoveRegisteredNames() {
    for (const CleanupSlot& registered : cleanupSlots) {
        // Pairs with the release store in Register: a slot seen as used has its folder and name
        // complete.
        if (registered.used.load(std::memory_order_acquire)) {
            RemoveName(registered.folder, registered.name);
        }
    }
}

std::string TemporaryNameFor(const std::string& targetName) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<std::uint64_t> sequence{0};
    // Drawn afresh each time: a generator's state would be shared by every
    // process forked from this one.
    std::random_device device;
    // Two draws fill 64 bits; the counter and clock are mixed in so that names do not rest on the
    // device alone. A clash remains possible, so the file must be created exclusively.
    std::uint64_t bits = (static_cast<std::uint64_t>(device()) << 32 | device()) ^
                         (sequence.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^
                         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // A long target name is cut so that the temporary name stays well within
    // the system's limit for one name.
    std::string name(1, '.');
    name.append(targetName, 0, 64);
    name += '.';
    for (int i = 0; i < 12; ++i) {
        // The array's size includes the closing zero, hence the minus one: 62 letters. Bits of 64
        // give 'c' (remainder 2), then 'b' from the quotient 1.
        name += kLetters[bits % (sizeof kLetters - 1)];
        bits /= sizeof kLetters - 1;
    }
    return name + ".tmp";
}

}  // namespace output_detail

Error OutputError(ErrorDetail detail, int systemError, const std::string& folderName) {
    std::string_view text = TemplateText(kOutputFileMessages, detail);
    if (detail == ErrorDetail::kOutputEmptyName) {
        text = TemplateText(kOutputNameMessages, detail);
    } else if (text.empty()) {
        detail = ErrorDetail::kOutputNotCreated;
        text = TemplateText(kOutputFileMessages, detail);
    }
    constexpr std::string_view kSystemReason = ": {system-reason}";
    const std::string system = systemError != 0 ? output_detail::SystemErrorText(systemError) : std::string();
    if (systemError == 0 && text.size() > kSystemReason.size() &&
        text.substr(text.size() - kSystemReason.size()) == kSystemReason) {
        text.remove_suffix(kSystemReason.size());
    }
    // Only the messages that meet a failure while the file is written, or
    // finished, are write errors; the others stop before anything is made.
    const bool whileWriting = detail == ErrorDetail::kOutputWriteFailed || detail == ErrorDetail::kOutputNotReplaced ||
                              detail == ErrorDetail::kOutputAttributesNotKept ||
                              detail == ErrorDetail::kOutputNameKeptChanging;
    const std::string clause = FillNamedTemplate(text, {{"folder", folderName}, {"system-reason", system}});
    return Error(whileWriting ? ErrorCode::kCannotWrite : ErrorCode::kCannotCreate, clause)
        .WithDetail(detail)
        .WithSystemError(systemError);
}

OutputFile::OutputFile() = default;

// Defined here, where Target is a complete type, which unique_ptr needs to delete it; the public
// header only declares it.
OutputFile::~OutputFile() = default;

Error OutputFile::Open(const std::string& path) {
    Abandon();
    return output_detail::OpenTarget(path, target);
}

bool OutputFile::Flush() {
    if (buffered == 0) {
        return true;
    }
    Error status = target->Write(buffer.get(), buffered);
    buffered = 0;
    if (status) {
        writeFailure = std::move(status);
        return false;
    }
    return true;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (!target || writeFailure) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (buffered + size > kBufferSize) {
        if (!Flush()) {
            return false;
        }
        // Large blocks go out as they are rather than through the buffer.
        if (size >= kBufferSize) {
            Error status = target->Write(bytes, size);
            if (status) {
                writeFailure = std::move(status);
                return false;
            }
            return true;
        }
    }
    if (!buffer) {
        buffer = std::make_unique<std::uint8_t[]>(kBufferSize);
    }
    std::memcpy(buffer.get() + buffered, bytes, size);
    buffered += size;
    return true;
}

Error OutputFile::Commit() {
    if (!target) {
        return OutputError(ErrorDetail::kOutputWriteFailed);
    }
    if (!Flush() || writeFailure) {
        const Error failure = writeFailure;
        Abandon();
        return failure;
    }
    Error status = target->Commit();
    target.reset();
    return status;
}

void OutputFile::Abandon() {
    target.reset();
    buffered = 0;
    writeFailure = Error();
}

Error WriteOutputFile(const std::string& path, const void* data, std::size_t size) {
    OutputFile file;
    if (Error opened = file.Open(path)) {
        return opened;
    }
    // Either the bytes are written or Commit reports why not.
    static_cast<void>(file.Write(data, size));
    return file.Commit();
}

}  // namespace pcp
