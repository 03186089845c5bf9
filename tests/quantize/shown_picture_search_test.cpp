#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "paircode/laid_out_picture.h"
#include "paircode/picture_decoder.h"
#include "quantize/shown_color.h"
#include "quantize/shown_picture_search.h"

using namespace pcp;
using namespace pcp::picture_format;

namespace {

// A smooth gradient with a noisy patch and a sharp edge: every kind of area
// the search meets in photographs.
std::vector<ColorF> MixedPicture() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-40, 40);
    std::vector<ColorF> pixels;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            ColorF c{x * 2.5f, 40 + y * 4.0f, 200 - x * 1.5f};
            if (x > 60 && y > 25) {
                c = ColorF{std::clamp(120 + noise(random), 0.0f, 255.0f), std::clamp(90 + noise(random), 0.0f, 255.0f),
                           std::clamp(60 + noise(random), 0.0f, 255.0f)};
            } else if (x > 80) {
                c = ColorF{250, 240, 10};
            }
            pixels.push_back(c);
        }
    }
    return pixels;
}

// Distinct words spread over the colour cube, never white.
std::vector<std::uint16_t> SpreadWords(std::uint32_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::set<std::uint16_t> words;
    while (words.size() < count) {
        const auto word = static_cast<std::uint16_t>(random() & 0x7FFF);
        if (word != kWhiteWord) {
            words.insert(word);
        }
    }
    return {words.begin(), words.end()};
}

std::uint16_t NearestIndex(const ColorF& c, const LaidOutPicture& picture, std::uint32_t count,
                           const ChannelWeights& weights) {
    std::uint16_t best = 0;
    for (std::uint16_t k = 1; k < count; ++k) {
        if (weights.Distance(c, ShownColor(picture.paletteWords[k])) <
            weights.Distance(c, ShownColor(picture.paletteWords[best]))) {
            best = k;
        }
    }
    return best;
}

struct Case {
    float sharpness = 0.125f;
    float perceptual = 0;
    float flatLuma = 0;
    float flatChroma = 0;
    float blur = 0.25f;
    std::uint32_t passes = 1;
    bool refit = true;
    bool pairMoves = true;
    std::uint32_t swaps = 0;
};

ShownSearchSettings Settings(const Case& c) {
    ShownSearchSettings settings;
    settings.weights = ChannelWeights{2.5f, 4.0f, 2.5f};
    settings.sharpness = c.sharpness;
    settings.perceptualWeight = c.perceptual;
    settings.flatWeight = c.flatLuma;
    settings.flatChromaShare = c.flatChroma;
    settings.blurWeight = c.blur;
    settings.passes = c.passes;
    settings.refitWords = c.refit;
    settings.pairMoves = c.pairMoves;
    settings.swaps = c.swaps;
    return settings;
}

std::unique_ptr<LaidOutPicture> PictureOf(const std::vector<std::uint16_t>& words) {
    auto picture = std::make_unique<LaidOutPicture>();
    std::copy(words.begin(), words.end(), picture->paletteWords);
    picture->paletteCount = static_cast<std::uint32_t>(words.size());
    return picture;
}

// The words a decoder shows for the picture's file.
std::vector<std::uint16_t> Shown(const LaidOutPicture& picture) {
    std::uint8_t file[kLargestFileSize];
    const std::size_t size = WriteLaidOutPicture(picture, file, sizeof file);
    DecodedPicture decoded;
    EXPECT_NE(size, 0u);
    const Error fault = DecodePictureFile(file, size, decoded);
    EXPECT_FALSE(fault) << fault.Message();
    return decoded.pixels;
}

// The picture as the pair coding lays out these indices: references where
// its table and walk put them, showing palette words.
void LayOut(const std::vector<std::uint16_t>& indices, LaidOutPicture& picture) {
    const auto indexed = std::make_unique<IndexedPicture>();
    std::copy(picture.paletteWords, picture.paletteWords + kPaletteWords, indexed->paletteWords);
    indexed->paletteCount = picture.paletteCount;
    std::copy(indices.begin(), indices.end(), indexed->indices);
    ASSERT_TRUE(LayOutAsPairCoded(*indexed, picture));
}

