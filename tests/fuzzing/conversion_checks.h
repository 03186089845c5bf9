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

// A converted picture must be a file that the decoder accepts with no bit 15
// set in its colour words. The reference method's pixels, pair references
// included, all show palette colours; the best method's pair references
// (`ownPairWords`) show words of their own, but white (the key colour) only
// where the palette has it, as it does only for pixels that were white.
std::string CheckConversion(const std::vector<std::uint8_t>& file, bool ownPairWords);

}  // namespace fuzz_targets
