/*
 * Compares the sampling BMP reader with the whole-picture reader, whose result is the reference.
 * Each file is built in memory and opened as a new stream for each reader. Accepted files are
 * compared pixel by pixel once the whole picture has been resampled to the same size, refused ones
 * by refusal and reported size.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "driver/bmp_reader.h"
#include "support/bmp_builder.h"
#include "support/in_process_conversion.h"

using namespace pcp;

namespace {

using testing_support::BmpBuilder;

struct Shape {
    std::uint32_t width;
    // Negative for a picture whose rows are stored top down.
    std::int32_t height;
    std::uint32_t gap = 0;
    std::size_t cutFromEnd = 0;
};

std::vector<std::uint8_t> RandomBmp(const Shape& shape, std::mt19937& random) {
    BmpBuilder bmp;
    bmp.width = shape.width;
    bmp.height = shape.height;
    // Some pure white so that the key-colour rule takes part.
    bmp.FillRandomPixels(random, 7);
    // The filler is not zero, so a reader that ignores the data offset takes it for pixels.
    bmp.gap.assign(shape.gap, 0x5A);
    bmp.dataOffset = 54 + shape.gap;
    std::vector<std::uint8_t> bytes = bmp.Build();
    // The cut is capped so that the 54 header bytes remain however much is asked for.
    bytes.resize(bytes.size() - std::min(shape.cutFromEnd, bytes.size() - 54));
    return bytes;
}

std::FILE* AsFile(const std::vector<std::uint8_t>& bytes) {
    return testing_support::OpenFileStream(bytes.data(), bytes.size());
}

// Loading only the pixels that the resampling reads must give exactly what
// loading everything and resampling gives.
TEST(ResampledReader, MatchesAFullLoadFollowedByResampling) {
    std::mt19937 random(2024);
    // A 50-pixel row takes 150 bytes, padded to 152, so a cut of 2 loses only padding while 4000
    // loses whole rows. Both readers must still accept such short files.
    const std::vector<Shape> shapes = {
        {1, 1},     {3, 2},         {7, 5},         {100, 50},     {101, 49},        {333, 77},
        {1, 300},   {250, 1},       {640, -480},    {37, -3, 9},   {50, 40, 0, 4000}, {50, 40, 0, 2},
        {9, 9, 1000, 100},
    };
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> targets = {{100, 50}, {4, 4}, {1, 1}, {3, 200}};
    for (const Shape& shape : shapes) {
        const std::vector<std::uint8_t> bytes = RandomBmp(shape, random);
        for (auto [w, h] : targets) {
            TrueColorImage full;
            std::FILE* file = AsFile(bytes);
            ASSERT_TRUE(ReadBmp(file, full).Succeeded());
            std::fclose(file);
            full.Resample(w, h);

            TrueColorImage sampled;
            file = AsFile(bytes);
            ASSERT_TRUE(ReadBmpResampled(file, w, h, sampled).Succeeded());
            std::fclose(file);

            // The sizes come first because the loop below indexes both pictures by w * h.
            ASSERT_EQ(sampled.Width(), w);
            ASSERT_EQ(sampled.Height(), h);
            for (std::uint32_t i = 0; i < w * h; ++i) {
                const ColorItem& a = *full.Pixel(i);
                const ColorItem& b = *sampled.Pixel(i);
                ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a && a.value == b.value)
                    << shape.width << "x" << shape.height << " -> " << w << "x" << h << " pixel " << i;
            }
        }
    }
}

TEST(ResampledReader, RefusesTheSameFilesForTheSameReasons) {
    BmpBuilder bmp;
    bmp.bitsPerPixel = 32;
    BmpBuilder empty;
    empty.width = 0;
    empty.pixels.clear();
    for (const BmpBuilder& refused : {bmp, empty}) {
        const std::vector<std::uint8_t> bytes = refused.Build();
        std::FILE* file = AsFile(bytes);
        TrueColorImage picture;
        const BmpReadResult whole = ReadBmp(file, picture);
        std::fclose(file);
        file = AsFile(bytes);
        const BmpReadResult sampled = ReadBmpResampled(file, 100, 50, picture);
        std::fclose(file);
        // Without this check, two readers that both accepted the file would pass the comparisons
        // below.
        EXPECT_FALSE(whole.Succeeded());
        EXPECT_EQ(sampled.refusal, whole.refusal);
        EXPECT_EQ(sampled.width, whole.width);
        EXPECT_EQ(sampled.height, whole.height);
    }
}

}  // namespace
