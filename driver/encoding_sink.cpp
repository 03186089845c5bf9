#include "driver/encoding_sink.h"

#include <string>

#include "driver/encoding_messages.h"

namespace pcp {

Error EncodingSink::Begin(std::uint32_t width, std::uint32_t height) {
    if (encoding) {
        return Error(ErrorCode::kInternal, EncodingText<EncodingMessage::kSecondPicture>());
    }
    encoding.emplace(width, height, options);
    // A fault of the size or the options stops the decoder before any row.
    return encoding->AddRows(nullptr, 0, 0);
}

Error EncodingSink::Finish(std::vector<std::uint8_t>& file) {
    if (!encoding) {
        return Error(ErrorCode::kInternal, EncodingText<EncodingMessage::kNoPicture>());
    }
    return encoding->Finish(file);
}

}  // namespace pcp
