/*
 * Enforces the decoding limits and turns a picture held in memory. CheckPixels and AllocateHeld
 * refuse a picture before its memory is taken, and decoders also call them directly.
 * HeldPicture::Allocate runs both and then sets the sides; once a decoder has filled the pixels,
 * Deliver hands them to the sink as shown, working out for each shown pixel of a turned picture
 * which stored one belongs there.
 */
#include "codecs/held_picture.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "codecs/decoder_messages.h"

namespace pcp::codecs {
namespace {

// These four orientations exchange rows and columns: a picture stored 3 wide and 2 high is shown 2
// wide and 3 high.
bool SwapsSides(Orientation orientation) {
    return orientation == Orientation::kTransposed || orientation == Orientation::kQuarterClockwise ||
           orientation == Orientation::kTransversed || orientation == Orientation::kQuarterAnticlockwise;
}

// A side as a header claims it; no format claims more than 32 bits.
std::uint32_t ClaimedSide(std::uint64_t side) {
    // 5000000000 becomes 4294967295: the size attached to the error is capped, while its text
    // gives the claimed number.
    return side > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(side);
}

}  // namespace

pcp::Error CheckPixels(const char* format, std::uint64_t width, std::uint64_t height, const DecodeLimits& limits) {
    // A picture of exactly maxPixels passes, and so does one with a zero side, so the GIF and HEIF
    // decoders refuse empty pictures themselves. The product is exact when both sides fit 32 bits.
    if (width * height <= limits.maxPixels) {
        return pcp::Error();
    }
    return pcp::Error(pcp::ErrorCode::kTooLarge,
                      DecoderText<DecoderMessage::kTooManyPixels>(format, std::to_string(width), std::to_string(height),
                                                                  std::to_string(limits.maxPixels)))
        .WithDetail(pcp::ErrorDetail::kPixelLimit)
        .WithPictureSize(ClaimedSide(width), ClaimedSide(height));
}

pcp::Error TooMuchToHold(const char* format, std::uint64_t bytes, const DecodeLimits& limits) {
    // The text of kTooMuchToHold has the 2 written into it; if the factor changes, this stops the
    // build until the text is looked at too.
    static_assert(DecodeLimits::kHeldBytesPerPixel == 2, "the message says how much each pixel allowed may hold");
    return pcp::Error(pcp::ErrorCode::kTooLarge,
                      DecoderText<DecoderMessage::kTooMuchToHold>(format, std::to_string(bytes),
                                                                  std::to_string(limits.maxHeldBytes)))
        .WithDetail(pcp::ErrorDetail::kHeldBytesLimit);
}

pcp::Error NotEnoughMemory(const char* format) {
    return pcp::Error(pcp::ErrorCode::kOutOfMemory, DecoderText<DecoderMessage::kNotEnoughMemory>(format));
}

pcp::Error AllocateHeld(const char* format, std::uint64_t bytes, const DecodeLimits& limits,
                        std::unique_ptr<std::uint8_t[]>& memory) {
    if (bytes > limits.maxHeldBytes) {
        return TooMuchToHold(format, bytes, limits);
    }
    // Matters where size_t has 32 bits: the cast below would cut the number and ask for too small
    // a block.
    if (bytes > SIZE_MAX) {
        return NotEnoughMemory(format);
    }
    // A failed allocation comes back as null instead of an exception. The bytes start unset, so
    // the caller has to write each one before it is read.
    memory.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
    return memory == nullptr ? NotEnoughMemory(format) : pcp::Error();
}

pcp::Error HeldPicture::Allocate(const char* format, std::uint32_t newWidth, std::uint32_t newHeight,
                                 const DecodeLimits& limits) {
    if (pcp::Error error = CheckPixels(format, newWidth, newHeight, limits)) {
        return error;
    }
    if (pcp::Error error = AllocateHeld(format, std::uint64_t{newWidth} * newHeight * 3, limits, pixels)) {
        return error;
    }
    width = newWidth;
    height = newHeight;
    return pcp::Error();
}

pcp::Error HeldPicture::Deliver(RowSink& sink, Orientation orientation) const {
    const bool swapped = SwapsSides(orientation);
    const std::uint32_t shownWidth = swapped ? height : width;
    const std::uint32_t shownHeight = swapped ? width : height;
    if (pcp::Error error = sink.Begin(shownWidth, shownHeight)) {
        return error;
    }
    if (orientation == Orientation::kAsStored) {
        return sink.AddRows(pixels.get(), Stride(), height);
    }
    const std::size_t stride = Stride();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(shownWidth) * 3);
    for (std::uint32_t y = 0; y < shownHeight; ++y) {
        for (std::uint32_t x = 0; x < shownWidth; ++x) {
            // The stored pixel that appears at (x, y).
            std::uint32_t sx = x;
            std::uint32_t sy = y;
            switch (orientation) {
                case Orientation::kAsStored:
                    break;
                case Orientation::kMirrored:
                    sx = width - 1 - x;
                    break;
                case Orientation::kHalfTurn:
                    sx = width - 1 - x;
                    sy = height - 1 - y;
                    break;
                case Orientation::kFlipped:
                    sy = height - 1 - y;
                    break;
                case Orientation::kTransposed:
                    sx = y;
                    sy = x;
                    break;
                // Stored 3 wide and 2 high, the shown corner (0, 0) takes sx = 0 and sy = 2 - 1 -
                // 0 = 1, the stored bottom left, which a clockwise turn brings to the top left.
                case Orientation::kQuarterClockwise:
                    sx = y;
                    sy = height - 1 - x;
                    break;
                case Orientation::kTransversed:
                    sx = width - 1 - y;
                    sy = height - 1 - x;
                    break;
                // In the same 3 by 2 picture (0, 0) takes sx = 3 - 1 - 0 = 2 and sy = 0, the
                // stored top right.
                case Orientation::kQuarterAnticlockwise:
                    sx = width - 1 - y;
                    sy = x;
                    break;
            }
            std::memcpy(&row[static_cast<std::size_t>(x) * 3], pixels.get() + sy * stride + std::size_t{sx} * 3, 3);
        }
        if (pcp::Error error = sink.AddRows(row.data(), row.size(), 1)) {
            return error;
        }
    }
    return pcp::Error();
}

}  // namespace pcp::codecs
