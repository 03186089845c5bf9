/*
 * Converts a BMP file to a picture file and reports a failure as one line on standard output with
 * exit status 1. The picture is encoded in memory before the output name is used, so a bad input
 * leaves an existing output untouched.
 */
#include "bmp2pcp/converter_cli.h"

#include <cstdio>
#include <vector>

#include <paircoded/paircoded.hpp>

#include "util/fault_report.h"

namespace bmp2pcp {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

int Fail(const std::string& message) {
    std::printf("%s\n", message.c_str());
    return kFailure;
}

}  // namespace

int RunConverter(int argc, char** argv) {
    if (argc != 3) {
        // The argument list can be empty or start with a null pointer, so the name has a fallback.
        std::printf("Syntax: %s infile.bmp outfile.pcx\n", argc > 0 && argv[0] != nullptr ? argv[0] : "bmp2pcp");
        return kFailure;
    }
    const std::string inputName = argv[1];
    const std::string outputName = argv[2];

    std::vector<std::uint8_t> file;
    if (const pcp::Error error = pcp::EncodeBmpFile(inputName, pcp::Palette::kReference, file)) {
        // The library words the input's faults as this program always has.
        return Fail(error.Code() == pcp::ErrorCode::kInternal
                        ? "Cannot convert input file '" + inputName + "': " + pcp::kReportThisFault
                        : error.Message());
    }
    if (const pcp::Error error = pcp::WritePictureFile(outputName, file.data(), file.size())) {
        // Every code other than kCannotWrite is reported as a creation failure, without the
        // library's cause.
        return Fail((error.Code() == pcp::ErrorCode::kCannotWrite ? "Error writing output file '"
                                                                   : "Error creating output file '") +
                    outputName + "'");
    }
    return kSuccess;
}

}  // namespace bmp2pcp
