#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paircoded/paircoded.hpp"

namespace pcpconvert {

// Converts one input, a file by name or standard input ("-"), into a
// pair-coded picture's bytes, through the decoders of every format read;
// the message of an error is a clause about the input, without its name.
[[nodiscard]] pcp::Error ConvertPicture(const std::string& input, pcp::Palette palette,
                                        std::vector<std::uint8_t>& file);

}  // namespace pcpconvert
