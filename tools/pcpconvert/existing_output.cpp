/*
 * Finds out what already stands under an output's name, so that the caller can decide whether it
 * may be replaced. ExamineOutput goes from cheap questions to costly ones: whether it exists, what
 * sort of file it is, and only then its content.
 */
#include "pcpconvert/existing_output.h"

#include <filesystem>
#include <paircoded/paircoded.hpp>
#include <system_error>
#include <vector>


namespace pcpconvert {
namespace {

std::filesystem::path PathOf(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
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
    // Asked before the kind is settled, so folders and devices carry an identity too.
    output.identified = IdentifyFile(name, output.identity);
    if (std::filesystem::is_directory(status)) {
        output.kind = ExistingOutput::Kind::kFolder;
        return output;
    }
    if (!std::filesystem::is_regular_file(status)) {
        output.kind = ExistingOutput::Kind::kNotAFile;
        return output;
    }
    std::vector<std::uint8_t> bytes;
    if (const pcp::Error error = pcp::ReadPictureBytes(name, bytes)) {
        output.kind = ExistingOutput::Kind::kUnreadable;
        output.reason = error.Message();
        return output;
    }
    if (bytes.empty()) {
        output.kind = ExistingOutput::Kind::kEmpty;
        return output;
    }
    pcp::RgbPicture picture;
    // The size is checked first, so a file too large is not decoded. Decode returns an error that
    // tests false on success, hence the negation.
    if (bytes.size() <= pcp::kMaxPictureFileSize && !pcp::Decode(bytes.data(), bytes.size(), picture)) {
        output.kind = ExistingOutput::Kind::kPairCoded;
        return output;
    }
    output.kind = ExistingOutput::Kind::kOther;
    output.format = pcp::PictureFormatOf(bytes.data(), bytes.size());
    return output;
}

}  // namespace pcpconvert
