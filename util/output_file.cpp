#include "util/output_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>

#include "util/output_target.h"

namespace pcp {
namespace {

// Large enough that a picture goes out in one write, small enough to cost
// nothing when it is never touched.
constexpr std::size_t kBufferSize = std::size_t{64} << 10;

std::string SystemText(int error) {
    return error != 0 ? ": " + output_detail::SystemErrorText(error) : std::string();
}

}  // namespace

namespace output_detail {

void TargetCloser::operator()(Target* target) const { AbandonTarget(target); }

std::string TemporaryNameFor(const std::string& targetName) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<std::uint64_t> sequence{0};
    // Drawn afresh each time: a generator's state would be shared by every
    // process forked from this one.
    std::random_device device;
    std::uint64_t bits = (static_cast<std::uint64_t>(device()) << 32 | device()) ^
                         (sequence.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^
                         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // A long target name is cut so that the temporary name stays well within
    // the system's limit for one name.
    std::string name(1, '.');
    name.append(targetName, 0, 64);
    name += '.';
    for (int i = 0; i < 12; ++i) {
        name += kLetters[bits % (sizeof kLetters - 1)];
        bits /= sizeof kLetters - 1;
    }
    return name + ".tmp";
}

}  // namespace output_detail

std::string DescribeOutputFailure(const OutputStatus& status) {
    const std::string folder = "the folder '" + status.folder + "'";
    switch (status.failure) {
        case OutputFailure::kNone:
            return "written";
        case OutputFailure::kEmptyName:
            return "the file name is empty";
        case OutputFailure::kIsDirectory:
            return "it is a directory";
        case OutputFailure::kNoFolder:
            return folder + " does not exist";
        case OutputFailure::kNotAFolder:
            return "'" + status.folder + "' is not a folder";
        case OutputFailure::kFolderNotSearchable:
            return folder + " cannot be searched" + SystemText(status.systemError);
        case OutputFailure::kFolderNotWritable:
            return "no new file can be made in " + folder + SystemText(status.systemError);
        case OutputFailure::kFileNotWritable:
            return "the file may not be written" + SystemText(status.systemError);
        case OutputFailure::kCannotCreate:
            return "cannot create the file" + SystemText(status.systemError);
        case OutputFailure::kCannotWrite:
            return "cannot write the file" + SystemText(status.systemError);
        case OutputFailure::kCannotReplace:
            return "cannot replace the file" + SystemText(status.systemError);
    }
    return "cannot write the file";
}

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() = default;

OutputStatus OutputFile::Open(const std::string& path) {
    Abandon();
    output_detail::Target* opened = nullptr;
    OutputStatus status = output_detail::OpenTarget(path, opened);
    target.reset(opened);
    return status;
}

bool OutputFile::Flush() {
    if (buffered == 0) {
        return true;
    }
    const OutputStatus status = output_detail::WriteTarget(*target, buffer.get(), buffered);
    buffered = 0;
    if (!status.Succeeded()) {
        writeFailure = status;
        return false;
    }
    return true;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (!target || !writeFailure.Succeeded()) {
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
            const OutputStatus status = output_detail::WriteTarget(*target, bytes, size);
            if (!status.Succeeded()) {
                writeFailure = status;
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

OutputStatus OutputFile::Commit() {
    if (!target) {
        OutputStatus status;
        status.failure = OutputFailure::kCannotWrite;
        return status;
    }
    if (!Flush() || !writeFailure.Succeeded()) {
        const OutputStatus failure = writeFailure;
        Abandon();
        return failure;
    }
    return output_detail::CommitTarget(target.release());
}

void OutputFile::Abandon() {
    target.reset();
    buffered = 0;
    writeFailure = OutputStatus{};
}

OutputStatus WriteOutputFile(const std::string& path, const void* data, std::size_t size) {
    OutputFile file;
    const OutputStatus opened = file.Open(path);
    if (!opened.Succeeded()) {
        return opened;
    }
    // Either the bytes are written or Commit reports why not.
    static_cast<void>(file.Write(data, size));
    return file.Commit();
}

}  // namespace pcp
