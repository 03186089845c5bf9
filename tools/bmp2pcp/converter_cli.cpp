/*
 * Turns one BMP file into a pair-coded picture and each failure into one printed line and exit
 * status 1. RunConverter encodes the whole input in memory before it uses the output name, so an
 * input that cannot be converted leaves an existing output as it was. Library errors are reworded
 * here from their detail or code; the library's own message text is not printed.
 */
#include "bmp2pcp/converter_cli.h"

#include <cstdio>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "bmp2pcp/messages.h"

namespace bmp2pcp {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

int Fail(const std::string& message) {
    // The message goes in as an argument, not as the format, because file names in it may contain
    // percent signs.
    std::printf("%s\n", message.c_str());
    return kFailure;
}

// The converter's own words for why the input was not converted.
std::string InputMessage(const pcp::Error& error, const std::string& name) {
    // The values must follow the order of the placeholders in the message table. The compiler
    // checks only their number, so a swapped width and name would still build: kNoMemory takes the
    // size first, kTooLarge the name first.
    const std::string width = std::to_string(error.PictureWidth());
    const std::string height = std::to_string(error.PictureHeight());
    switch (error.Detail()) {
        case pcp::ErrorDetail::kBmpSignature:
            return Text<Message::kNotBmp>(name);
        case pcp::ErrorDetail::kBmpHeaderSize:
            return Text<Message::kNotVersion3>(name);
        case pcp::ErrorDetail::kBmpPlanes:
            return Text<Message::kPlanes>();
        case pcp::ErrorDetail::kBmpBitsPerPixel:
            return Text<Message::kNot24Bit>();
        case pcp::ErrorDetail::kBmpCompression:
            return Text<Message::kCompressed>();
        case pcp::ErrorDetail::kBmpHeight:
            return Text<Message::kInvalidHeight>(name);
        case pcp::ErrorDetail::kNoPixels:
            return Text<Message::kNoPixels>(name, width, height);
        case pcp::ErrorDetail::kPixelLimit:
            return Text<Message::kTooLarge>(name, width, height);
        case pcp::ErrorDetail::kPictureMemory:
            return Text<Message::kNoMemory>(width, height, name);
        default:
            break;
    }
    return error.Code() == pcp::ErrorCode::kCannotRead ? Text<Message::kCannotReadInput>(name)
                                                       : Text<Message::kFault>(name);
}

}  // namespace

int RunConverter(int argc, char** argv) {
    if (argc != 3) {
        // A program can be started with no arguments at all, so argv[0] is used only if it exists.
        return Fail(Text<Message::kSyntax>(argc > 0 && argv[0] != nullptr ? argv[0] : "bmp2pcp"));
    }
    const std::string inputName = argv[1];
    const std::string outputName = argv[2];

    std::vector<std::uint8_t> file;
    // An Error is true when something failed, so the branch is the failure path.
    if (const pcp::Error error = pcp::EncodeBmpFile(inputName, pcp::Palette::kReference, file)) {
        return Fail(InputMessage(error, inputName));
    }
    if (const pcp::Error error = pcp::WritePictureFile(outputName, file.data(), file.size())) {
        // Any code but kCannotWrite is reported as a failure to create the output.
        return Fail(error.Code() == pcp::ErrorCode::kCannotWrite ? Text<Message::kCannotWriteOutput>(outputName)
                                                                  : Text<Message::kCannotCreateOutput>(outputName));
    }
    return kSuccess;
}

}  // namespace bmp2pcp
