#include "codecs/held_picture.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace pcp::codecs {
namespace {

bool SwapsSides(Orientation orientation) {
    return orientation == Orientation::kTransposed || orientation == Orientation::kQuarterClockwise ||
           orientation == Orientation::kTransversed || orientation == Orientation::kQuarterAnticlockwise;
}

}  // namespace

pcp::Error TooLargeToHold(const char* format, std::uint32_t width, std::uint32_t height,
                          const DecodeOptions& options) {
    return pcp::Error(pcp::ErrorCode::kTooLarge, std::string("the ") + format + " picture is too large (" +
                                                     std::to_string(width) + " x " + std::to_string(height) +
                                                     " pixels; at most " + std::to_string(options.maxHeldPixels) +
                                                     " pixels can be decoded whole)");
}

pcp::Error HeldPicture::Allocate(const char* format, std::uint32_t newWidth, std::uint32_t newHeight,
                                 const DecodeOptions& options) {
    const std::uint64_t count = std::uint64_t{newWidth} * newHeight;
    if (count > options.maxHeldPixels) {
        return TooLargeToHold(format, newWidth, newHeight, options);
    }
    pixels.reset(new (std::nothrow) std::uint8_t[count * 3]);
    if (pixels == nullptr) {
        return pcp::Error(pcp::ErrorCode::kOutOfMemory, "not enough memory for the " + std::to_string(newWidth) +
                                                            " x " + std::to_string(newHeight) + " pixels");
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
                case Orientation::kQuarterClockwise:
                    sx = y;
                    sy = height - 1 - x;
                    break;
                case Orientation::kTransversed:
                    sx = width - 1 - y;
                    sy = height - 1 - x;
                    break;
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
