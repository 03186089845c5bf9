/*
 * Hand-built BMP byte images go through ReadBmp, and both the result and the decoded picture are
 * compared with tables. Most cases start from the same 3 x 2 picture: Built changes builder fields
 * before the bytes are made, while Cut shortens the finished bytes. Load turns the bytes into a
 * stream and hands back result and picture together. One table holds files that must load,
 * including damaged ones whose absent pixels become white, and the other holds files that must be
 * refused. A separate test pins the builder's own bytes, since the other expectations rest on
 * them.
 */
#include "driver/bmp_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/in_process_conversion.h"

using namespace pcp;

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::BmpBuilder;

struct Loaded {
    BmpReadResult result;
    TrueColorImage picture;
};

// EXPECT is used here because a gtest ASSERT cannot stand in a function that returns a value. The
// explicit null check therefore ends the load early, with a default Loaded, before ReadBmp or
// fclose could get a null stream.
Loaded Load(const Bytes& bytes) {
    Loaded loaded;
    std::FILE* file = testing_support::OpenFileStream(bytes.data(), bytes.size());
    EXPECT_NE(file, nullptr);
    if (file == nullptr) {
        return loaded;
    }
    loaded.result = ReadBmp(file, loaded.picture);
    std::fclose(file);
    return loaded;
}

ColorItem Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return ColorItem{r, g, b, 0, 0}; }

const ColorItem kWhite = Rgb(255, 255, 255);

// A 3 x 2 picture: each row has 9 pixel bytes and 3 padding bytes.
BmpBuilder ThreeByTwo() {
    BmpBuilder bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.pixels = {Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(7, 8, 9), Rgb(10, 11, 12), Rgb(13, 14, 15), Rgb(16, 17, 18)};
    return bmp;
}

// The change runs before Build, so it affects how the bytes are laid out. To alter a finished
// byte, such as padding, a test must edit the returned vector instead.
Bytes Built(const std::function<void(BmpBuilder&)>& change) {
    BmpBuilder bmp = ThreeByTwo();
    change(bmp);
    return bmp.Build();
}

// Keeps the first bytes of the 78-byte file (54 of headers, two rows of 12). Cut(54 + 12) thus
// ends exactly after the first row in the file, which is the bottom row of the picture.
Bytes Cut(std::size_t keep) {
    Bytes bytes = ThreeByTwo().Build();
    bytes.resize(keep);
    return bytes;
}

struct Case {
    std::string name;
    Bytes bytes;
    std::uint32_t width;
    std::uint32_t height;
    std::vector<ColorItem> pixels;  // picture order, row 0 at the top
};

std::vector<Case> AcceptedFiles() {
    const std::vector<ColorItem> threeByTwo = ThreeByTwo().pixels;
    // Pixels 3 to 5 are the bottom row and come first in the file, so a file cut after one row
    // still supplies them, while the top row stays white.
    const std::vector<ColorItem> bottomRowOnly = {kWhite, kWhite, kWhite, threeByTwo[3], threeByTwo[4], threeByTwo[5]};
    // Order matters: the padding case is patched below by its index, 1. In the case cut at 54 + 5,
    // three bytes complete pixel 3, then blue 15 and green 14 of pixel 4 arrive; its red keeps the
    // white value 255, giving (255, 14, 15).
    std::vector<Case> cases = {
        {"bottom-up rows, padded to 12 bytes", ThreeByTwo().Build(), 3, 2, threeByTwo},
        {"padding bytes that are not zero", Built([](BmpBuilder&) {}), 3, 2, threeByTwo},
        {"top-down rows", Built([](BmpBuilder& b) { b.height = -2; }), 3, 2, threeByTwo},
        {"header size 296, whose lowest byte is 40", Built([](BmpBuilder& b) { b.headerSize = 296; }), 3, 2,
         threeByTwo},
        {"a gap before the pixels", Built([](BmpBuilder& b) {
             b.gap = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
             // The offset has to grow with the gap: five filler bytes after the 54 header bytes
             // put the first pixel at byte 59.
             b.dataOffset = 54 + 5;
         }),
         3, 2, threeByTwo},
        {"pixel offset past the end", Built([](BmpBuilder& b) { b.dataOffset = 100000; }), 3, 2,
         std::vector<ColorItem>(6, kWhite)},
        {"only the first file row, the bottom one", Cut(54 + 12), 3, 2, bottomRowOnly},
        {"the first file row without its padding", Cut(54 + 9), 3, 2, bottomRowOnly},
        {"cut inside the second pixel, blue and green there", Cut(54 + 5), 3, 2,
         {kWhite, kWhite, kWhite, threeByTwo[3], Rgb(255, 14, 15), kWhite}},
        {"nothing past the headers", Cut(54), 3, 2, std::vector<ColorItem>(6, kWhite)},
        {"headers cut after the compression field", Cut(40), 3, 2, std::vector<ColorItem>(6, kWhite)},
    };
    // Non-zero padding bytes must be skipped just the same.
    for (std::size_t row = 0; row < 2; ++row) {
        // Bytes 9 to 11 of each 12-byte row are padding; for row 1 these are file bytes 75 to 77.
        for (std::size_t i = 9; i < 12; ++i) {
            cases[1].bytes[54 + row * 12 + i] = 0xEE;
        }
    }
    for (const std::uint32_t offset : {0u, 14u, 53u, 54u}) {
        cases.push_back({"pixel offset " + std::to_string(offset) + " inside the headers reads from byte 54",
                         Built([offset](BmpBuilder& b) { b.dataOffset = offset; }), 3, 2, threeByTwo});
    }
    // One pixel row of every width up to 9 covers each amount of padding.
    for (std::uint32_t width = 1; width <= 9; ++width) {
        BmpBuilder bmp;
        bmp.width = width;
        bmp.height = 2;
        // The largest index is 17, so the channels reach at most 17, 117 and 217. They fit a byte,
        // and no two pixels or channels share a value, which exposes any shift or swap.
        for (std::uint32_t i = 0; i < 2 * width; ++i) {
            bmp.pixels.push_back(Rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(100 + i),
                                     static_cast<std::uint8_t>(200 + i)));
        }
        cases.push_back({"width " + std::to_string(width), bmp.Build(), width, 2, bmp.pixels});
    }
    return cases;
}

