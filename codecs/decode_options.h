#pragma once

#include <cstdint>

namespace pcp::codecs {

struct DecodeOptions {
    // When both are set, a decoder that can reduce a picture cheaply while
    // decoding (a JPEG's DCT scaling) may deliver it smaller, but never
    // narrower than reduceWidth nor lower than reduceHeight (as shown, after
    // any orientation). 0 delivers every pixel, as a reference conversion
    // needs.
    std::uint32_t reduceWidth = 0;
    std::uint32_t reduceHeight = 0;
    // Pictures that cannot be delivered row by row as they are decoded
    // (interlaced PNG and GIF, WebP, turned JPEG) are held whole, 3 or 4
    // bytes a pixel; larger ones are refused before anything is allocated.
    std::uint64_t maxHeldPixels = std::uint64_t{1} << 27;
    // The most a decoder may allocate for its own tables (a progressive
    // JPEG keeps every coefficient) and the largest WebP file taken.
    std::uint64_t maxDecoderMemory = std::uint64_t{1} << 30;
};

}  // namespace pcp::codecs
