/*
 * Checks the conversion between planar images, whose rows hold one run of bytes per plane, and
 * true-colour images, which hold one item per pixel. Hand-written samples go through
 * AssignFromPlanar in one direction and ToPlanar in the other, and a last test chains both over
 * computed pixels. Targets often start with a different size and old contents, so that leftovers
 * would show. Sizes without samples count as valid input: they keep width and height but own no
 * pixels, unless the pixel count overflows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/true_color_image.h"
#include "planar/planar_image.h"
#include "support/planar_checks.h"

using namespace pcp;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Leaves out the item's value field, which planes do not carry, so that results can be compared by
// channels alone.
struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// HasPixels belongs in the loop condition because PixelCount can be above zero while no pixels
// exist, as after assigning a 3 x 2 planar image with zero planes.
std::vector<Rgba> PixelsOf(const TrueColorImage& image) {
    std::vector<Rgba> out;
    for (std::uint32_t i = 0; i < image.PixelCount() && image.HasPixels(); ++i) {
        const ColorItem& p = *image.Pixel(i);
        out.push_back({p.r, p.g, p.b, p.a});
    }
    return out;
}

TEST(PlanarConversion, PlanesBecomeChannels) {
    struct Case {
        const char* name;
        std::uint32_t width, height, planes;
        Bytes samples;
        std::vector<Rgba> pixels;
    };
    // A sample lies at (y * planes + plane) * width + x. In the five-plane case, green of pixel
    // (1, 1) is at (1 * 5 + 1) * 2 + 1 = 13, where the list holds 14, the second channel of the
    // last expected pixel.
    const Case cases[] = {
        {"three planes", 2, 1, 3, {10, 11, 20, 21, 30, 31}, {{10, 20, 30, 255}, {11, 21, 31, 255}}},
        {"one plane: the index is red, the palette is not applied", 2, 1, 1, {5, 6},
         {{5, 0, 0, 255}, {6, 0, 0, 255}}},
        {"two planes", 1, 2, 2, {1, 2, 3, 4}, {{1, 2, 0, 255}, {3, 4, 0, 255}}},
        {"four planes: alpha from plane 3", 2, 1, 4, {1, 5, 2, 6, 3, 7, 4, 8}, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        // Rows of 10 bytes; bytes 8 and 9 of each row (plane 4) are never read.
        {"five planes", 2, 2, 5,
         {1, 2, 3, 4, 5, 6, 7, 8, 90, 91, 11, 12, 13, 14, 15, 16, 17, 18, 92, 93},
         {{1, 3, 5, 7}, {2, 4, 6, 8}, {11, 13, 15, 17}, {12, 14, 16, 18}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanarImage planar(c.width, c.height, c.planes);
        testing_support::FillPattern(planar, 0);  // a palette that must not matter
        ASSERT_EQ(planar.DataSize(), c.samples.size());
        for (std::uint32_t i = 0; i < planar.DataSize(); ++i) {
            *planar.Pixel(i) = c.samples[i];
        }
        // Neither the 3 x 3 size nor the nines, value included, may survive the assignment.
        TrueColorImage image(3, 3, ColorItem{9, 9, 9, 9, 9});
        // The second argument is the alpha given to pixels when there are fewer than four planes;
        // with four or more it has no effect.
        image.AssignFromPlanar(planar, 255);
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);
        EXPECT_EQ(image.PixelCount(), c.width * c.height);
        EXPECT_EQ(PixelsOf(image), c.pixels);
        for (std::uint32_t i = 0; i < image.PixelCount(); ++i) {
            EXPECT_EQ(image.Pixel(i)->value, 0u) << "value is not carried and starts at 0";
        }
    }
}

TEST(PlanarConversion, PlanarImagesWithoutSamplesGiveASizeWithoutPixels) {
    struct Case {
        const char* name;
        PlanarImage planar;
        std::uint32_t width, height;
    };
    const Case cases[] = {
        {"no planes", PlanarImage(3, 2, 0), 3, 2},
        {"no columns", PlanarImage(0, 4, 3), 0, 4},
        {"default", PlanarImage(), 0, 0},
        // A size whose pixel count does not fit is refused like any other.
        {"no planes, pixel count beyond 32 bits", PlanarImage(100000, 100000, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrueColorImage image(2, 2, ColorItem{1, 2, 3, 4, 5});
        image.AssignFromPlanar(c.planar, 7);
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);
        // The count follows from the size even without pixels: 6 for the 3 x 2 case, 0 for the
        // others.
        EXPECT_EQ(image.PixelCount(), c.width * c.height);
        EXPECT_FALSE(image.HasPixels());

        // Going back gives zeroed planes of the recorded size.
        PlanarImage back(1, 1, 1);
        // Dirties the palette so that the zero check below proves that ToPlanar clears it.
        back.PaletteEntry(0)[0] = 1;
        image.ToPlanar(back, 0);
        EXPECT_EQ(back.Width(), c.width);
        EXPECT_EQ(back.Height(), c.height);
        EXPECT_EQ(back.Planes(), 3u);
        ASSERT_EQ(back.DataSize(), 3 * c.width * c.height);
        for (std::uint32_t i = 0; i < back.DataSize(); ++i) {
            ASSERT_EQ(*back.Pixel(i), 0);
        }
        EXPECT_TRUE(testing_support::PaletteIsZero(back));

        // Copying must cope with a count of 6 and no pixels behind it.
        const TrueColorImage copy(image);
        EXPECT_EQ(copy.PixelCount(), image.PixelCount());
        EXPECT_FALSE(copy.HasPixels());
    }
}

TEST(PlanarConversion, ChannelsBecomePlanes) {
    TrueColorImage image(2, 1, ColorItem{});
    *image.Pixel(0) = ColorItem{1, 2, 3, 4, 100};
    *image.Pixel(1) = ColorItem{5, 6, 7, 8, 200};
    struct Case {
        std::int32_t withAlpha;
        std::uint32_t planes;
        Bytes samples;
    };
    // Whatever is not zero asks for the fourth plane, negative numbers included.
    const Case cases[] = {
        {1, 4, {1, 5, 2, 6, 3, 7, 4, 8}},
        {-3, 4, {1, 5, 2, 6, 3, 7, 4, 8}},
        {0, 3, {1, 5, 2, 6, 3, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withAlpha);
        // Starts with another size, plane count and a filled palette, all of which ToPlanar has to
        // replace.
        PlanarImage planar(5, 5, 1);
        testing_support::FillPattern(planar, 44);
        image.ToPlanar(planar, c.withAlpha);
        EXPECT_EQ(planar.Width(), 2u);
        EXPECT_EQ(planar.Height(), 1u);
        EXPECT_EQ(planar.Planes(), c.planes);
        EXPECT_EQ(planar.BitsPerPixel(), 8 * c.planes);
        ASSERT_EQ(planar.DataSize(), c.samples.size());
        EXPECT_EQ(Bytes(planar.Data(), planar.Data() + planar.DataSize()), c.samples);
        EXPECT_TRUE(testing_support::PaletteIsZero(planar));
    }

    // With no columns the plane count still follows withAlpha, although there is no data to point
    // to.
    const TrueColorImage empty(0, 10, ColorItem{});
    for (std::int32_t withAlpha : {0, 1}) {
        PlanarImage planar(2, 2, 2);
        empty.ToPlanar(planar, withAlpha);
        EXPECT_EQ(planar.Width(), 0u);
        EXPECT_EQ(planar.Height(), 10u);
        EXPECT_EQ(planar.Planes(), withAlpha != 0 ? 4u : 3u);
        EXPECT_EQ(planar.DataSize(), 0u);
        EXPECT_EQ(planar.Data(), nullptr);
    }
}

TEST(PlanarConversion, RoundTripsKeepTheChannels) {
    TrueColorImage image(7, 5, ColorItem{});
    // With i up to 34 the largest results are 103, 250 and 238, so no channel wraps and a swapped
    // or shifted pixel cannot go unnoticed.
    for (std::uint32_t i = 0; i < image.PixelCount(); ++i) {
        *image.Pixel(i) = ColorItem{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(3 * i + 1),
                                    static_cast<std::uint8_t>(250 - i), static_cast<std::uint8_t>(i * 7), 0};
    }
    for (std::int32_t withAlpha : {0, 1}) {
        SCOPED_TRACE(withAlpha);
        PlanarImage planar;
        image.ToPlanar(planar, withAlpha);
        TrueColorImage back;
        // 66 must appear only after the three-plane trip; with four planes the stored alpha wins.
        back.AssignFromPlanar(planar, 66);
        std::vector<Rgba> expected = PixelsOf(image);
        if (withAlpha == 0) {
            for (Rgba& p : expected) {
                p.a = 66;
            }
        }
        EXPECT_EQ(back.Width(), 7u);
        EXPECT_EQ(back.Height(), 5u);
        EXPECT_EQ(PixelsOf(back), expected);
    }
}

}  // namespace
