#pragma once

#include <cstdint>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

namespace pcpconvert {

// Converts one input, a file by name or standard input ("-"), into a
// pair-coded picture's bytes through the front door's entries for every
// format. A picture of more than `maxPixels` pixels is refused, and the
// memory one picture may hold follows from it (an error of either limit has
// the detail kPixelLimit or kHeldBytesLimit). The message of an error is a
// clause about the input, without its name.
[[nodiscard]] pcp::Error ConvertPicture(const std::string& input, const pcp::EncodeOptions& options,
                                        std::vector<std::uint8_t>& file,
                                        std::uint64_t maxPixels = pcp::kDefaultMaxPixels);

}  // namespace pcpconvert
