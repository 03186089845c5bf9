#pragma once

#include <cstdint>
#include <paircoded/paircoded.hpp>

namespace pcp::codecs {

// What one picture may cost to decode. A picture's header may claim anything;
// these keep a small hostile file from costing what a huge picture would,
// while every photograph a camera takes passes with room to spare. Processor
// time follows from them: every decoder's work grows with the pixels and the
// scans, both bounded here.
struct DecodeLimits {
    // Pixels of the picture (width x height as its header claims; for an
    // animation, of its canvas; for a GIF, of the frame decoded). 16384 x
    // 16384, well over the largest camera's 150 MP; streaming that many
    // pixels takes a few seconds.
    static constexpr std::uint64_t kDefaultMaxPixels = pcp::kDefaultMaxPixels;
    // Bytes held at once for one picture, for every pixel allowed: what a
    // picture that cannot be streamed keeps whole (an interlaced PNG or GIF
    // in its stored form, a turned JPEG's pixels, a progressive JPEG's
    // coefficients, a WebP file and its pixels). 2 bytes a pixel passes a
    // 100 MP photograph's progressive JPEG (3 bytes a pixel at the usual
    // 4:2:0 sampling) and turned JPEG (3 bytes a pixel) with room to spare.
    static constexpr std::uint64_t kHeldBytesPerPixel = 2;
    // Scans of a progressive JPEG: encoders write about ten, and each scan
    // costs a pass over every coefficient, so thousands of them cost minutes.
    static constexpr std::uint32_t kDefaultMaxScans = 100;
    // Metadata kept while decoding: only a JPEG's first EXIF segment (its
    // orientation), at most one marker segment long. Everything else that
    // is not pixels (PNG text, profiles and unknown chunks, a WebP's EXIF,
    // XMP and ICC chunks, a GIF's extensions, a JPEG's other markers) is
    // skipped as it is read.
    static constexpr std::uint32_t kMaxKeptMetadataBytes = 0xFFFF;

    std::uint64_t maxPixels = kDefaultMaxPixels;
    std::uint64_t maxHeldBytes = kHeldBytesPerPixel * kDefaultMaxPixels;
    std::uint32_t maxScans = kDefaultMaxScans;

    // The limits for `pixels` pixels, the memory held in proportion.
    static DecodeLimits ForPixels(std::uint64_t pixels) {
        DecodeLimits limits;
        limits.maxPixels = pixels;
        limits.maxHeldBytes = pixels > UINT64_MAX / kHeldBytesPerPixel ? UINT64_MAX : pixels * kHeldBytesPerPixel;
        return limits;
    }
};

struct DecodeOptions {
    // When both are set, a decoder that can reduce a picture cheaply while
    // decoding (a JPEG's DCT scaling) may deliver it smaller, but never
    // narrower than reduceWidth nor lower than reduceHeight (as shown, after
    // any orientation). 0 delivers every pixel, as a reference conversion
    // needs.
    std::uint32_t reduceWidth = 0;
    std::uint32_t reduceHeight = 0;
    DecodeLimits limits;
};

}  // namespace pcp::codecs
