/*
 * Turns a UTF-8 name into a ByteSource over an open binary stream, or into a kCannotRead error.
 * The folder test comes after opening as well, since some systems let a folder be opened for
 * reading; that path closes the stream itself. `source` is assigned only on success, so a refusal
 * leaves it as it was.
 */
#include "codecs/input_file.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "codecs/decoder_messages.h"
#include "util/open_file.h"
#ifdef _WIN32
#include "util/windows_text.h"
#endif

namespace pcp::codecs {
namespace {

bool IsFolder(std::FILE* stream) {
#ifdef _WIN32
    struct _stat64 status {};
    return _fstat64(_fileno(stream), &status) == 0 && (status.st_mode & _S_IFDIR) != 0;
#else
    struct stat status {};
    return fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

pcp::Error CannotRead(const char* reason) {
    return pcp::Error(pcp::ErrorCode::kCannotRead, DecoderText<DecoderMessage::kCannotOpen>(reason));
}

}  // namespace

pcp::Error OpenInput(const std::string& name, std::unique_ptr<ByteSource>& source) {
    // Cleared so that a failed open that sets no errno is reported as ENOENT below, not as a
    // leftover from an earlier call.
    errno = 0;
    std::FILE* stream = pcp::OpenFile(name, "rb");
    if (stream == nullptr) {
#ifdef _WIN32
        // Windows refuses to open a folder as a file; say which it is.
        struct _stat64 status {};
        if (errno == EACCES && _wstat64(pcp::WideFromUtf8(name).c_str(), &status) == 0 &&
            (status.st_mode & _S_IFDIR) != 0) {
            return pcp::Error(pcp::ErrorCode::kCannotRead, DecoderText<DecoderMessage::kIsAFolder>());
        }
#endif
        return CannotRead(std::strerror(errno != 0 ? errno : ENOENT));
    }
    if (IsFolder(stream)) {
        std::fclose(stream);
        return pcp::Error(pcp::ErrorCode::kCannotRead, DecoderText<DecoderMessage::kIsAFolder>());
    }
    source = std::make_unique<ByteSource>(stream, true);
    return pcp::Error();
}

}  // namespace pcp::codecs
