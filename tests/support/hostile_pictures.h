#pragma once

#include <cstdint>
#include <vector>

// Small files that claim to be very costly pictures, as a hostile sender
// makes them: every byte written here, so that each test shows what the file
// is. Every pixel of each picture is colour 0 (black, or white where noted),
// which compresses to almost nothing.
namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// A zlib stream of `count` copies of `byte` (0, or 11 to 244), about 2 bits
// for every 258 bytes: a block whose only codes are the byte, a copy of 258
// bytes at distance 1, and the end.
Bytes ZlibOfRepeatedByte(std::uint8_t byte, std::uint64_t count);

// A PNG chunk with its length and checksum.
Bytes PngChunk(const char* type, const Bytes& data);
// A PNG of zero bytes (grey or palette colour 0; colour type 3 gets a
// one-colour palette), with `extra` chunks between its header and pixels.
Bytes ZeroPng(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType,
              bool interlaced, const std::vector<Bytes>& extra = {});
// A compressed text chunk whose text is `size` letters.
Bytes CompressedTextChunk(std::uint64_t size);

// A GIF of one frame of `width` x `height` of colour 0 (black), interlaced
// or not, its LZW codes as long as the code table allows.
Bytes ZeroGif(std::uint16_t width, std::uint16_t height, bool interlaced);

// A progressive JPEG of mid grey: a DC scan of `components` components
// (1 x 1 sampling), then `acScans` identical scans of the first component's
// AC coefficients, each skipping every block. For AC scans the blocks must
// be a multiple of 16384.
Bytes ProgressiveJpeg(std::uint16_t width, std::uint16_t height, int components, int acScans);

// A lossless WebP of `width` x `height` (at most 16384 each) black pixels,
// each taking no bits.
Bytes LosslessWebp(std::uint32_t width, std::uint32_t height);

// An animated WebP whose canvas is `width` x `height` and whose only frame
// is one black pixel at its top left.
Bytes AnimatedWebp(std::uint32_t width, std::uint32_t height);

}  // namespace testing_support
