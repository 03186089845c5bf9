#include "pcpconvert/picture_conversion.h"

#include <cstdio>

#include "pcpconvert/standard_streams.h"

namespace pcpconvert {

pcp::Error ConvertPicture(const std::string& input, const pcp::EncodeOptions& options,
                          std::vector<std::uint8_t>& file, std::uint64_t maxPixels) {
    pcp::Error error;
    if (input == "-") {
        UseBinaryStandardInput();
        error = pcp::EncodePictureStream(stdin, options, maxPixels, file);
    } else {
        error = pcp::EncodePictureFile(input, options, maxPixels, file);
    }
    if (error.Detail() == pcp::ErrorDetail::kPixelLimit || error.Detail() == pcp::ErrorDetail::kHeldBytesLimit) {
        return pcp::Error(error.Code(), error.Message() + "; --max-pixels N raises it");
    }
    return error;
}

}  // namespace pcpconvert
