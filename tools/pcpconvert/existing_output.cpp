/*
 * Classifies what already stands under an output's name, so that the caller can decide whether it
 * may be replaced. ExamineOutput goes from cheap to costly: the file's status first, then its
 * identity, and only for a regular file the content, which must decode as a pair-coded picture to
 * count as one.
 */
#include "pcpconvert/existing_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "codecs/input_format.h"
#include "paircoded/paircoded.hpp"
#include "util/open_file.h"

namespace pcpconvert {
namespace {

// Marks the name as UTF-8, whatever the system's own encoding is.
std::filesystem::path PathOf(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string DescribeContent(const std::vector<std::uint8_t>& bytes) {
    const pcp::codecs::InputFormat format = pcp::codecs::RecogniseFormat(
        bytes.data(), std::min(bytes.size(), pcp::codecs::kFormatSignatureSize));
    if (format == pcp::codecs::InputFormat::kUnknown) {
        return "not a pair-coded picture";
    }
    const std::string name = pcp::codecs::FormatName(format);
    // "an AVIF picture", "a PNG picture".
    const bool vowel = !name.empty() && std::string("AEIO").find(name.front()) != std::string::npos;
    return (vowel ? "an " : "a ") + name + " picture, not a pair-coded picture";
}

}  // namespace

ExistingOutput ExamineOutput(const std::string& name) {
    ExistingOutput output;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(PathOf(name), error);
    if (error || !std::filesystem::exists(status)) {
        // A name the system cannot look up is left to the writer, which
        // says why it cannot write there.
        return output;
    }
    // Taken before the kind is settled, so that folders and devices carry an identity too.
    output.identified = IdentifyFile(name, output.identity);
    if (std::filesystem::is_directory(status)) {
        output.kind = ExistingOutput::Kind::kFolder;
        return output;
    }
    // Nothing but a regular file is read: reading a pipe could block or use up its data.
    if (!std::filesystem::is_regular_file(status)) {
        output.kind = ExistingOutput::Kind::kNotAFile;
        return output;
    }
    std::vector<std::uint8_t> bytes;
    // Cleared so that an older error is not reported as the reason; a failure that sets none is
    // shown as EIO.
    errno = 0;
    // The extra byte tells a file that is too large from one of exactly the largest size.
    const pcp::FileReadStatus read = pcp::ReadFileBytes(name, pcp::kMaxPictureFileSize + 1, bytes);
    if (read != pcp::FileReadStatus::kRead) {
        output.kind = ExistingOutput::Kind::kUnreadable;
        output.description = std::strerror(errno != 0 ? errno : EIO);
        return output;
    }
    if (bytes.empty()) {
        output.kind = ExistingOutput::Kind::kEmpty;
        return output;
    }
    pcp::RgbPicture picture;
    // Decode returns an error object, so "not" means that it succeeded.
    if (bytes.size() <= pcp::kMaxPictureFileSize && !pcp::Decode(bytes.data(), bytes.size(), picture)) {
        output.kind = ExistingOutput::Kind::kPairCoded;
        return output;
    }
    output.kind = ExistingOutput::Kind::kOther;
    output.description = DescribeContent(bytes);
    return output;
}

}  // namespace pcpconvert
