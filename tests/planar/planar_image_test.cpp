/*
 * Checks how PlanarImage sizes, clears, copies and releases its samples and palette. Most tests
 * first fill an image with a pattern, then apply one operation and compare the dimensions, the
 * samples and the buffer pointer. Two rules run through them: Data() is null exactly when
 * DataSize() is zero, and no two images share a buffer. A failed Create has to leave an empty
 * image, not the previous one.
 */
#include <gtest/gtest.h>

#include "planar/planar_image.h"
#include "support/planar_checks.h"

using namespace pcp;

namespace {

using testing_support::ExpectSameImage;
using testing_support::FillPattern;
using testing_support::PaletteIsZero;

TEST(PlanarImage, DefaultConstructionIsEmptyWithAZeroPalette) {
    const PlanarImage image;
    EXPECT_EQ(image.Width(), 0u);
    EXPECT_EQ(image.Height(), 0u);
    EXPECT_EQ(image.Planes(), 0u);
    EXPECT_EQ(image.BitsPerPixel(), 0u);
    EXPECT_EQ(image.DataSize(), 0u);
    EXPECT_EQ(image.Data(), nullptr);
    EXPECT_TRUE(PaletteIsZero(image));
}

TEST(PlanarImage, CreateStartsFromZeroedSamplesAndPalette) {
    struct Case {
        std::uint32_t width, height, planes;
        std::uint32_t expectedSize;
    };
    const Case cases[] = {
        {100, 50, 1, 5000},
        {7, 3, 3, 63},
        {2, 2, 4, 16},
        {0, 50, 1, 0},   // a zero dimension keeps the size but holds nothing
        {9, 0, 3, 0},
        {4, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.planes);
        // The old image holds 18 patterned samples, more than the 16 of the 2x2x4 case, so
        // leftovers would show if Create reused the buffer without clearing it.
        PlanarImage image(3, 3, 2);
        FillPattern(image, 17);
        EXPECT_TRUE(image.Create(c.width, c.height, c.planes));
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);
        EXPECT_EQ(image.Planes(), c.planes);
        EXPECT_EQ(image.BitsPerPixel(), 8 * c.planes);
        // The size must be right before the loop below relies on it to read samples.
        ASSERT_EQ(image.DataSize(), c.expectedSize);
        EXPECT_EQ(image.Data() == nullptr, c.expectedSize == 0);
        for (std::uint32_t i = 0; i < image.DataSize(); ++i) {
            ASSERT_EQ(*image.Pixel(i), 0) << "sample " << i;
        }
        EXPECT_TRUE(PaletteIsZero(image));

        const PlanarImage constructed(c.width, c.height, c.planes);
        ExpectSameImage(constructed, image);
    }
}

TEST(PlanarImage, SizesBeyond32BitSampleCountsLeaveTheImageEmpty) {
    // In 32 bits the first product wraps to 0 and the second, 6442450944, to 2147483648, so
    // checking the wrapped result for zero would catch only one of them.
    for (auto [w, h, p] : {std::tuple{65536u, 65536u, 1u}, std::tuple{65536u, 32768u, 3u}}) {
        PlanarImage image(2, 2, 1);
        EXPECT_FALSE(image.Create(w, h, p));
        EXPECT_EQ(image.Width(), 0u);
        EXPECT_EQ(image.Height(), 0u);
        EXPECT_EQ(image.Planes(), 0u);
        EXPECT_EQ(image.DataSize(), 0u);
        EXPECT_EQ(image.Data(), nullptr);
    }
}

TEST(PlanarImage, CopiesAndAssignmentsAreDeep) {
    PlanarImage original(5, 3, 3);
    FillPattern(original, 40);

    PlanarImage copied(original);
    // Different dimensions and contents make the assignment replace a buffer that is already in
    // use.
    PlanarImage assigned(2, 9, 1);
    FillPattern(assigned, 99);
    assigned = original;
    for (PlanarImage* image : {&copied, &assigned}) {
        ExpectSameImage(*image, original);
        EXPECT_NE(image->Data(), original.Data());
        *image->Pixel(0) = 0xEE;
        image->PaletteEntry(0)[0] = 0xEE;
    }
    // Both copies were overwritten at these positions, so the pattern's 40 survives only if
    // neither shares storage with the original.
    EXPECT_EQ(*original.Pixel(0), 40);
    EXPECT_EQ(original.PaletteEntry(0)[0], 40);
}

TEST(PlanarImage, CopiesOfEmptyImagesHoldNoSamples) {
    PlanarImage empty;
    // A palette entry can be set without any samples, and copying must still carry it over.
    empty.PaletteEntry(5)[1] = 77;
    PlanarImage zeroWidth(0, 4, 2);
    for (const PlanarImage* source : {&empty, &zeroWidth}) {
        const PlanarImage copied(*source);
        PlanarImage assigned(3, 3, 3);
        assigned = *source;
        ExpectSameImage(copied, *source);
        ExpectSameImage(assigned, *source);
        EXPECT_EQ(assigned.Data(), nullptr);
    }
}

TEST(PlanarImage, SelfAssignmentKeepsTheBuffer) {
    PlanarImage image(4, 2, 2);
    FillPattern(image, 5);
    const PlanarImage before(image);
    // The pointer shows that the buffer was not replaced, and the earlier copy shows that its
    // contents were not cleared.
    const std::uint8_t* buffer = image.Data();
    PlanarImage& alias = image;
    image = alias;
    EXPECT_EQ(image.Data(), buffer);
    ExpectSameImage(image, before);
}

}  // namespace
