#pragma once

#include <string>

#include "util/message_template.h"

namespace pcp {

// What encoding a picture can meet beyond its decoder's messages
// (codecs/decoder_messages.h) and a caller's mistakes in the arguments,
// which stay with their checks. {n} is a number.
enum class EncodingMessage {
    kEmptyFile,
    kNotAPictureFormat,
    kNoMemoryToConvert,
    kNoMemoryToEncode,
    kTooWideForBest,
    kNotPairCoded,
    kSecondPicture,
    kNoPicture,
};

inline constexpr MessageTemplate<EncodingMessage> kEncodingMessages[] = {
    {EncodingMessage::kEmptyFile, "the file is empty"},
    {EncodingMessage::kNotAPictureFormat,
     "not a picture of a format read here (PNG, JPEG, WebP, GIF, BMP, TIFF, HEIC, AVIF)"},
    {EncodingMessage::kNoMemoryToConvert, "not enough memory to convert the picture"},
    {EncodingMessage::kNoMemoryToEncode, "not enough memory to encode the picture"},
    {EncodingMessage::kTooWideForBest, "pictures wider than {n} pixels are beyond the best palette method"},
    // Faults of the library itself.
    {EncodingMessage::kNotPairCoded,
     "the picture could not be pair-coded; please report this fault on the issue tracker of the repository the "
     "program was built from, with the command, this message and, if it may be shared, the input"},
    {EncodingMessage::kSecondPicture,
     "the decoder gave a second picture; please report this fault on the issue tracker of the repository the "
     "program was built from, with the command, this message and, if it may be shared, the input"},
    {EncodingMessage::kNoPicture,
     "the decoder gave no picture; please report this fault on the issue tracker of the repository the program "
     "was built from, with the command, this message and, if it may be shared, the input"},
};

template <EncodingMessage kId, typename... Values>
std::string EncodingText(const Values&... values) {
    return FillMessage<kEncodingMessages, kId>(values...);
}

// What reading a file by its name can meet: {system-reason} is the
// system's words for its error.
enum class FileReadingMessage {
    kCannotOpen,
    kCannotRead,
};

inline constexpr MessageTemplate<FileReadingMessage> kFileReadingMessages[] = {
    {FileReadingMessage::kCannotOpen, "cannot open the file: {system-reason}"},
    {FileReadingMessage::kCannotRead, "cannot read the file: {system-reason}"},
};

template <FileReadingMessage kId, typename... Values>
std::string FileReadingText(const Values&... values) {
    return FillMessage<kFileReadingMessages, kId>(values...);
}

}  // namespace pcp
