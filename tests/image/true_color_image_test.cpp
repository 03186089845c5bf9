/*
 * Covers how a true-colour image owns its pixels: creation, deep copies, assignment, shrinking and
 * release. An image may have a width or height without pixels, and copies must preserve that
 * state. A size whose pixel count overflows 32 bits is different: it is refused and leaves an
 * empty 0 x 0 image. Large pictures repeat the checks because their memory is allocated
 * differently.
 */
#include <gtest/gtest.h>

#include "image/true_color_image.h"

using namespace pcp;

namespace {

const ColorItem kRed{200, 10, 20, 7, 0xDEADBEEF};

TEST(TrueColorImage, ZeroSizedImagesKeepTheirDimensionsWithoutPixels) {
    // Starts with real pixels, which Create must drop when either side is zero.
    TrueColorImage image(4, 4, kRed);
    for (auto [w, h] : {std::pair{0u, 50u}, std::pair{100u, 0u}}) {
        EXPECT_TRUE(image.Create(w, h, kRed));
        EXPECT_EQ(image.Width(), w);
        EXPECT_EQ(image.Height(), h);
        EXPECT_EQ(image.PixelCount(), 0u);
        EXPECT_FALSE(image.HasPixels());
    }
}

TEST(TrueColorImage, CreateReplacesEveryPixelWithTheFill) {
    TrueColorImage image(3, 2, kRed);
    // The low three bytes fill the colour channels, the top byte alpha, and the second argument
    // value. Create stores this white as given, without the key colour substitute.
    const ColorItem white = ColorFromWord(0x00FFFFFF, 0);
    // Once with the size the image already has, once with a larger one, so reused as well as new
    // memory must be refilled.
    for (auto [w, h] : {std::pair{3u, 2u}, std::pair{5u, 7u}}) {
        ASSERT_TRUE(image.Create(w, h, white));
        ASSERT_EQ(image.PixelCount(), w * h);
        for (std::uint32_t i = 0; i < image.PixelCount(); ++i) {
            const ColorItem& p = *image.Pixel(i);
            ASSERT_EQ(p.r, 255);
            ASSERT_EQ(p.g, 255);
            ASSERT_EQ(p.b, 255);
            ASSERT_EQ(p.a, 0);
            ASSERT_EQ(p.value, 0u);
        }
    }
}

// Pictures of several megabytes come from another allocation than small
// ones; they must copy, shrink (SmearVertically gives rows back with
// realloc) and be released the same way. Sizes around the switch: below it,
// on it, past it by a partial large page.
TEST(TrueColorImage, LargePicturesCopyShrinkAndReleaseLikeSmallOnes) {
    for (auto [w, h] : {std::pair{300u, 300u}, std::pair{512u, 1024u}, std::pair{700u, 1001u}}) {
        TrueColorImage image(w, h, kRed);
        // Marks the very last pixel, so a copy that stops short is noticed.
        image.Pixel(w * h - 1)->r = 9;
        TrueColorImage copy(image);
        ASSERT_EQ(copy.PixelCount(), w * h);
        EXPECT_EQ(copy.Pixel(w * h - 1)->r, 9) << w << " x " << h;
        EXPECT_EQ(copy.Pixel(0)->value, 0xDEADBEEFu) << w << " x " << h;

        // The marked pixel is in the bottom row, which no window reaches, so the averages remain
        // plain kRed. For 1001 rows, 501 are left.
        image.SmearVertically(h / 2);
        ASSERT_EQ(image.Height(), h - h / 2);
        const ColorItem& last = *image.Pixel(image.PixelCount() - 1);
        EXPECT_EQ(last.r, kRed.r) << w << " x " << h;
        EXPECT_EQ(last.a, kRed.a) << w << " x " << h;

        // Same pixel count in the other shape. Contents are unspecified until written, so each
        // pixel is set before one is read.
        ASSERT_TRUE(copy.CreateForOverwrite(h, w));
        ASSERT_EQ(copy.Width(), h);
        for (std::uint32_t i = 0; i < copy.PixelCount(); ++i) {
            *copy.Pixel(i) = ColorFromWord(i, i);
        }
        EXPECT_EQ(copy.Pixel(w * h - 1)->value, w * h - 1);
    }
}

TEST(TrueColorImage, CopiesAreDeepAndCarryValue) {
    TrueColorImage original(2, 2, kRed);
    original.Pixel(3)->value = 42;

    TrueColorImage copy(original);
    TrueColorImage assigned;
    assigned = original;
    for (TrueColorImage* image : {&copy, &assigned}) {
        ASSERT_EQ(image->Width(), 2u);
        ASSERT_EQ(image->Height(), 2u);
        ASSERT_NE(image->Pixel(0), original.Pixel(0));
        EXPECT_EQ(image->Pixel(0)->value, 0xDEADBEEFu);
        EXPECT_EQ(image->Pixel(3)->value, 42u);
        // Writes through each copy; shared memory would change the original's 200 checked below.
        image->Pixel(0)->r = 1;
    }
    EXPECT_EQ(original.Pixel(0)->r, 200);
}

TEST(TrueColorImage, SelfAssignmentKeepsThePixels) {
    TrueColorImage image(2, 1, kRed);
    image.Pixel(1)->g = 99;
    TrueColorImage& alias = image;
    // Releasing the old pixels before copying would destroy the source here.
    image = alias;
    ASSERT_TRUE(image.HasPixels());
    EXPECT_EQ(image.Pixel(1)->g, 99);
    EXPECT_EQ(image.Pixel(0)->r, 200);
}

TEST(TrueColorImage, CopyingAnEmptyImageKeepsItsSize) {
    TrueColorImage empty(0, 9, kRed);
    TrueColorImage copy(empty);
    TrueColorImage assigned(3, 3, kRed);
    // The 3 x 3 target must give up its pixels and take over 0 x 9.
    assigned = empty;
    for (const TrueColorImage* image : {&copy, &assigned}) {
        EXPECT_EQ(image->Width(), 0u);
        EXPECT_EQ(image->Height(), 9u);
        EXPECT_FALSE(image->HasPixels());
    }
}

TEST(TrueColorImage, SizesBeyond32BitPixelCountsAreRefused) {
    TrueColorImage image(2, 2, kRed);
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and could pass for an empty image. The
    // former 2 x 2 pixels are not kept after the refusal.
    EXPECT_FALSE(image.Create(65536, 65536, kRed));
    EXPECT_EQ(image.Width(), 0u);
    EXPECT_EQ(image.PixelCount(), 0u);
    EXPECT_FALSE(image.HasPixels());
}

}  // namespace
