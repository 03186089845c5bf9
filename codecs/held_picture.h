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
    // Sets the size; refuses (kTooLarge) a picture over the limits before
    // allocating anything, and reports an allocation failure. `format` names
    // the file's format in the message.
    [[nodiscard]] pcp::Error Allocate(const char* format, std::uint32_t width, std::uint32_t height,
                                      const DecodeLimits& limits);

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

// The refusal (kTooLarge) of a picture of more pixels than the limit; no
// error when it is within.
[[nodiscard]] pcp::Error CheckPixels(const char* format, std::uint64_t width, std::uint64_t height,
                                     const DecodeLimits& limits);
// The refusal (kTooLarge) of a picture that needs `bytes` held at once to be
// decoded, more than the limit allows for one picture.
pcp::Error TooMuchToHold(const char* format, std::uint64_t bytes, const DecodeLimits& limits);
// `bytes` for a picture to hold: refused beyond the limit before anything is
// allocated, "not enough memory" (kOutOfMemory) when the system has not got
// them.
[[nodiscard]] pcp::Error AllocateHeld(const char* format, std::uint64_t bytes, const DecodeLimits& limits,
                                      std::unique_ptr<std::uint8_t[]>& memory);
// "not enough memory to decode the PNG file"
pcp::Error NotEnoughMemory(const char* format);

}  // namespace pcp::codecs
