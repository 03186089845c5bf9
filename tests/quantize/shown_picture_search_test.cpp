#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "paircode/pair_dictionary.h"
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

std::uint16_t NearestIndex(const ColorF& c, const IndexedPicture& picture, std::uint32_t count,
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
    bool pairWords = true;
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
    settings.pairWords = c.pairWords;
    return settings;
}

std::unique_ptr<IndexedPicture> PictureOf(const std::vector<std::uint16_t>& words) {
    auto picture = std::make_unique<IndexedPicture>();
    std::copy(words.begin(), words.end(), picture->paletteWords);
    picture->paletteCount = static_cast<std::uint32_t>(words.size());
    return picture;
}

// The pair table's words as the writer's own: its values' palette words.
std::unique_ptr<PairEntryWords> WritersWords(const IndexedPicture& picture) {
    auto words = std::make_unique<PairEntryWords>();
    SetPaletteWordsAsPairWords(picture, *words);
    return words;
}

// The words a decoder shows for the picture's file.
std::vector<std::uint16_t> Shown(const IndexedPicture& picture, const PairEntryWords& pairWords) {
    std::uint8_t file[kLargestFileSize];
    const std::size_t size = WriteIndexedPictureWithPairWords(picture, pairWords, file, sizeof file);
    DecodedPicture decoded;
    EXPECT_NE(size, 0u);
    const Error fault = DecodePictureFile(file, size, decoded);
    EXPECT_FALSE(fault) << fault.Message();
    return decoded.pixels;
}

// The unordered pairs that the pair coding puts in its table.
std::set<std::pair<std::uint32_t, std::uint32_t>> TablePairs(const IndexedPicture& picture) {
    const auto tables = std::make_unique<PairCodingTables>();
    EXPECT_TRUE(BuildPairDictionary(*tables, picture.indices, kWidth, kHeight));
    std::set<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (const PairEntry& entry : tables->PairDictionary) {
        if (entry.first != entry.second) {
            pairs.insert({std::min(entry.first, entry.second), std::max(entry.first, entry.second)});
        }
    }
    return pairs;
}

// The error is measured on the decoded file, not on the search's own
// account of it: a pass that misjudged which pixels the pair coding puts in
// pair references, or let the table change, would show here as a rise.
TEST(ShownPictureSearch, ErrorOfTheDecodedFileNeverRisesAndWordsStayValid) {
    const std::vector<ColorF> pixels = MixedPicture();
    const std::vector<std::uint8_t> none(pixels.size(), 0);
    const std::vector<Case> cases = {
        {.pairWords = false},
        {.refit = false},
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
                                            << c.refit << ", pair words " << c.pairWords << ", " << count << " words");
            const ShownSearchSettings settings = Settings(c);
            const auto picture = PictureOf(SpreadWords(count, count));
            // Start from an arbitrary mapping, as far from good as can be,
            // with pairs of neighbours alternating often.
            for (std::uint32_t i = 0; i < kPixels; ++i) {
                picture->indices[i] = static_cast<std::uint16_t>((i * 7 + i / 3) % count);
            }
            const auto pairWords = WritersWords(*picture);
            double error = ShownPictureError(pixels, none, *picture, *pairWords, settings);
            // One pass at a time, so that every pass is checked.
            for (int pass = 0; pass < 5; ++pass) {
                RefineShownPicture(pixels, none, count, settings, *picture, *pairWords);
                const double next = ShownPictureError(pixels, none, *picture, *pairWords, settings);
                EXPECT_LE(next, error * (1 + 1e-6)) << "pass " << pass;
                if (pass == 0) {
                    EXPECT_LT(next, error * 0.95) << "the first pass hardly helped";
                }
                error = next;
            }
            EXPECT_TRUE(std::all_of(picture->indices, picture->indices + kPixels,
                                    [&](std::uint16_t i) { return i < count; }));
            EXPECT_EQ(std::set<std::uint16_t>(picture->paletteWords, picture->paletteWords + count).size(), count)
                << "palette words merged";
            const std::vector<std::uint16_t> shown = Shown(*picture, *pairWords);
            EXPECT_EQ(std::count(shown.begin(), shown.end(), kWhiteWord), 0);
        }
    }
}

// While pairs outside the table occur, the table's pairs stay; while every
// pair that occurs is in it, pairs come and go with the picture. Either way
// the error of the decoded file fell (checked above), so the search weighed
// the table that the file holds.
TEST(ShownPictureSearch, TheTableKeepsItsPairsWhileOthersOccur) {
    const std::vector<ColorF> pixels = MixedPicture();
    const std::vector<std::uint8_t> none(pixels.size(), 0);
    const auto picture = PictureOf(SpreadWords(64, 3));
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        picture->indices[i] = static_cast<std::uint16_t>((i * 5 + i / 7) % 64);
    }
    const auto before = TablePairs(*picture);
    const auto pairWords = WritersWords(*picture);
    RefineShownPicture(pixels, none, 64, Settings({.passes = 4}), *picture, *pairWords);
    EXPECT_EQ(TablePairs(*picture), before);
}

