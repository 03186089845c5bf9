#include <gtest/gtest.h>

#include <cstdio>

#include "driver/bmp_reader.h"
#include "support/bmp_builder.h"

namespace {

using testing_support::BmpBuilder;

struct Loaded {
    bool ok = false;
    TrueColorImage picture;
};

Loaded Load(const std::vector<std::uint8_t>& bytes) {
    Loaded result;
    std::FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    testing::internal::CaptureStdout();
    result.ok = ReadBmp(file, "test.bmp", result.picture);
    testing::internal::GetCapturedStdout();
    std::fclose(file);
    return result;
}

ColorItem Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return ColorItem{r, g, b, 0, 0}; }

void ExpectPixels(const TrueColorImage& picture, const std::vector<ColorItem>& expected) {
    ASSERT_EQ(picture.PixelCount(), expected.size());
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
        const ColorItem& p = *picture.Pixel(i);
        EXPECT_EQ(p.r, expected[i].r) << "pixel " << i;
        EXPECT_EQ(p.g, expected[i].g) << "pixel " << i;
        EXPECT_EQ(p.b, expected[i].b) << "pixel " << i;
        EXPECT_EQ(p.a, 0) << "pixel " << i;
        EXPECT_EQ(p.value, 0u) << "pixel " << i;
    }
}

// A 3 x 2 picture: each row has 9 pixel bytes and 3 padding bytes.
std::vector<ColorItem> ThreeByTwo() {
    return {Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(7, 8, 9), Rgb(10, 11, 12), Rgb(13, 14, 15), Rgb(16, 17, 18)};
}

TEST(BmpReader, FirstFileRowIsTheBottomRow) {
    BmpBuilder bmp;
    bmp.height = 2;
    bmp.pixels = {Rgb(255, 0, 0), Rgb(0, 0, 255)};  // picture order: red on top
    std::vector<std::uint8_t> bytes = bmp.Build();
    // File order: the blue row comes first.
    EXPECT_EQ(bytes[54], 255);
    EXPECT_EQ(bytes[56], 0);
    Loaded loaded = Load(bytes);
    ASSERT_TRUE(loaded.ok);
    ExpectPixels(loaded.picture, bmp.pixels);
}

TEST(BmpReader, RowPaddingNeverReachesThePicture) {
    BmpBuilder bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.pixels = ThreeByTwo();
    std::vector<std::uint8_t> bytes = bmp.Build();
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    // Padding bytes that are not zero must be skipped just the same.
    for (std::size_t row = 0; row < 2; ++row) {
        for (std::size_t i = 0; i < 3; ++i) {
            bytes[54 + row * 12 + 9 + i] = 0xEE;
        }
    }
    Loaded loaded = Load(bytes);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.picture.Width(), 3u);
    ExpectPixels(loaded.picture, bmp.pixels);
}

TEST(BmpReader, TopDownFilesLoadWithTheFirstFileRowOnTop) {
    BmpBuilder bmp;
    bmp.width = 3;
    bmp.height = -2;
    bmp.pixels = ThreeByTwo();
    std::vector<std::uint8_t> bytes = bmp.Build();
    EXPECT_EQ(bytes[54 + 2], 1);  // red of pixel 0 is in the first file row
    Loaded loaded = Load(bytes);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.picture.Height(), 2u);
    ExpectPixels(loaded.picture, bmp.pixels);
}

TEST(BmpReader, OnlyTheLowestByteOfTheHeaderSizeCounts) {
    BmpBuilder bmp;
    bmp.headerSize = 296;  // 0x128
    bmp.pixels = {Rgb(9, 8, 7)};
    Loaded loaded = Load(bmp.Build());
    ASSERT_TRUE(loaded.ok);
    ExpectPixels(loaded.picture, bmp.pixels);
}

TEST(BmpReader, PixelOffsetBeyondTheHeadersSkipsTheGap) {
    BmpBuilder bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.pixels = ThreeByTwo();
    bmp.gap = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    bmp.dataOffset = 54 + 5;
    Loaded loaded = Load(bmp.Build());
    ASSERT_TRUE(loaded.ok);
    ExpectPixels(loaded.picture, bmp.pixels);
}

TEST(BmpReader, PixelOffsetInsideTheHeadersReadsFromByte54) {
    for (std::uint32_t offset : {0u, 14u, 53u, 54u}) {
        BmpBuilder bmp;
        bmp.width = 3;
        bmp.height = 2;
        bmp.pixels = ThreeByTwo();
        bmp.dataOffset = offset;
        Loaded loaded = Load(bmp.Build());
        ASSERT_TRUE(loaded.ok) << offset;
        ExpectPixels(loaded.picture, bmp.pixels);
    }
}

TEST(BmpReader, MissingPixelBytesReadAs255) {
    BmpBuilder bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.pixels = ThreeByTwo();
    const std::vector<std::uint8_t> full = bmp.Build();
    const ColorItem white = Rgb(255, 255, 255);

    struct Case {
        std::size_t keep;
        std::vector<ColorItem> expected;
    };
    const std::vector<Case> cases = {
        // Only the first file row (the bottom row) is present.
        {54 + 12, {white, white, white, Rgb(10, 11, 12), Rgb(13, 14, 15), Rgb(16, 17, 18)}},
        // The first file row without its padding.
        {54 + 9, {white, white, white, Rgb(10, 11, 12), Rgb(13, 14, 15), Rgb(16, 17, 18)}},
        // Cut inside the second pixel: its blue and green are there, red is not.
        {54 + 5, {white, white, white, Rgb(10, 11, 12), Rgb(255, 14, 15), white}},
        // Nothing past the headers, and the headers themselves cut short.
        {54, std::vector<ColorItem>(6, white)},
        {40, std::vector<ColorItem>(6, white)},
    };
    for (const Case& c : cases) {
        Loaded loaded = Load(std::vector<std::uint8_t>(full.begin(), full.begin() + c.keep));
        ASSERT_TRUE(loaded.ok) << c.keep;
        ExpectPixels(loaded.picture, c.expected);
    }
}

TEST(BmpReader, PixelOffsetPastTheEndGivesAWhitePicture) {
    BmpBuilder bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.pixels = ThreeByTwo();
    bmp.dataOffset = 100000;
    Loaded loaded = Load(bmp.Build());
    ASSERT_TRUE(loaded.ok);
    ExpectPixels(loaded.picture, std::vector<ColorItem>(6, Rgb(255, 255, 255)));
}

TEST(BmpReader, WidthsThatAreMultiplesOfFourHaveNoPadding) {
    BmpBuilder bmp;
    bmp.width = 4;
    bmp.height = 2;
    for (std::uint8_t i = 0; i < 8; ++i) {
        bmp.pixels.push_back(Rgb(i, static_cast<std::uint8_t>(i + 100), static_cast<std::uint8_t>(i + 200)));
    }
    std::vector<std::uint8_t> bytes = bmp.Build();
    ASSERT_EQ(bytes.size(), 54u + 24);
    Loaded loaded = Load(bytes);
    ASSERT_TRUE(loaded.ok);
    ExpectPixels(loaded.picture, bmp.pixels);
}

}  // namespace
