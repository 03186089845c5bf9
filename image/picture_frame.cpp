/*
 * Chooses the source window and the target rectangle it lands on. Both start out as the full
 * pictures; cropping shrinks the window and padding shrinks the content, so at most one of them
 * changes. Inscribe finds the size and Place the position, which the gravity decides separately
 * for each axis.
 */
#include "image/picture_frame.h"

#include <algorithm>

namespace pcp {
namespace {

// numerator / denominator to the nearest whole number, halves up, kept
// within [1, most].
std::uint32_t RoundedSide(std::uint64_t numerator, std::uint64_t denominator, std::uint32_t most) {
    // Doubling both terms adds the half without fractions: 7 / 2 gives (14 + 2) / 4 = 4.
    const std::uint64_t rounded = (2 * numerator + denominator) / (2 * denominator);
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(rounded, 1, most));
}

bool TowardsWest(FrameGravity g) {
    return g == FrameGravity::kWest || g == FrameGravity::kNorthWest || g == FrameGravity::kSouthWest;
}
bool TowardsEast(FrameGravity g) {
    return g == FrameGravity::kEast || g == FrameGravity::kNorthEast || g == FrameGravity::kSouthEast;
}
bool TowardsNorth(FrameGravity g) {
    return g == FrameGravity::kNorth || g == FrameGravity::kNorthEast || g == FrameGravity::kNorthWest;
}
bool TowardsSouth(FrameGravity g) {
    return g == FrameGravity::kSouth || g == FrameGravity::kSouthEast || g == FrameGravity::kSouthWest;
}

// Without a pull on this axis the room is halved downwards: 5 spare pixels leave 2 before and 3
// after.
std::uint32_t Offset(std::uint32_t room, bool toStart, bool toEnd) { return toStart ? 0 : toEnd ? room : room / 2; }

// A rectangle of the given size placed within an outer one by the gravity.
PixelRect Place(std::uint32_t outerWidth, std::uint32_t outerHeight, std::uint32_t width, std::uint32_t height,
                FrameGravity gravity) {
    // The subtractions are unsigned, so the inner size must not exceed the outer one; the clamp in
    // RoundedSide ensures that.
    return PixelRect{Offset(outerWidth - width, TowardsWest(gravity), TowardsEast(gravity)),
                     Offset(outerHeight - height, TowardsNorth(gravity), TowardsSouth(gravity)), width, height};
}

// The largest rectangle of shape shapeWidth : shapeHeight within width x height.
void Inscribe(std::uint32_t width, std::uint32_t height, std::uint32_t shapeWidth, std::uint32_t shapeHeight,
              std::uint32_t& insideWidth, std::uint32_t& insideHeight) {
    // Compares the proportions by cross-multiplying, which avoids division. For 200 x 100 and
    // shape 4:3, 600 > 400, so the height stays 100 and the width becomes 400 / 3, rounded to 133.
    const std::uint64_t across = std::uint64_t{width} * shapeHeight;
    const std::uint64_t down = std::uint64_t{height} * shapeWidth;
    if (across > down) {
        // Wider than the shape: the height is kept, the width cut.
        insideHeight = height;
        insideWidth = RoundedSide(std::uint64_t{height} * shapeWidth, shapeHeight, width);
    } else {
        insideWidth = width;
        insideHeight = RoundedSide(std::uint64_t{width} * shapeHeight, shapeWidth, height);
    }
}

}  // namespace

PictureFrame FramePicture(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t targetWidth,
                          std::uint32_t targetHeight, FrameFit fit, FrameGravity gravity) {
    PictureFrame frame;
    frame.window = PixelRect{0, 0, sourceWidth, sourceHeight};
    frame.content = PixelRect{0, 0, targetWidth, targetHeight};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (fit == FrameFit::kCrop) {
        Inscribe(sourceWidth, sourceHeight, targetWidth, targetHeight, width, height);
        frame.window = Place(sourceWidth, sourceHeight, width, height, gravity);
    } else if (fit == FrameFit::kPad) {
        // The roles are swapped against cropping: here the source gives the shape and the target
        // the limits.
        Inscribe(targetWidth, targetHeight, sourceWidth, sourceHeight, width, height);
        frame.content = Place(targetWidth, targetHeight, width, height, gravity);
    }
    return frame;
}

}  // namespace pcp
