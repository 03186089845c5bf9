#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "paircode/picture_decoder.h"
#include "paircode/picture_format.h"
#include "paircode/laid_out_picture.h"
#include "paircode/rgb555.h"
#include "quantize/best_picture_builder.h"

using namespace pcp;
using namespace pcp::picture_format;

namespace {

// Pixels are three bytes each, in rows from the top without padding, so a row takes width * 3
// bytes. Pixel does not check its arguments.
struct Source {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> rgb;

    std::uint8_t* Pixel(std::uint32_t x, std::uint32_t y) { return rgb.data() + (std::size_t{y} * width + x) * 3; }
};

Source Filled(std::uint32_t width, std::uint32_t height, Rgb8 color) {
    Source source{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
    for (std::size_t i = 0; i < source.rgb.size(); i += 3) {
        source.rgb[i] = color.r;
        source.rgb[i + 1] = color.g;
        source.rgb[i + 2] = color.b;
    }
    return source;
}

// Smooth colours with noise, like a photograph.
Source PhotoLike(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    std::mt19937 random(seed);
    Source source{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = source.Pixel(x, y);
            // The clamp keeps the light end of the gradient from wrapping to dark: at width 100, x
            // = 99 gives 252, and noise of 23 would make 275. The type is spelled out because
            // random() may return a wider one than std::min could match.
            p[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, x * 255 / width + random() % 24));
            p[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, y * 255 / height + random() % 24));
            p[2] = static_cast<std::uint8_t>(random() % 256);
        }
    }
    return source;
}

// The builder's result: the picture laid out code by code.
struct Converted {
    LaidOutPicture picture;
};

// Converts in portions of rows of random sizes, as a decoder would hand them.
Converted Convert(const Source& source, std::uint32_t seed = 0,
                  const BestPictureSettings& settings = DefaultBestPictureSettings()) {
    BestPictureBuilder builder(source.width, source.height, settings);
    std::mt19937 random(seed);
    const std::size_t stride = std::size_t{source.width} * 3;
    for (std::uint32_t y = 0; y < source.height;) {
        const std::uint32_t rows = seed == 0 ? source.height : std::min<std::uint32_t>(source.height - y, random() % 7 + 1);
        builder.AddRows(source.rgb.data() + y * stride, stride, rows);
        y += rows;
    }
    Converted converted;
    builder.Finish(converted.picture);
    return converted;
}

// The file's pixels as a viewer reads them, after checking the picture.
std::vector<std::uint16_t> Decoded(const Converted& converted) {
    const LaidOutPicture& picture = converted.picture;
    EXPECT_LE(picture.paletteCount, kPaletteWords);
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        if (!IsPairCell(picture.cells[i])) {
            EXPECT_LT(picture.cells[i], picture.paletteCount) << i;
        }
    }
    std::uint8_t file[kLargestFileSize];
    const std::size_t size = WriteLaidOutPicture(picture, file, sizeof file);
    EXPECT_GT(size, 0u);
    DecodedPicture decoded;
    Error fault;
    EXPECT_FALSE(fault = DecodePictureFile(file, size, decoded)) << fault.Message() << " at " << fault.Offset();
    return decoded.pixels;
}

TEST(BestPictureBuilder, AnySizeGivesAFileThatDecodes) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes = {
        {1, 1}, {1, 77}, {77, 1}, {3, 2}, {99, 49}, {100, 50}, {101, 51}, {37, 230}, {4000, 3}, {640, 480},
    };
    std::uint32_t seed = 1;
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const Source source = PhotoLike(width, height, seed);
        const Converted converted = Convert(source, seed++);
        const LaidOutPicture& picture = converted.picture;
        const std::vector<std::uint16_t> pixels = Decoded(converted);
        ASSERT_EQ(pixels.size(), kPixels);
        for (std::uint32_t k = 0; k < picture.paletteCount; ++k) {
            EXPECT_EQ(picture.paletteWords[k] & 0x8000, 0);
        }
        // Rows handed over in any portions make the same picture.
        const Converted whole = Convert(source);
        EXPECT_TRUE(std::equal(whole.picture.cells, whole.picture.cells + kPixels, picture.cells));
        EXPECT_TRUE(std::equal(whole.picture.paletteWords, whole.picture.paletteWords + kPaletteWords,
                               picture.paletteWords));
        EXPECT_EQ(Decoded(whole), pixels);
    }
}

