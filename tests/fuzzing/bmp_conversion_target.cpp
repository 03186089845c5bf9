#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

#include "fuzzing/conversion_checks.h"
#include "fuzzing/fuzz_targets.h"

using namespace pcp;

// Every BMP a user hands the converter, at the speed a fuzzer needs: read
// from memory and converted through the library's front door, as bmp2pcp
// converts. The slower comparisons of the readings (streams, pipes, files,
// whole reads) are the bmp_reading target's, and the best method, whose
// search costs milliseconds a picture, is the best_method target's.
namespace fuzz_targets {

std::string BmpConversion(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file;
    const Error reference = EncodeBmp(data, size, Palette::kReference, file);
    if (!reference) {
        return CheckConversion(file, false);
    }
    if (size == 0) {
        return reference.Code() == ErrorCode::kInvalidArgument ? std::string() : "empty input not called an error";
    }
    return CheckRefusal(reference, data, size);
}

}  // namespace fuzz_targets