TEST(ShownPictureSearch, WithoutBlurEachPixelTakesItsNearestWord) {
    const std::vector<ColorF> pixels = MixedPicture();
    const std::vector<std::uint8_t> none(pixels.size(), 0);
    const ShownSearchSettings settings = Settings({.sharpness = 1, .blur = 0, .passes = 3, .refit = false,
                                                   .pairWords = false});
    const auto picture = PictureOf(SpreadWords(24, 3));
    std::fill(picture->indices, picture->indices + kPixels, std::uint16_t{5});
    const auto pairWords = WritersWords(*picture);
    RefineShownPicture(pixels, none, 24, settings, *picture, *pairWords);
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        const std::uint16_t nearest = NearestIndex(pixels[i], *picture, 24, settings.weights);
        // Ties may go either way.
        EXPECT_FLOAT_EQ(settings.weights.Distance(pixels[i], ShownColor(picture->paletteWords[picture->indices[i]])),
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
    for (const bool pairWords : {false, true}) {
        for (const float share : {0.25f, 0.5f}) {
            SCOPED_TRACE(testing::Message() << "share " << share << ", pair words " << pairWords);
            const float grey = low + share * (high - low);
            const std::vector<ColorF> pixels(kPixels, ColorF{grey, grey, grey});
            const std::vector<std::uint8_t> none(pixels.size(), 0);
            const auto picture = PictureOf(words);
            for (std::uint32_t i = 0; i < kPixels; ++i) {
                picture->indices[i] = static_cast<std::uint16_t>(i % 2);
            }
            const auto shownWords = WritersWords(*picture);
            const ShownSearchSettings settings =
                Settings({.sharpness = 0.2f, .blur = 1, .passes = 8, .refit = false, .pairWords = pairWords});
            RefineShownPicture(pixels, none, 2, settings, *picture, *shownWords);
            EXPECT_NEAR(MeanShown(Shown(*picture, *shownWords)), grey, 0.1 * (high - low));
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
    const auto pairWords = WritersWords(*picture);
    RefineShownPicture(pixels, none, 2, Settings({.sharpness = 0.5f, .blur = 1, .passes = 20}), *picture,
                       *pairWords);
    for (const std::uint16_t word : Shown(*picture, *pairWords)) {
        ASSERT_EQ(word, Rgb555FromLevels(20, 5, 9));
    }
}

// Two palette words alternate over a colour that neither is, and cannot
// move (a fixed top row shows both in runs): the pair references that the
// alternation makes take that colour as their own.
TEST(ShownPictureSearch, PairReferencesShowColoursOfTheirOwn) {
    const std::uint16_t wanted = Rgb555FromLevels(10, 20, 30);
    const std::vector<ColorF> pixels(kPixels, ShownColor(wanted));
    std::vector<std::uint8_t> fixed(pixels.size(), 0);
    const auto picture = PictureOf({Rgb555FromLevels(2, 2, 2), Rgb555FromLevels(30, 30, 30)});
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        fixed[i] = i < kWidth ? 1 : 0;
        picture->indices[i] = static_cast<std::uint16_t>(i < kWidth ? i / 2 % 2 : i % 2);
    }
    const auto pairWords = WritersWords(*picture);
    RefineShownPicture(pixels, fixed, 2, Settings({.passes = 6}), *picture, *pairWords);
    EXPECT_EQ(picture->paletteWords[0], Rgb555FromLevels(2, 2, 2));
    EXPECT_EQ(picture->paletteWords[1], Rgb555FromLevels(30, 30, 30));
    const std::vector<std::uint16_t> shown = Shown(*picture, *pairWords);
    EXPECT_EQ(std::count(shown.begin() + kWidth, shown.end(), wanted), kPixels - kWidth);
}

TEST(ShownPictureSearch, FixedPixelsKeepTheirIndexAndShownWord) {
    const std::vector<ColorF> pixels = MixedPicture();
    std::vector<std::uint8_t> fixed(pixels.size(), 0);
    std::vector<std::uint16_t> words = SpreadWords(16, 5);
    words.push_back(kWhiteWord);
    const auto picture = PictureOf(words);
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        picture->indices[i] = NearestIndex(pixels[i], *picture, 16, ChannelWeights{2.5f, 4.0f, 2.5f});
    }
    // Scattered white pixels held to the last index (the key colour's slot,
    // beyond the words searched), so that they stand in pairs with their
    // neighbours; and a band held to word 3, one of the words searched.
    for (std::uint32_t i = 0; i < kPixels; i += 13) {
        fixed[i] = 1;
        picture->indices[i] = 16;
    }
    for (std::uint32_t x = 0; x < kWidth; ++x) {
        fixed[x] = 1;
        picture->indices[x] = 3;
    }
    const std::uint16_t band = words[3];
    const auto pairWords = WritersWords(*picture);
    for (const Case& c : {Case{.passes = 6}, Case{.flatLuma = 1, .flatChroma = 0.5f, .blur = 1, .passes = 6}}) {
        RefineShownPicture(pixels, fixed, 16, Settings(c), *picture, *pairWords);
        EXPECT_EQ(picture->paletteWords[3], band) << "the band's colour moved";
        const std::vector<std::uint16_t> shown = Shown(*picture, *pairWords);
        for (std::uint32_t i = 0; i < kPixels; ++i) {
            if (fixed[i]) {
                EXPECT_EQ(picture->indices[i], i < kWidth ? 3 : 16) << "pixel " << i;
                EXPECT_EQ(shown[i], i < kWidth ? band : kWhiteWord) << "pixel " << i;
            } else {
                EXPECT_LT(picture->indices[i], 16) << "pixel " << i;
                EXPECT_NE(shown[i], kWhiteWord) << "pixel " << i;
            }
        }
    }
}

}  // namespace
