#pragma once

#include <cstdint>

#include "pair_dictionary.h"
#include "picture_format.h"

namespace pcp {

// The flag area grows in front of the codes while a picture is coded and
// its size is known only at the end, so the codes are gathered from this
// element on and moved down behind the flag area at the end.
inline constexpr std::uint32_t kCodeGatherPosition = 9603;
// The largest picture whose flag area can never reach the gathered codes.
inline constexpr std::uint32_t kMaxEncodablePixels = 153568;
static_assert(picture_format::CodeOffsetFor(kMaxEncodablePixels / 2) <= kCodeGatherPosition);
static_assert(picture_format::kLargestCodeOffset <= kCodeGatherPosition);

// The output bytes a picture of `pixels` pixels needs: the gathering
// position, then at most one code per pixel.
constexpr std::uint64_t EncoderOutputSize(std::uint64_t pixels) { return kCodeGatherPosition + pixels; }

// Codes the index picture as runs, singles and pair references with their
// flag bits, header (k) first, and returns the stream's length in bytes. `tables` must come from BuildPairDictionary
// on the same picture. Returns 0 (a real stream is never shorter than 4)
// when the picture is refused: an element of 64 or more, more than 153,568
// pixels, an output array smaller than EncoderOutputSize, or a dictionary
// that holds a pair twice (the builder never makes one).
[[nodiscard]] std::uint32_t EncodePicture(const PairCodingTables& tables, const std::uint16_t* indices,
                                          std::uint8_t* output, std::uint64_t outputCapacity, std::uint32_t width,
                                          std::uint32_t height);

}  // namespace pcp
