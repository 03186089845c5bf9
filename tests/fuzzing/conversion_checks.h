#pragma once

#include <cstddef>
#include <cstdint>
#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

// What must hold of any conversion and any BMP refusal, whatever the bytes.
namespace fuzz_targets {

// The pixels a BMP's header claims (width times rows, whichever their
// order); 0 for a file too short to hold the sizes.
std::uint64_t ClaimedBmpPixels(const std::uint8_t* data, std::size_t size);

// A BMP refused as bmp2pcp reads one: the refusal must be the one the
// header's bytes call for, with the code, offset and detail of its field
// and, for the size checks, the size the header claims. Empty when it is.
std::string CheckRefusal(const pcp::Error& error, const std::uint8_t* data, std::size_t size);

// A converted picture must be a file that the decoder accepts, and every
// pixel, pair references included, must show one of its palette's colours.
std::string CheckConversion(const std::vector<std::uint8_t>& file);

}  // namespace fuzz_targets