// The error is measured on the decoded file, not on the search's own
// account of it: a pass that misjudged which pixels a change takes out of a
// reference, or what they show then, would show here as a rise.
TEST(ShownPictureSearch, ErrorOfTheDecodedFileNeverRisesAndWordsStayValid) {
    const std::vector<ColorF> pixels = MixedPicture();
    const std::vector<std::uint8_t> none(pixels.size(), 0);
    const std::vector<Case> cases = {
        {.pairMoves = false},
        {.refit = false},
        {.swaps = 40},
        {},
        {.sharpness = 0.02f},
        {.sharpness = 2.0f, .blur = 0},
        {.perceptual = 0.9f},
        {.perceptual = 2.5f, .flatLuma = 0.3f},
        {.perceptual = 1.1f, .flatLuma = 0.9f, .flatChroma = 0.4f, .blur = 0.45f},
        {.flatLuma = 2.0f, .blur = 1.0f},
    };
    for (const Case& c : cases) {
        for (const std::uint32_t count : {2u, 16u, 64u}) {
            SCOPED_TRACE(testing::Message() << "sharpness " << c.sharpness << ", perceptual " << c.perceptual
                                            << ", flat " << c.flatLuma << " (colour " << c.flatChroma << "), blur "
                                            << c.blur << ", refit "
                                            << c.refit << ", pair moves " << c.pairMoves << ", swaps " << c.swaps
                                            << ", " << count << " words");
            const ShownSearchSettings settings = Settings(c);
            const auto picture = PictureOf(SpreadWords(count, count));
            // Start from an arbitrary mapping, as far from good as can be,
            // with pairs of neighbours alternating often.
            std::vector<std::uint16_t> indices(kPixels);
            for (std::uint32_t i = 0; i < kPixels; ++i) {
                indices[i] = static_cast<std::uint16_t>((i * 7 + i / 3) % count);
            }
            LayOut(indices, *picture);
            double error = ShownPictureError(pixels, none, *picture, settings);
            // One pass at a time, so that every pass is checked.
            for (int pass = 0; pass < 5; ++pass) {
                RefineShownPicture(pixels, none, count, settings, *picture);
                const double next = ShownPictureError(pixels, none, *picture, settings);
                EXPECT_LE(next, error * (1 + 1e-6)) << "pass " << pass;
                if (pass == 0) {
                    EXPECT_LT(next, error * 0.95) << "the first pass hardly helped";
                }
                error = next;
            }
            EXPECT_TRUE(ReferencesAreWhole(*picture));
            EXPECT_TRUE(std::all_of(picture->cells, picture->cells + kPixels,
                                    [&](std::uint8_t cell) { return IsPairCell(cell) || cell < count; }));
            EXPECT_EQ(std::set<std::uint16_t>(picture->paletteWords, picture->paletteWords + count).size(), count)
                << "palette words merged";
            const std::vector<std::uint16_t> shown = Shown(*picture);
            EXPECT_EQ(std::count(shown.begin(), shown.end(), kWhiteWord), 0);
        }
    }
}

TEST(ShownPictureSearch, WithoutBlurEachPixelTakesItsNearestWord) {
    const std::vector<ColorF> pixels = MixedPicture();
    const std::vector<std::uint8_t> none(pixels.size(), 0);
    const ShownSearchSettings settings = Settings({.sharpness = 1, .blur = 0, .passes = 3, .refit = false,
                                                   .pairMoves = false});
    const auto picture = PictureOf(SpreadWords(24, 3));
    std::fill(picture->cells, picture->cells + kPixels, std::uint8_t{5});
    RefineShownPicture(pixels, none, 24, settings, *picture);
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        const std::uint16_t nearest = NearestIndex(pixels[i], *picture, 24, settings.weights);
        // Ties may go either way.
        EXPECT_FLOAT_EQ(settings.weights.Distance(pixels[i], ShownColor(picture->paletteWords[picture->cells[i]])),
                        settings.weights.Distance(pixels[i], ShownColor(picture->paletteWords[nearest])))
            << "pixel " << i;
    }
}