TEST(BmpReader, AcceptedFilesLoadEveryPixelWhereItBelongs) {
    for (const Case& c : AcceptedFiles()) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = Load(c.bytes);
        // The size checks are fatal too, because the loop below indexes the picture by the
        // expected pixel count.
        ASSERT_TRUE(loaded.result.Succeeded());
        EXPECT_EQ(loaded.result.width, c.width);
        EXPECT_EQ(loaded.result.height, c.height);
        ASSERT_EQ(loaded.picture.Width(), c.width);
        ASSERT_EQ(loaded.picture.Height(), c.height);
        for (std::uint32_t i = 0; i < c.pixels.size(); ++i) {
            const ColorItem& p = *loaded.picture.Pixel(i);
            EXPECT_TRUE(p.r == c.pixels[i].r && p.g == c.pixels[i].g && p.b == c.pixels[i].b && p.a == 0 &&
                        p.value == 0)
                << "pixel " << i << " is " << int{p.r} << "," << int{p.g} << "," << int{p.b};
        }
    }
}

TEST(BmpReader, TheFileOrderOfTheBuilderIsTheFormats) {
    // The builder writes what the reader is tested against: bottom row
    // first, blue-green-red, rows padded to 4 bytes.
    BmpBuilder bmp;
    // The width is left at the builder's default, which the expected bytes show to be 1. Each row
    // is then 3 pixel bytes and 1 of padding: blue as 255, 0, 0, 0 first, then red as 0, 0, 255,
    // 0.
    bmp.height = 2;
    bmp.pixels = {Rgb(255, 0, 0), Rgb(0, 0, 255)};  // red on top
    const Bytes bytes = bmp.Build();
    EXPECT_EQ(bytes, (Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                            24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            255, 0, 0, 0, 0, 0, 255, 0}));
}

// The width and height are compared just for refusals from kNoPixels onwards; the zeros in earlier
// rows are placeholders.
struct Refusal {
    std::string name;
    Bytes bytes;
    BmpRefusal refusal;
    std::uint32_t width;
    std::uint32_t height;
};

TEST(BmpReader, RefusalsNameTheFirstFaultAndTheSize) {
    Bytes notM = ThreeByTwo().Build();
    notM[1] = 'X';
    Bytes compressedHighByte = ThreeByTwo().Build();
    // Byte 33 is the top byte of the 32-bit compression field at 30, so the field becomes
    // 0x01000000. A check of the low bytes alone would let it through.
    compressedHighByte[33] = 1;
    // A file cut inside the headers is refused for the first field that fails its check. Cut(24)
    // ends within the height at bytes 22 to 25, yet the plane count after it is what gets named.
    const std::vector<Refusal> refusals = {
        {"empty", {}, BmpRefusal::kNotBmp, 0, 0},
        {"second signature byte", notM, BmpRefusal::kNotBmp, 0, 0},
        {"header size 12", Built([](BmpBuilder& b) { b.headerSize = 12; }), BmpRefusal::kNotVersion3, 0, 0},
        {"two planes", Built([](BmpBuilder& b) { b.planes = 2; }), BmpRefusal::kNotOnePlane, 0, 0},
        {"cut in the height", Cut(24), BmpRefusal::kNotOnePlane, 0, 0},
        {"8 bits", Built([](BmpBuilder& b) { b.bitsPerPixel = 8; }), BmpRefusal::kNot24Bit, 0, 0},
        {"compression's high byte", compressedHighByte, BmpRefusal::kCompressed, 0, 0},
        {"cut in the compression", Cut(32), BmpRefusal::kCompressed, 0, 0},
        {"no rows", Built([](BmpBuilder& b) { b.height = 0; }), BmpRefusal::kNoPixels, 3, 0},
        {"most negative height", Built([](BmpBuilder& b) { b.height = INT32_MIN; }), BmpRefusal::kInvalidHeight, 3,
         0x80000000u},
        {"2^28 + 1 pixels", Built([](BmpBuilder& b) {
             b.width = 16385;
             // A negative height is reported by its magnitude, hence 16384 in the expected size.
             b.height = -16384;
         }),
         BmpRefusal::kTooLarge, 16385, 16384},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const Loaded loaded = Load(r.bytes);
        EXPECT_EQ(loaded.result.refusal, r.refusal);
        EXPECT_FALSE(loaded.result.Succeeded());
        // This comparison depends on the order of the enumerators: those that carry a size must
        // stay at or after kNoPixels, or their size checks would silently be skipped.
        if (r.refusal >= BmpRefusal::kNoPixels) {
            EXPECT_EQ(loaded.result.width, r.width);
            EXPECT_EQ(loaded.result.height, r.height);
        }
    }
}

}  // namespace
