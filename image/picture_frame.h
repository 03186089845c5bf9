#pragma once

#include <cstdint>

namespace pcp {

// How a picture of one shape fills a target of another. Every pixel, of the
// source and of the target, is taken as square: a target pixel is half a
// terminal cell, and a cell is twice as high as it is wide, so a 100 x 50
// target shows as 2:1 and a source keeps its shape when its window and the
// part of the target it lands on have the same proportions.
enum class FrameFit {
    kStretch,  // the whole source onto the whole target, whatever the shapes
    kCrop,     // the largest window of the target's shape onto the whole target
    kPad,      // the whole source onto the largest part of the source's shape
};

// Where the window lies in the source (crop), or the shown part in the
// target (pad): in the middle, or against the named sides.
enum class FrameGravity {
    kCentre,
    kNorth,
    kNorthEast,
    kEast,
    kSouthEast,
    kSouth,
    kSouthWest,
    kWest,
    kNorthWest,
};

struct PixelRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The source's window, resampled onto the content rectangle of the target;
// target pixels outside the content are bands of the background colour.
struct PictureFrame {
    PixelRect window;
    PixelRect content;

    bool HasBands(std::uint32_t targetWidth, std::uint32_t targetHeight) const {
        return content.width != targetWidth || content.height != targetHeight;
    }
};

// Frames a source of the given size (both sides at least 1) for the target.
// Windows and content rectangles are whole pixels, the side that is cut
// rounded to the nearest pixel (halves up) and never below 1; what is left
// over is split by the gravity, the odd pixel going to the south or east.
PictureFrame FramePicture(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t targetWidth,
                          std::uint32_t targetHeight, FrameFit fit, FrameGravity gravity);

}  // namespace pcp
