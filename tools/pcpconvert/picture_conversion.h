#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/decode_options.h"
#include "paircoded/paircoded.hpp"

namespace pcpconvert {

// Converts one input, a file by name or standard input ("-"), into a
// pair-coded picture's bytes. PNG, JPEG, WebP and GIF go through the
// decoders, BMP through the library's own reader; the message of an error
// is a clause about the input, without its name. A picture of more than
// `maxPixels` pixels is refused, and the memory one picture may hold follows
// from it (pcp::codecs::DecodeLimits).
[[nodiscard]] pcp::Error ConvertPicture(
    const std::string& input, const pcp::EncodeOptions& options, std::vector<std::uint8_t>& file,
    std::uint64_t maxPixels = pcp::codecs::DecodeLimits::kDefaultMaxPixels);

}  // namespace pcpconvert
