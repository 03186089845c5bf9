/*
 * Checks that the decoder gets back exactly the colours the converter chose, in two ways. In
 * memory, ExpectRoundTrip converts a picture, decodes the resulting file bytes and compares each
 * pixel's 15-bit word with the converter's palette; it also leaves the palette count in a variable
 * that a test must read before the next call. With the viewer built, two more tests run the
 * programs on files in a temporary directory and compare the written BMP, where each 5-bit channel
 * has been widened to 8 bits.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "image/true_color_image.h"
#include "paircode/picture_decoder.h"
#include "support/bmp_builder.h"
#include "support/in_process_conversion.h"
#include "support/picture_file_builder.h"
#include "support/program_run.h"

using namespace pcp;

namespace {

const std::string kSamples = std::string(PCP_SOURCE_DIR) + "/samples/";

using testing_support::ConvertWholePicture;
using testing_support::WholeConversion;

// The colour of every pixel as the conversion chose it.
std::vector<std::uint16_t> ConverterColors(const WholeConversion& conversion) {
    std::vector<std::uint16_t> colors;
    for (std::uint32_t i = 0; i < picture_format::kPixels; ++i) {
        colors.push_back(conversion.picture.paletteWords[conversion.picture.indices[i]]);
    }
    return colors;
}

// The conversion's palette count, of the last ExpectRoundTrip.
std::uint32_t lastPaletteCount = 0;

// The checks are EXPECT and not ASSERT, because the fatal macros return without a value, which a
// function with a result cannot do. After a failed decode the checks therefore go on, and the
// caller still gets the decoded picture to look at its counts.
pcp::DecodedPicture ExpectRoundTrip(const TrueColorImage& picture) {
    const WholeConversion conversion = ConvertWholePicture(picture);
    lastPaletteCount = conversion.picture.paletteCount;
    const std::vector<std::uint8_t>& file = conversion.file;
    pcp::DecodedPicture decoded;
    pcp::Error fault;
    EXPECT_FALSE(fault = pcp::DecodePictureFile(file.data(), file.size(), decoded))
        << "offset " << fault.Offset() << ": " << fault.Message();
    const std::vector<std::uint16_t> expected = ConverterColors(conversion);
    EXPECT_EQ(decoded.pixels.size(), expected.size());
    // Both sizes bound the loop because the size check above does not stop the function: a short
    // decoded picture must not be read past its end.
    for (std::size_t i = 0; i < expected.size() && i < decoded.pixels.size(); ++i) {
        EXPECT_EQ(decoded.pixels[i], expected[i]) << "pixel " << i % 100 << "," << i / 100;
    }
    return decoded;
}

TrueColorImage Painted(std::uint32_t width, std::uint32_t height,
                       const std::function<ColorItem(std::uint32_t, std::uint32_t)>& color) {
    TrueColorImage picture(width, height, ColorItem{0, 0, 0, 0, 0});
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            *picture.Pixel(y * width + x) = color(x, y);
        }
    }
    return picture;
}

ColorItem Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return ColorItem{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 0, 0};
}

bool LoadBmp(const std::string& path, TrueColorImage& picture) {
    return testing_support::ReadReferenceBmp(testing_support::ReadFile(path), picture);
}

TEST(ViewerRoundTrip, BundledSamplesDecodeToTheConvertersColours) {
    for (const char* name : {"astronaut", "coffee"}) {
        SCOPED_TRACE(name);
        TrueColorImage picture;
        ASSERT_TRUE(LoadBmp(kSamples + name + ".bmp", picture));
        const pcp::DecodedPicture decoded = ExpectRoundTrip(picture);
        // The two samples must hold pair references and long runs, or the comparison would pass
        // without having exercised those codes.
        EXPECT_GT(decoded.counts.pairReferences, 0u);
        EXPECT_GT(decoded.counts.longRuns, 0u);
    }
}

TEST(ViewerRoundTrip, SyntheticPicturesDecodeToTheConvertersColours) {
    {
        SCOPED_TRACE("one colour");
        const auto decoded = ExpectRoundTrip(TrueColorImage(100, 50, Rgb(30, 60, 90)));
        // Each row of 100 equal pixels is one long run, a code byte and a count byte. That makes
        // 50 codes of 2 bytes after the first 388 bytes: 388 + 100 = 488.
        EXPECT_EQ(decoded.counts.longRuns, 50u);
        EXPECT_EQ(decoded.fileSize, 488u);
    }
    {
        SCOPED_TRACE("single pixels");
        const auto decoded = ExpectRoundTrip(Painted(100, 50, [](std::uint32_t x, std::uint32_t y) {
            return Rgb((x * 37 + y * 11) % 256, (x * 71 + y * 29) % 256, (x * 13 + y * 97) % 256);
        }));
        EXPECT_GT(decoded.counts.singles, 1000u);
    }
    {
        SCOPED_TRACE("many pairs");
        const auto decoded = ExpectRoundTrip(Painted(100, 50, [](std::uint32_t x, std::uint32_t y) {
            return x % 2 == 0 ? Rgb(250, 20, 20) : y % 2 == 0 ? Rgb(20, 20, 250) : Rgb(20, 250, 20);
        }));
        // Every row is 50 pairs of red and a second colour, so 50 rows give 2500 references, the
        // most a picture can hold. Their flags take 313 bytes (2500 / 8, rounded up); with the 2
        // bytes of k itself that is 315, rounded up to a multiple of 4: 316.
        EXPECT_EQ(decoded.counts.pairReferences, 2500u);
        EXPECT_EQ(decoded.k, 316u);
    }
    {
        SCOPED_TRACE("64 colours");
        const auto decoded = ExpectRoundTrip(Painted(100, 50, [](std::uint32_t x, std::uint32_t y) {
            // The block number runs from 0 to 63: at x = 99, y = 49 it is 3 * 16 + 15. Its three
            // pairs of bits choose red, green and blue among 8, 88, 168 and 248, which stay
            // different in 5 bits (1, 11, 21, 31), so no two blocks need to share a palette
            // colour.
            const std::uint32_t block = (y / 13) * 16 + x * 16 / 100;  // 4 x 16 blocks
            return Rgb((block & 3) * 80 + 8, (block >> 2 & 3) * 80 + 8, (block >> 4) * 80 + 8);
        }));
        EXPECT_EQ(lastPaletteCount, 64u);
        EXPECT_EQ(pcp::CountDistinctColors(decoded), 64u);
    }
}

#ifdef PCP_PCPVIEW
TEST(ViewerRoundTrip, ConverterThenViewerGivesTheWidenedColoursAsBmp) {
    using testing_support::ShellQuote;
    testing_support::TempDir dir;
    const std::string sample = kSamples + "coffee.bmp";
    const auto convert = testing_support::RunCommand(ShellQuote(PCP_BMP2PCP) + " " + ShellQuote(sample) + " " +
                                                     ShellQuote(dir.Path("coffee.pcp")));
    ASSERT_EQ(convert.status, 0) << convert.output;
    const auto view = testing_support::RunCommand(ShellQuote(PCP_PCPVIEW) + " " + ShellQuote(dir.Path("coffee.pcp")) +
                                                  " " + ShellQuote(dir.Path("coffee.bmp")) + " 2>&1");
    ASSERT_EQ(view.status, 0) << view.output;

    TrueColorImage source;
    ASSERT_TRUE(LoadBmp(sample, source));
    const std::vector<std::uint16_t> expected = ConverterColors(ConvertWholePicture(source));
    TrueColorImage shown;
    ASSERT_TRUE(LoadBmp(dir.Path("coffee.bmp"), shown));
    ASSERT_EQ(shown.Width(), 100u);
    ASSERT_EQ(shown.Height(), 50u);
    for (std::uint32_t i = 0; i < picture_format::kPixels; ++i) {
        const ColorItem& p = *shown.Pixel(i);
        // Widening v to 8 bits is v * 255 / 31 rounded up: 1 gives 285 / 31 = 9, 16 gives 4110 /
        // 31 = 132 and 31 gives 255. The word holds red in bits 10 to 14, green in 5 to 9 and blue
        // in 0 to 4.
        ASSERT_EQ(p.r, ((expected[i] >> 10 & 31) * 255 + 30) / 31) << "pixel " << i;
        ASSERT_EQ(p.g, ((expected[i] >> 5 & 31) * 255 + 30) / 31) << "pixel " << i;
        ASSERT_EQ(p.b, ((expected[i] & 31) * 255 + 30) / 31) << "pixel " << i;
    }
}

TEST(ViewerRoundTrip, ViewerBmpReadsBackThroughTheConverter) {
    // Row y holds palette entry y % 64 ... as long runs, and its last pixel a
    // single of entry (y + 1) % 64, so every row differs from its neighbours.
    viewer_testing::PictureFileBuilder file;
    for (std::uint32_t i = 0; i < 64; ++i) {
        // Entries i and i + 32 hold the same word, because 32 * 7 is a multiple of 32. The 64
        // entries are thus 32 colours, and neighbouring entries still differ.
        file.palette[i] = viewer_testing::Word555(i % 32, (i * 7) % 32, 31 - i % 32);
    }
    for (std::uint32_t y = 0; y < 50; ++y) {
        // A count byte of 96 means 99 pixels, as a long run is its count plus 3; the single code
        // fills column 99.
        file.codes.insert(file.codes.end(),
                          {static_cast<std::uint8_t>(0xC0 | y), 96, static_cast<std::uint8_t>((y + 1) % 64)});
    }
    testing_support::TempDir dir;
    testing_support::WriteFile(dir.Path("in.pcp"), file.Build());
    testing_support::WriteFile(dir.Path("out.bmp"), {'o', 'l', 'd'});  // replaced as a whole

    const auto run = testing_support::RunCommand(
        testing_support::ShellQuote(PCP_PCPVIEW) + " " + testing_support::ShellQuote(dir.Path("in.pcp")) + " " +
        testing_support::ShellQuote(dir.Path("out.bmp")) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    // Two entries, the input and the output: no temporary file may stay behind in the output's
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), std::filesystem::directory_iterator()),
              2);

    TrueColorImage picture;
    ASSERT_TRUE(LoadBmp(dir.Path("out.bmp"), picture));
    ASSERT_EQ(picture.Width(), 100u);
    ASSERT_EQ(picture.Height(), 50u);
    for (std::uint32_t y = 0; y < 50; ++y) {
        for (std::uint32_t x = 0; x < 100; ++x) {
            const std::uint32_t entry = x < 99 ? y : (y + 1) % 64;
            const std::uint32_t r = entry % 32;
            const std::uint32_t g = (entry * 7) % 32;
            const std::uint32_t b = 31 - entry % 32;
            const ColorItem& p = *picture.Pixel(y * 100 + x);
            ASSERT_EQ(p.r, (r * 255 + 30) / 31) << x << "," << y;
            ASSERT_EQ(p.g, (g * 255 + 30) / 31) << x << "," << y;
            ASSERT_EQ(p.b, (b * 255 + 30) / 31) << x << "," << y;
        }
    }

    // Shown and converted again, the picture keeps its colours: widening
    // and narrowing undo each other.
    const auto convert = testing_support::RunCommand(
        testing_support::ShellQuote(PCP_BMP2PCP) + " " + testing_support::ShellQuote(dir.Path("out.bmp")) + " " +
        testing_support::ShellQuote(dir.Path("again.pcp")));
    ASSERT_EQ(convert.status, 0) << convert.output;
    const std::vector<std::uint8_t> original = file.Build();
    const std::vector<std::uint8_t> again = testing_support::ReadFile(dir.Path("again.pcp"));
    DecodedPicture before;
    DecodedPicture after;
    Error fault;
    ASSERT_FALSE(fault = DecodePictureFile(original.data(), original.size(), before)) << fault.Message();
    ASSERT_FALSE(fault = DecodePictureFile(again.data(), again.size(), after)) << fault.Message();
    // Pixels are compared, not file bytes: the first file has two palette entries for each colour,
    // which the converter need not repeat.
    EXPECT_EQ(after.pixels, before.pixels);
}
#endif

}  // namespace
