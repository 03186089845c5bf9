// Framing a picture for a target of another shape: windows and content
// rectangles worked out by hand for a 100 x 50 target.
#include <gtest/gtest.h>

#include <ostream>

#include "image/picture_frame.h"

namespace pcp {

// Found by the test's messages as a PixelRect's printer.
void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

}  // namespace pcp

namespace {

using pcp::FrameFit;
using pcp::FrameGravity;
using pcp::FramePicture;
using pcp::PixelRect;

struct FrameCase {
    std::uint32_t width;
    std::uint32_t height;
    FrameFit fit;
    FrameGravity gravity;
    PixelRect window;
    PixelRect content;
};

TEST(PictureFrame, KeepsTheShapeAndPlacesByGravity) {
    const PixelRect whole{0, 0, 100, 50};
    const FrameCase cases[] = {
        // 4:3: crop keeps 600 x 300 of the height's middle; pad shows it
        // 66.7 (67) wide, the odd band pixel going east.
        {600, 450, FrameFit::kCrop, FrameGravity::kCentre, {0, 75, 600, 300}, whole},
        {600, 450, FrameFit::kCrop, FrameGravity::kNorth, {0, 0, 600, 300}, whole},
        {600, 450, FrameFit::kCrop, FrameGravity::kSouthWest, {0, 150, 600, 300}, whole},
        {600, 450, FrameFit::kCrop, FrameGravity::kEast, {0, 75, 600, 300}, whole},
        {600, 450, FrameFit::kPad, FrameGravity::kCentre, {0, 0, 600, 450}, {16, 0, 67, 50}},
        {600, 450, FrameFit::kPad, FrameGravity::kWest, {0, 0, 600, 450}, {0, 0, 67, 50}},
        {600, 450, FrameFit::kPad, FrameGravity::kNorthEast, {0, 0, 600, 450}, {33, 0, 67, 50}},
        {600, 450, FrameFit::kStretch, FrameGravity::kNorth, {0, 0, 600, 450}, whole},
        // Square: half its height is kept; pad shows a square.
        {90, 90, FrameFit::kCrop, FrameGravity::kCentre, {0, 22, 90, 45}, whole},
        {90, 90, FrameFit::kCrop, FrameGravity::kSouth, {0, 45, 90, 45}, whole},
        {90, 90, FrameFit::kPad, FrameGravity::kCentre, {0, 0, 90, 90}, {25, 0, 50, 50}},
        // 1:3: a sixth of the height is kept; pad 16.7 (17) wide.
        {40, 120, FrameFit::kCrop, FrameGravity::kCentre, {0, 50, 40, 20}, whole},
        {40, 120, FrameFit::kCrop, FrameGravity::kNorthWest, {0, 0, 40, 20}, whole},
        {40, 120, FrameFit::kPad, FrameGravity::kCentre, {0, 0, 40, 120}, {41, 0, 17, 50}},
        // Wider than 2:1: the width is cut, or bands go above and below.
        {600, 100, FrameFit::kCrop, FrameGravity::kCentre, {200, 0, 200, 100}, whole},
        {600, 100, FrameFit::kCrop, FrameGravity::kWest, {0, 0, 200, 100}, whole},
        {600, 100, FrameFit::kCrop, FrameGravity::kSouthEast, {400, 0, 200, 100}, whole},
        {600, 100, FrameFit::kPad, FrameGravity::kCentre, {0, 0, 600, 100}, {0, 16, 100, 17}},
        {600, 100, FrameFit::kPad, FrameGravity::kSouth, {0, 0, 600, 100}, {0, 33, 100, 17}},
        // Exactly 2:1 at any size: nothing to cut, no band.
        {1000, 500, FrameFit::kCrop, FrameGravity::kNorth, {0, 0, 1000, 500}, whole},
        {1000, 500, FrameFit::kPad, FrameGravity::kWest, {0, 0, 1000, 500}, whole},
        // Rounding: 3 x 3 keeps 1.5 rows, rounded up to 2; a single pixel
        // and an extreme strip never lose their last row or column.
        {3, 3, FrameFit::kCrop, FrameGravity::kCentre, {0, 0, 3, 2}, whole},
        {1, 1, FrameFit::kCrop, FrameGravity::kCentre, {0, 0, 1, 1}, whole},
        {1, 1, FrameFit::kPad, FrameGravity::kCentre, {0, 0, 1, 1}, {25, 0, 50, 50}},
        {100000, 1, FrameFit::kPad, FrameGravity::kCentre, {0, 0, 100000, 1}, {0, 24, 100, 1}},
        {1, 100000, FrameFit::kCrop, FrameGravity::kSouth, {0, 99999, 1, 1}, whole},
        {4294967295u, 1, FrameFit::kCrop, FrameGravity::kEast, {4294967293u, 0, 2, 1}, whole},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " fit " << static_cast<int>(c.fit)
                                        << " gravity " << static_cast<int>(c.gravity));
        const pcp::PictureFrame frame = FramePicture(c.width, c.height, 100, 50, c.fit, c.gravity);
        EXPECT_EQ(frame.window, c.window);
        EXPECT_EQ(frame.content, c.content);
        EXPECT_EQ(frame.HasBands(100, 50), !(c.content == whole));
    }
}

}  // namespace