// The mean of the row's middle, as shown.
double MeanShown(const std::vector<std::uint16_t>& shown) {
    double sum = 0;
    int counted = 0;
    for (std::uint32_t y = 6; y < kHeight - 6; ++y) {
        for (std::uint32_t x = 6; x < kWidth - 6; ++x) {
            sum += ShownColor(shown[y * kWidth + x]).r;
            ++counted;
        }
    }
    return sum / counted;
}

// A flat area between two words is shown as a mix of both whose mean is the
// area's colour: the tone survives the palette, as in a halftone. With words
// of their own, pair references show it more exactly still.
TEST(ShownPictureSearch, FlatAreaBetweenTwoWordsKeepsItsToneThroughTheBlur) {
    const std::vector<std::uint16_t> words = {Rgb555FromLevels(8, 8, 8), Rgb555FromLevels(12, 12, 12)};
    const float low = ShownColor(words[0]).r;
    const float high = ShownColor(words[1]).r;
    for (const bool pairMoves : {false, true}) {
        for (const float share : {0.25f, 0.5f}) {
            SCOPED_TRACE(testing::Message() << "share " << share << ", pair moves " << pairMoves);
            const float grey = low + share * (high - low);
            const std::vector<ColorF> pixels(kPixels, ColorF{grey, grey, grey});
            const std::vector<std::uint8_t> none(pixels.size(), 0);
            const auto picture = PictureOf(words);
            for (std::uint32_t i = 0; i < kPixels; ++i) {
                picture->cells[i] = static_cast<std::uint8_t>(i % 2);
            }
            const ShownSearchSettings settings =
                Settings({.sharpness = 0.2f, .blur = 1, .passes = 8, .refit = false, .pairMoves = pairMoves});
            RefineShownPicture(pixels, none, 2, settings, *picture);
            EXPECT_NEAR(MeanShown(Shown(*picture)), grey, 0.1 * (high - low));
        }
    }
}

TEST(ShownPictureSearch, RefitMovesAWordToThePixelsThatShowIt) {
    // One word far from the only colour: the refit carries it there, to the
    // colour's own level.
    const ColorF colour = ShownColor(Rgb555FromLevels(20, 5, 9));
    const std::vector<ColorF> pixels(kPixels, colour);
    const std::vector<std::uint8_t> none(pixels.size(), 0);
    const auto picture = PictureOf({Rgb555FromLevels(2, 2, 2), Rgb555FromLevels(30, 30, 30)});
    RefineShownPicture(pixels, none, 2, Settings({.sharpness = 0.5f, .blur = 1, .passes = 20}), *picture);
    for (const std::uint16_t word : Shown(*picture)) {
        ASSERT_EQ(word, Rgb555FromLevels(20, 5, 9));
    }
}