TEST(BestPictureBuilder, PictureOfLevelColoursComesBackPixelForPixel) {
    // 64 colours that the format shows exactly, white among them, in blocks
    // and scattered single pixels.
    std::mt19937 random(12);
    std::vector<Rgb8> colors = {Rgb8{255, 255, 255}, Rgb8{0, 0, 0}};
    // Holds the words of the two colours already in the list, so that a random draw cannot add
    // either of them again.
    std::set<std::uint16_t> used = {0x7FFF, 0};
    while (colors.size() < 64) {
        const auto word = static_cast<std::uint16_t>(random() & 0x7FFF);
        // insert reports false for a word drawn before, so the loop ends with 64 distinct colours,
        // however many draws that takes.
        if (used.insert(word).second) {
            colors.push_back(WidenRgb555(word));
        }
    }
    // At the target's own size each source pixel maps to one target pixel, so no averaging can
    // create colours outside the 64.
    Source source = Filled(kWidth, kHeight, Rgb8{0, 0, 0});
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            // The upper half has blocks of 7 x 5 pixels, 15 to a row: x / 7 runs from 0 to 14 and
            // y / 5 from 0 to 4. The numbers 0 to 74, taken modulo 64, reach every colour,
            // whatever the random lower half picks.
            const Rgb8 c = y < 25 ? colors[(x / 7 + y / 5 * 15) % 64] : colors[random() % 64];
            std::uint8_t* p = source.Pixel(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    const std::vector<std::uint16_t> pixels = Decoded(Convert(source));
    ASSERT_EQ(pixels.size(), kPixels);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::uint8_t* p = source.Pixel(x, y);
            EXPECT_EQ(pixels[y * kWidth + x], Rgb555(p[0], p[1], p[2])) << x << "," << y;
        }
    }
}

// The 5-bit level whose widened value is nearest, by trying them all.
std::uint32_t NearestLevelOf(std::uint8_t v) {
    std::uint32_t best = 0;
    for (std::uint32_t c = 1; c < 32; ++c) {
        // The strict comparison keeps the lower level when two are equally near.
        if (std::abs(WidenChannel(c) - v) < std::abs(WidenChannel(best) - v)) {
            best = c;
        }
    }
    return best;
}

TEST(BestPictureBuilder, SolidColourStaysSolid) {
    const std::vector<Rgb8> colors = {{0, 0, 0}, {13, 200, 77}, {254, 254, 254}, {255, 255, 254}, {128, 128, 128}};
    for (const Rgb8 color : colors) {
        for (const auto& [width, height] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}, {100, 50}, {333, 71}}) {
            SCOPED_TRACE(testing::Message() << int{color.r} << "," << int{color.g} << "," << int{color.b} << " at "
                                            << width << " x " << height);
            const std::vector<std::uint16_t> pixels = Decoded(Convert(Filled(width, height, color)));
            ASSERT_EQ(pixels.size(), kPixels);
            EXPECT_EQ(std::set<std::uint16_t>(pixels.begin(), pixels.end()).size(), 1u);
            // The level nearest on each channel (of two equally near, either);
            // never white, but one level below it on one channel.
            const std::uint16_t nearest = static_cast<std::uint16_t>(
                NearestLevelOf(color.r) << 10 | NearestLevelOf(color.g) << 5 | NearestLevelOf(color.b));
            if (nearest != 0x7FFF) {
                const Rgb8 shown = WidenRgb555(pixels[0]);
                const Rgb8 best = WidenRgb555(nearest);
                EXPECT_EQ(std::abs(shown.r - color.r), std::abs(best.r - color.r)) << pixels[0];
                EXPECT_EQ(std::abs(shown.g - color.g), std::abs(best.g - color.g)) << pixels[0];
                EXPECT_EQ(std::abs(shown.b - color.b), std::abs(best.b - color.b)) << pixels[0];
            } else {
                EXPECT_TRUE(pixels[0] == 0x7BFF || pixels[0] == 0x7FDF || pixels[0] == 0x7FFE) << pixels[0];
            }
        }
    }
}

