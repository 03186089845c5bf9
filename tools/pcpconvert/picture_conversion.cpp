/*
 * Encodes one picture from standard input or a named file; standard input is switched to binary
 * before its first read, so the encoder gets the bytes unchanged.
 */
#include "pcpconvert/picture_conversion.h"

#include <cstdio>

#include "pcpconvert/standard_streams.h"

namespace pcpconvert {

pcp::Error ConvertPicture(const std::string& input, const pcp::EncodeOptions& options,
                          std::vector<std::uint8_t>& file, std::uint64_t maxPixels) {
    if (input == "-") {
        UseBinaryStandardInput();
        return pcp::EncodePictureStream(stdin, options, maxPixels, file);
    }
    return pcp::EncodePictureFile(input, options, maxPixels, file);
}

}  // namespace pcpconvert
