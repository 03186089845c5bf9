#include "codecs/input_format.h"

#include <cstring>

namespace pcp::codecs {
namespace {

bool StartsWith(const std::uint8_t* head, std::size_t size, std::size_t at, const char* text, std::size_t length) {
    return size >= at + length && std::memcmp(head + at, text, length) == 0;
}

}  // namespace

InputFormat RecogniseFormat(const std::uint8_t* head, std::size_t size) {
    if (StartsWith(head, size, 0, "\x89PNG\r\n\x1A\n", 8)) {
        return InputFormat::kPng;
    }
    if (StartsWith(head, size, 0, "\xFF\xD8\xFF", 3)) {
        return InputFormat::kJpeg;
    }
    if (StartsWith(head, size, 0, "RIFF", 4) && StartsWith(head, size, 8, "WEBP", 4)) {
        return InputFormat::kWebp;
    }
    if (StartsWith(head, size, 0, "GIF87a", 6) || StartsWith(head, size, 0, "GIF89a", 6)) {
        return InputFormat::kGif;
    }
    if (StartsWith(head, size, 0, "BM", 2)) {
        return InputFormat::kBmp;
    }
    return InputFormat::kUnknown;
}

const char* FormatName(InputFormat format) {
    switch (format) {
        case InputFormat::kPng:
            return "PNG";
        case InputFormat::kJpeg:
            return "JPEG";
        case InputFormat::kWebp:
            return "WebP";
        case InputFormat::kGif:
            return "GIF";
        case InputFormat::kBmp:
            return "BMP";
        case InputFormat::kUnknown:
            break;
    }
    return "unknown";
}

}  // namespace pcp::codecs