// Whether every source pixel that touches target pixel (tx, ty) is white.
bool FootprintAllWhite(Source& source, std::uint32_t tx, std::uint32_t ty) {
    // Source pixel x touches target column tx when [x, x + 1) and
    // [tx * W / 100, (tx + 1) * W / 100) overlap; in whole numbers:
    // x * 100 < (tx + 1) * W and (x + 1) * 100 > tx * W.
    for (std::uint32_t y = 0; y < source.height; ++y) {
        // The row test is the same overlap with height and kHeight. As an example for columns, at
        // W = 333 target column 0 touches x = 0 to 3 and column 1 touches x = 3 to 6, so pixel 3
        // counts for both. The comparisons are strict, so at W = 100 column 5 touches x = 5 alone
        // and not the neighbours that merely share an edge.
        if (!(std::uint64_t{y} * kHeight < std::uint64_t{ty + 1} * source.height &&
              std::uint64_t{y + 1} * kHeight > std::uint64_t{ty} * source.height)) {
            continue;
        }
        for (std::uint32_t x = 0; x < source.width; ++x) {
            if (std::uint64_t{x} * kWidth < std::uint64_t{tx + 1} * source.width &&
                std::uint64_t{x + 1} * kWidth > std::uint64_t{tx} * source.width) {
                const std::uint8_t* p = source.Pixel(x, y);
                if (p[0] != 255 || p[1] != 255 || p[2] != 255) {
                    return false;
                }
            }
        }
    }
    return true;
}

TEST(BestPictureBuilder, WhiteOnlyWhereEveryTouchingSourcePixelIsWhite) {
    // White areas with ragged edges, single near-white pixels inside them,
    // and a gradient that runs up to white without reaching it; sizes that
    // divide unevenly into 100 x 50, larger and smaller.
    for (const auto& [width, height] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{333, 171}, {100, 50}, {41, 23}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        Source source = PhotoLike(width, height, width);
        std::mt19937 random(height);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint8_t* p = source.Pixel(x, y);
                // The random 0 to 4 makes the edge ragged: at width 333 every pixel up to x = 161
                // is white, none from x = 166 on is set here, and those between vary by row.
                if (x + random() % 5 < width / 2) {
                    p[0] = p[1] = p[2] = 255;
                    if (random() % 97 == 0) {
                        // One step down on one channel is enough to make the pixel not white, so
                        // each target pixel that it touches must avoid 0x7FFF.
                        p[random() % 3] = 254;
                    }
                } else if (y < height / 3) {
                    p[0] = p[1] = 255;
                    // Blue ends at 254, so this area has no white pixel although red and green are
                    // full.
                    p[2] = static_cast<std::uint8_t>(250 + random() % 5);
                }
            }
        }
        const std::vector<std::uint16_t> pixels = Decoded(Convert(source));
        ASSERT_EQ(pixels.size(), kPixels);
        std::uint32_t whites = 0;
        for (std::uint32_t ty = 0; ty < kHeight; ++ty) {
            for (std::uint32_t tx = 0; tx < kWidth; ++tx) {
                const bool white = pixels[ty * kWidth + tx] == 0x7FFF;
                whites += white;
                // Equality fails both for white in the wrong place and for white that is lost. The
                // footprint reads the actual source, so a pixel that PhotoLike happens to make
                // white is counted correctly too.
                EXPECT_EQ(white, FootprintAllWhite(source, tx, ty)) << tx << "," << ty;
            }
        }
        // Without any white the comparison above would pass and leave half of the rule untested.
        EXPECT_GT(whites, 0u);
    }
    // Nothing white at all: no pixel may show white, however light.
    Source light = Filled(250, 130, Rgb8{255, 255, 254});
    // The lone white pixel falls in target pixel (1, 1), which covers source columns 2 to 4 and
    // rows 2 to 5. The other 11 pixels there are not white, so the target must not be either.
    light.Pixel(3, 3)[2] = 255;
    const std::vector<std::uint16_t> pixels = Decoded(Convert(light));
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), std::uint16_t{0x7FFF}), 0);
}

// A smooth two-colour gradient at 100 x 50, averaged over 3 x 3 pixels the
// way a viewer's eye blurs it; and the same of the picture's shown colours.
std::vector<double> Blurred3x3(const std::vector<double>& plane) {
    // The outermost rows and columns have no full 3 x 3 neighbourhood and stay 0. They do so in
    // both planes being compared, so they add nothing to the error.
    std::vector<double> out(kPixels, 0);
    for (std::uint32_t y = 1; y + 1 < kHeight; ++y) {
        for (std::uint32_t x = 1; x + 1 < kWidth; ++x) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    // dy and dx are converted to unsigned here, and -1 wraps. The sums still come
                    // out right because x and y start at 1.
                    out[y * kWidth + x] += plane[(y + dy) * kWidth + x + dx] / 9;
                }
            }
        }
    }
    return out;
}

