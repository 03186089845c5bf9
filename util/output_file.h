#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <paircoded/paircoded.hpp>
#include <string>

namespace pcp {

// Why an output file was not written: ErrorCode::kCannotCreate for what is
// found before anything is written, kCannotWrite for a failure while
// writing or finishing, the detail (ErrorDetail::kOutput...) the step, the
// system's error number beside, and the message its clause ("it is a
// directory", "cannot write the file: No space left on device"). Every
// failure leaves the file that the name leads to exactly as it was, and
// leaves no temporary file behind. `folder` names the folder meant by the
// folder failures.
Error OutputError(ErrorDetail detail, int systemError = 0, const std::string& folder = std::string());

namespace output_detail {
class Target;
}  // namespace output_detail

// The one way this library creates a file. The system resolves the name,
// once, following links as it does for any program and with its
// protections; what it leads to decides how it is written:
// - a regular file, or no file yet: the bytes go to a new, exclusively
//   created temporary file in the same folder (anonymous where the system
//   allows it), which replaces the name only once everything is written.
//   Readers and racing writers see the old content or one whole new file,
//   never a mix; the last to finish wins. A replaced file keeps its
//   permission bits, access list and user attributes, and where allowed
//   its owner and group, all read from the very file replaced just before
//   the rename; a new one gets what any new file gets there. Other hard
//   links of a replaced file keep the old content.
// - a symbolic link: the file it leads to is replaced, or created when it
//   does not exist yet; the link stays.
// - a device, a pipe or a socket: written in place, never truncated.
// - the very file open as this process's standard output or standard error
//   (same device and inode, e.g. /dev/stdout redirected to a file): written
//   through that descriptor at its position, so what was written to it
//   before and after stays.
// A file the caller may not write is refused before anything is made.
// A failed write (disk full, a file size limit: SIGXFSZ never ends the
// process here), a destroyed or abandoned OutputFile, and SIGINT, SIGTERM
// or SIGHUP arriving before the last step leave the target as it was and
// no temporary file behind; such a signal arriving during the last step
// takes effect once the new file has the name.
//
// Names are UTF-8; on Windows they are opened by their UTF-16 form.
class OutputFile {
public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    [[nodiscard]] Error Open(const std::string& path);
    // Buffered; false once any write has failed (Commit then reports why).
    [[nodiscard]] bool Write(const void* data, std::size_t size);
    // Writes what is buffered and gives the file its name. The object is
    // closed afterwards, whatever the result.
    [[nodiscard]] Error Commit();
    // Drops everything written: the target stays as it was.
    void Abandon();

private:
    [[nodiscard]] bool Flush();

    std::unique_ptr<output_detail::Target> target;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t buffered = 0;
    Error writeFailure;
};

// Opens, writes all of `data` and commits in one call.
[[nodiscard]] Error WriteOutputFile(const std::string& path, const void* data, std::size_t size);

}  // namespace pcp
