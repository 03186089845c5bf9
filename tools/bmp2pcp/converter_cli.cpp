#include "bmp2pcp/converter_cli.h"

#include <cstdio>
#include <memory>

#include "driver/bmp_reader.h"
#include "driver/conversion_sequence.h"
#include "paircode/picture_format.h"
#include "util/open_file.h"
#include "util/output_file.h"

namespace bmp2pcp {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

}  // namespace

int RunConverter(int argc, char** argv) {
    if (argc != 3) {
        std::printf("Syntax: %s infile.bmp outfile.pcx\n", argc > 0 && argv[0] != nullptr ? argv[0] : "bmp2pcp");
        return kFailure;
    }
    const char* inputName = argv[1];
    const char* outputName = argv[2];

    std::FILE* input = pcp::OpenFile(inputName, "rb");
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
        std::printf("%s\n", pcp::DescribeBmpRefusal(loaded, inputName).c_str());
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
