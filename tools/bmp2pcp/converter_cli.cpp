#include "bmp2pcp/converter_cli.h"

#include <cinttypes>
#include <cstdio>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

namespace bmp2pcp {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

int Fail(const std::string& message) {
    std::printf("%s\n", message.c_str());
    return kFailure;
}

// The converter's own words for why the input was not converted.
std::string InputMessage(const pcp::Error& error, const std::string& name) {
    const std::string input = "Input file '" + name + "'";
    const std::string size = std::to_string(error.PictureWidth()) + " x " + std::to_string(error.PictureHeight());
    switch (error.Detail()) {
        case pcp::ErrorDetail::kBmpSignature:
            return input + " is not a .BMP file";
        case pcp::ErrorDetail::kBmpHeaderSize:
            return input + "\tis not a version 3 BMP";
        case pcp::ErrorDetail::kBmpPlanes:
            return "Cannot handle .BMP files with more than 1 plane";
        case pcp::ErrorDetail::kBmpBitsPerPixel:
            return "Cannot handle .BMP files that are not 24bit RGB";
        case pcp::ErrorDetail::kBmpCompression:
            return "Cannot read compressed .BMP files";
        case pcp::ErrorDetail::kBmpHeight:
            return input + " has an invalid height of -2147483648 rows";
        case pcp::ErrorDetail::kNoPixels:
            return input + " has no pixels (width " + std::to_string(error.PictureWidth()) + ", height " +
                   std::to_string(error.PictureHeight()) + ")";
        case pcp::ErrorDetail::kPixelLimit:
            return input + " is too large (" + size + " pixels; at most " + std::to_string(pcp::kDefaultMaxPixels) +
                   " pixels are supported)";
        case pcp::ErrorDetail::kPictureMemory:
            return "Not enough memory for the " + size + " pixels of input file '" + name + "'";
        default:
            break;
    }
    switch (error.Code()) {
        case pcp::ErrorCode::kCannotRead:
            return "Error reading input file '" + name + "'";
        case pcp::ErrorCode::kInternal:
            return "Cannot convert input file '" + name + "': " + pcp::kReportThisFault;
        default:
            return "Cannot convert input file '" + name + "': " + error.Message();
    }
}

}  // namespace

int RunConverter(int argc, char** argv) {
    if (argc != 3) {
        std::printf("Syntax: %s infile.bmp outfile.pcx\n", argc > 0 && argv[0] != nullptr ? argv[0] : "bmp2pcp");
        return kFailure;
    }
    const std::string inputName = argv[1];
    const std::string outputName = argv[2];

    std::vector<std::uint8_t> file;
    if (const pcp::Error error = pcp::EncodeBmpFile(inputName, pcp::Palette::kReference, file)) {
        return Fail(InputMessage(error, inputName));
    }
    if (const pcp::Error error = pcp::WritePictureFile(outputName, file.data(), file.size())) {
        return Fail((error.Code() == pcp::ErrorCode::kCannotWrite ? "Error writing output file '"
                                                                   : "Error creating output file '") +
                    outputName + "'");
    }
    return kSuccess;
}

}  // namespace bmp2pcp
