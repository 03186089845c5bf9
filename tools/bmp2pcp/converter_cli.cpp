#include "bmp2pcp/converter_cli.h"

#include <cstdio>
#include <memory>

#include "driver/bmp_reader.h"
#include "driver/conversion_sequence.h"
#include "paircode/picture_format.h"
#include "util/output_file.h"

namespace bmp2pcp {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

void PrintRefusal(const pcp::BmpReadResult& result, const char* name) {
    switch (result.refusal) {
        case pcp::BmpRefusal::kNone:
            break;
        case pcp::BmpRefusal::kNotBmp:
            std::printf("Input file '%s' is not a .BMP file\n", name);
            break;
        case pcp::BmpRefusal::kNotVersion3:
            std::printf("Input file '%s'\tis not a version 3 BMP\n", name);
            break;
        case pcp::BmpRefusal::kNotOnePlane:
            std::printf("Cannot handle .BMP files with more than 1 plane\n");
            break;
        case pcp::BmpRefusal::kNot24Bit:
            std::printf("Cannot handle .BMP files that are not 24bit RGB\n");
            break;
        case pcp::BmpRefusal::kCompressed:
            std::printf("Cannot read compressed .BMP files\n");
            break;
        case pcp::BmpRefusal::kNoPixels:
            std::printf("Input file '%s' has no pixels (width %u, height %u)\n", name, result.width, result.height);
            break;
        case pcp::BmpRefusal::kInvalidHeight:
            std::printf("Input file '%s' has an invalid height of -2147483648 rows\n", name);
            break;
        case pcp::BmpRefusal::kTooLarge:
            std::printf("Input file '%s' is too large (%u x %u pixels; at most %u pixels are supported)\n", name,
                        result.width, result.height, pcp::kMaxBmpPixels);
            break;
        case pcp::BmpRefusal::kOutOfMemory:
            std::printf("Not enough memory for the %u x %u pixels of input file '%s'\n", result.width, result.height,
                        name);
            break;
    }
}

}  // namespace

int RunConverter(int argc, char** argv) {
    if (argc != 3) {
        std::printf("Syntax: %s infile.bmp outfile.pcx\n", argc > 0 && argv[0] != nullptr ? argv[0] : "bmp2pcp");
        return kFailure;
    }
    const char* inputName = argv[1];
    const char* outputName = argv[2];

    std::FILE* input = std::fopen(inputName, "rb");
    if (input == nullptr) {
        std::printf("Error reading input file '%s'\n", inputName);
        return kFailure;
    }
    // Only the source pixels that the resampling to 100 x 50 reads are
    // loaded; the result is the same as loading all and resampling.
    pcp::TrueColorImage picture;
    const pcp::BmpReadResult loaded =
        pcp::ReadBmpResampled(input, pcp::picture_format::kWidth, pcp::picture_format::kHeight, picture);
    std::fclose(input);
    if (!loaded.Succeeded()) {
        PrintRefusal(loaded, inputName);
        return kFailure;
    }

    const auto converter = std::make_unique<pcp::PictureConverter>();
    if (!converter->ConvertResampled(picture)) {
        std::printf("Cannot convert input file '%s'\n", inputName);
        return kFailure;
    }
    const pcp::OutputStatus written = pcp::WriteOutputFile(outputName, converter->FileData(), converter->FileSize());
    if (written.FailedToCreate()) {
        std::printf("Error creating output file '%s'\n", outputName);
        return kFailure;
    }
    if (!written.Succeeded()) {
        std::printf("Error writing output file '%s'\n", outputName);
        return kFailure;
    }
    return kSuccess;
}

}  // namespace bmp2pcp