// Two palette words over a colour that neither is, and that cannot move (a
// fixed top row shows both in runs). Starting from the pair coding's
// references of the alternating words, the entries take that colour as
// their own, and references, free to stand at any two neighbours, cover
// every pixel. Starting without any reference, the passes have no entry
// to fit; random swaps bring one in (each pixel's own error alone, so
// that no mix of the two words seen through the blur stands in the way).
TEST(ShownPictureSearch, PairReferencesShowColoursOfTheirOwnAnywhere) {
    const std::uint16_t wanted = Rgb555FromLevels(10, 20, 30);
    const std::vector<ColorF> pixels(kPixels, ShownColor(wanted));
    std::vector<std::uint8_t> fixed(pixels.size(), 0);
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "from no references, swaps" : "from the pair coding's references");
        const auto picture = PictureOf({Rgb555FromLevels(2, 2, 2), Rgb555FromLevels(30, 30, 30)});
        std::vector<std::uint16_t> indices(kPixels);
        for (std::uint32_t i = 0; i < kPixels; ++i) {
            fixed[i] = i < kWidth ? 1 : 0;
            indices[i] = static_cast<std::uint16_t>(i < kWidth ? i / 2 % 2 : swapped ? 0 : i % 2);
        }
        LayOut(indices, *picture);
        ASSERT_EQ(std::count_if(picture->cells, picture->cells + kPixels, IsPairCell) != 0, !swapped);
        const Case c = swapped ? Case{.sharpness = 1, .blur = 0, .passes = 6, .swaps = 8} : Case{.passes = 6};
        RefineShownPicture(pixels, fixed, 2, Settings(c), *picture);
        EXPECT_EQ(picture->paletteWords[0], Rgb555FromLevels(2, 2, 2));
        EXPECT_EQ(picture->paletteWords[1], Rgb555FromLevels(30, 30, 30));
        const std::vector<std::uint16_t> shown = Shown(*picture);
        EXPECT_EQ(std::count(shown.begin() + kWidth, shown.end(), wanted), kPixels - kWidth);
    }
}

TEST(ShownPictureSearch, FixedPixelsKeepTheirIndexAndShownWord) {
    const std::vector<ColorF> pixels = MixedPicture();
    std::vector<std::uint8_t> fixed(pixels.size(), 0);
    std::vector<std::uint16_t> words = SpreadWords(16, 5);
    words.push_back(kWhiteWord);
    const auto picture = PictureOf(words);
    std::vector<std::uint16_t> indices(kPixels);
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        indices[i] = NearestIndex(pixels[i], *picture, 16, ChannelWeights{2.5f, 4.0f, 2.5f});
    }
    // Scattered white pixels held to the last index (the key colour's slot,
    // beyond the words searched), so that they stand in pairs with their
    // neighbours; and a band held to word 3, one of the words searched.
    for (std::uint32_t i = 0; i < kPixels; i += 13) {
        fixed[i] = 1;
        indices[i] = 16;
    }
    for (std::uint32_t x = 0; x < kWidth; ++x) {
        fixed[x] = 1;
        indices[x] = 3;
    }
    LayOut(indices, *picture);
    // Fixed pixels stand alone, as the best method lays them out.
    for (std::uint32_t i = 0; i + 1 < kPixels; ++i) {
        if (IsPairCell(picture->cells[i])) {
            if (fixed[i] || fixed[i + 1]) {
                picture->cells[i] = static_cast<std::uint8_t>(indices[i]);
                picture->cells[i + 1] = static_cast<std::uint8_t>(indices[i + 1]);
            }
            ++i;
        }
    }
    const std::uint16_t band = words[3];
    for (const Case& c : {Case{.passes = 6, .swaps = 30},
                          Case{.flatLuma = 1, .flatChroma = 0.5f, .blur = 1, .passes = 6, .swaps = 30}}) {
        RefineShownPicture(pixels, fixed, 16, Settings(c), *picture);
        EXPECT_EQ(picture->paletteWords[3], band) << "the band's colour moved";
        const std::vector<std::uint16_t> shown = Shown(*picture);
        for (std::uint32_t i = 0; i < kPixels; ++i) {
            if (fixed[i]) {
                EXPECT_EQ(picture->cells[i], i < kWidth ? 3 : 16) << "pixel " << i;
                EXPECT_EQ(shown[i], i < kWidth ? band : kWhiteWord) << "pixel " << i;
            } else {
                EXPECT_TRUE(IsPairCell(picture->cells[i]) || picture->cells[i] < 16) << "pixel " << i;
                EXPECT_NE(shown[i], kWhiteWord) << "pixel " << i;
            }
        }
    }
}

}  // namespace
