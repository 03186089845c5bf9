#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "codecs/decode_options.h"
#include "codecs/row_sink.h"

namespace pcp::codecs {

// How a picture's stored rows are to be shown: the eight orientations of
// EXIF (1 as stored, 2 mirrored, 3 turned half round, 4 flipped, 5
// transposed, 6 turned a quarter clockwise, 7 transversed, 8 turned a
// quarter anticlockwise).
enum class Orientation : std::uint8_t {
    kAsStored = 1,
    kMirrored = 2,
    kHalfTurn = 3,
    kFlipped = 4,
    kTransposed = 5,
    kQuarterClockwise = 6,
    kTransversed = 7,
    kQuarterAnticlockwise = 8,
};

// A whole picture of 8-bit RGB, for decoders that cannot hand rows on as they
// decode them (interlacing, orientation, whole-picture decoders).
class HeldPicture {
public:
    // Sets the size; refuses (kTooLarge) a picture over options.maxHeldPixels
    // before allocating anything, and reports an allocation failure. `format`
    // names the file's format in the message.
    [[nodiscard]] pcp::Error Allocate(const char* format, std::uint32_t width, std::uint32_t height,
                                      const DecodeOptions& options);

    std::uint8_t* Row(std::uint32_t y) { return pixels.get() + static_cast<std::size_t>(y) * Stride(); }
    std::size_t Stride() const { return static_cast<std::size_t>(width) * 3; }
    std::uint32_t Width() const { return width; }
    std::uint32_t Height() const { return height; }

    // Begins the sink and hands it every row as shown in `orientation`.
    [[nodiscard]] pcp::Error Deliver(RowSink& sink, Orientation orientation) const;

private:
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::unique_ptr<std::uint8_t[]> pixels;
};

// The refusal of a picture larger than a decoder may hold.
pcp::Error TooLargeToHold(const char* format, std::uint32_t width, std::uint32_t height,
                          const DecodeOptions& options);

}  // namespace pcp::codecs