TEST(BestPictureBuilder, DitherLevelTradesBandsForTone) {
    // A slow ramp of green and red (the blue fixed): far more shades than
    // 64 colours hold, so that undithered it falls into bands.
    Source ramp = Filled(kWidth, kHeight, Rgb8{0, 0, 90});
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            ramp.Pixel(x, y)[0] = static_cast<std::uint8_t>(40 + x * 170 / kWidth);
            ramp.Pixel(x, y)[1] = static_cast<std::uint8_t>(30 + y * 200 / kHeight);
        }
    }
    std::vector<double> want[2];
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        want[0].push_back(ramp.rgb[i * 3]);
        want[1].push_back(ramp.rgb[i * 3 + 1]);
    }
    const auto errors = [&](float level) {
        BestPictureSettings settings = DefaultBestPictureSettings();
        settings.ditherLevel = level;
        // Each pixel's own error in RGB alone, as measured here, and the
        // palette's words alone, which the levels share.
        settings.search.perceptualWeight = 0;
        settings.search.flatWeight = 0;
        settings.search.pairMoves = false;
        const std::vector<std::uint16_t> words = Decoded(Convert(ramp, 0, settings));
        double sharp = 0;
        double blurred = 0;
        for (int c = 0; c < 2; ++c) {
            std::vector<double> shown;
            for (std::uint32_t i = 0; i < kPixels; ++i) {
                const Rgb8 rgb = WidenRgb555(words[i]);
                shown.push_back(c == 0 ? rgb.r : rgb.g);
                sharp += (shown[i] - want[c][i]) * (shown[i] - want[c][i]);
            }
            const std::vector<double> a = Blurred3x3(shown);
            const std::vector<double> b = Blurred3x3(want[c]);
            for (std::uint32_t i = 0; i < kPixels; ++i) {
                blurred += (a[i] - b[i]) * (a[i] - b[i]);
            }
        }
        return std::pair{sharp, blurred};
    };
    const auto [noneSharp, noneBlurred] = errors(0);
    const auto [defaultSharp, defaultBlurred] = errors(DefaultBestPictureSettings().ditherLevel);
    const auto [fullSharp, fullBlurred] = errors(1);
    // Each level up keeps more of the tone through the blur, for a little
    // more error pixel by pixel.
    EXPECT_LT(defaultBlurred, noneBlurred * 0.8);
    EXPECT_LT(fullBlurred, defaultBlurred);
    EXPECT_LE(noneSharp, defaultSharp);
    EXPECT_LE(defaultSharp, fullSharp);
}

// Without dithering each pixel takes its nearest palette word; the pair
// table's own words only bring pixels nearer still, as a whole.
TEST(BestPictureBuilder, DitherLevelNoneGivesEachPixelItsNearestWord) {
    const Source source = PhotoLike(kWidth, kHeight, 9);
    double total[2] = {};
    for (const bool pairReferences : {false, true}) {
        BestPictureSettings settings = DefaultBestPictureSettings();
        settings.ditherLevel = 0;
        // Distances as the palette measures them alone.
        settings.search.perceptualWeight = 0;
        settings.search.flatWeight = 0;
        settings.search.pairMoves = pairReferences;
        const Converted converted = Convert(source, 0, settings);
        const LaidOutPicture& picture = converted.picture;
        const std::vector<std::uint16_t> shown = Decoded(converted);
        const ChannelWeights& w = settings.palette.weights;
        for (std::uint32_t i = 0; i < kPixels; ++i) {
            const ColorF c{float(source.rgb[i * 3]), float(source.rgb[i * 3 + 1]), float(source.rgb[i * 3 + 2])};
            total[pairReferences] += w.Distance(c, ShownColor(shown[i]));
            if (pairReferences) {
                continue;
            }
            float nearest = w.Distance(c, ShownColor(picture.paletteWords[0]));
            for (std::uint32_t k = 1; k < picture.paletteCount; ++k) {
                nearest = std::min(nearest, w.Distance(c, ShownColor(picture.paletteWords[k])));
            }
            EXPECT_FLOAT_EQ(w.Distance(c, ShownColor(shown[i])), nearest) << i;
        }
    }
    EXPECT_LT(total[1], total[0] * 0.97) << "the pair table's words brought no pixel nearer";
}

}  // namespace
