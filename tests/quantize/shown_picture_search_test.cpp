/*
 * Checks a search that improves, in place, the palette index of each pixel and, with refit on, the
 * palette words too. The search needs a full set of indices to start from, so each test builds a
 * picture of 40 by 24 pixels, a list of words and a first mapping, then runs RefineShownPicture
 * and looks at what has changed. ShownPictureError supplies the measure that must not rise. Pixels
 * marked in the fixed array keep their index, and the count passed in says how many of the words
 * the search may choose from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "quantize/shown_color.h"
#include "quantize/shown_picture_search.h"

using namespace pcp;

namespace {

constexpr std::uint32_t kWidth = 40;
constexpr std::uint32_t kHeight = 24;

// A smooth gradient with a noisy patch and a sharp edge: every kind of area
// the search meets in photographs.
std::vector<ColorF> MixedPicture() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-40, 40);
    std::vector<ColorF> pixels;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            // The ramps stay within 0 to 255: r ends at 234, g runs from 40 to 201 and b from 200
            // down to 83. The yellow block covers x from 31 and y up to 12; below it the noisy
            // patch starts at x = 26.
            ColorF c{x * 6.0f, 40 + y * 7.0f, 200 - x * 3.0f};
            if (x > 25 && y > 12) {
                // Braced initialisers run from left to right, so the three draws fall to r, g and
                // b in a fixed order.
                c = ColorF{std::clamp(120 + noise(random), 0.0f, 255.0f), std::clamp(90 + noise(random), 0.0f, 255.0f),
                           std::clamp(60 + noise(random), 0.0f, 255.0f)};
            } else if (x > 30) {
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

// Brute-force reference that looks at one pixel alone. On a tie the lower index stays, since only
// a smaller distance replaces it. `words` must hold at least one entry.
std::uint16_t NearestIndex(const ColorF& c, const std::vector<std::uint16_t>& words, const ChannelWeights& weights) {
    std::uint16_t best = 0;
    for (std::uint16_t k = 1; k < words.size(); ++k) {
        if (weights.Distance(c, ShownColor(words[k])) < weights.Distance(c, ShownColor(words[best]))) {
            best = k;
        }
    }
    return best;
}

ShownSearchSettings Settings(float sharpness, float blurWeight, std::uint32_t passes, bool refit) {
    ShownSearchSettings settings;
    settings.weights = ChannelWeights{2.5f, 4.0f, 2.5f};
    settings.sharpness = sharpness;
    settings.blurWeight = blurWeight;
    settings.passes = passes;
    settings.refitPalette = refit;
    return settings;
}

TEST(ShownPictureSearch, ErrorNeverRisesAndWordsStayValid) {
    const std::vector<ColorF> pixels = MixedPicture();
    const std::vector<std::uint8_t> none(pixels.size(), 0);
    for (const bool refit : {false, true}) {
        for (const float sharpness : {0.05f, 0.5f, 4.0f}) {
            for (const std::uint32_t count : {2u, 16u, 64u}) {
                SCOPED_TRACE(testing::Message() << "refit " << refit << ", sharpness " << sharpness << ", " << count
                                                << " words");
                const ShownSearchSettings settings = Settings(sharpness, 1, 1, refit);
                std::vector<std::uint16_t> words = SpreadWords(count, count);
                // Start from an arbitrary mapping, as far from good as can be.
                std::vector<std::uint16_t> indices(pixels.size());
                for (std::size_t i = 0; i < indices.size(); ++i) {
                    // 7 shares no factor with 2, 16 or 64, so every word is in use at the start:
                    // for 16 words the indices run 0, 7, 14, 5 and so on.
                    indices[i] = static_cast<std::uint16_t>(i * 7 % count);
                }
                // The error belongs to the words and indices as they stand, so it is computed
                // again after each call, which may change both.
                double error = ShownPictureError(pixels, kWidth, kHeight, words.data(), indices.data(), settings);
                // One pass at a time, so that every pass is checked.
                for (int pass = 0; pass < 6; ++pass) {
                    RefineShownPicture(pixels, none, kWidth, kHeight, words.data(), count, settings, indices.data());
                    const double next =
                        ShownPictureError(pixels, kWidth, kHeight, words.data(), indices.data(), settings);
                    // The margin of one millionth allows for rounding in the sums.
                    EXPECT_LE(next, error * (1 + 1e-6)) << "pass " << pass;
                    if (pass == 0) {
                        // Two fixed words leave little to gain; more, a lot.
                        EXPECT_LT(next, error * (count > 2 || refit ? 0.5 : 0.95)) << "the first pass hardly helped";
                    }
                    error = next;
                }
                EXPECT_TRUE(std::all_of(indices.begin(), indices.end(), [&](std::uint16_t i) { return i < count; }));
                // A refit could carry two words to the same level; the set would then be smaller
                // than `count`.
                EXPECT_EQ(std::set<std::uint16_t>(words.begin(), words.end()).size(), count) << "words merged";
                EXPECT_EQ(std::count(words.begin(), words.end(), kWhiteWord), 0);
            }
        }
    }
}

TEST(ShownPictureSearch, WithoutBlurEachPixelTakesItsNearestWord) {
    const std::vector<ColorF> pixels = MixedPicture();
    const std::vector<std::uint8_t> none(pixels.size(), 0);
    // With a blur weight of 0 a pixel's neighbours are expected not to matter, so the brute-force
    // answer for each single pixel serves as the reference.
    const ShownSearchSettings settings = Settings(1, 0, 3, false);
    std::vector<std::uint16_t> words = SpreadWords(24, 3);
    std::vector<std::uint16_t> indices(pixels.size(), 5);
    RefineShownPicture(pixels, none, kWidth, kHeight, words.data(), 24, settings, indices.data());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint16_t nearest = NearestIndex(pixels[i], words, settings.weights);
        // Ties may go either way.
        EXPECT_FLOAT_EQ(settings.weights.Distance(pixels[i], ShownColor(words[indices[i]])),
                        settings.weights.Distance(pixels[i], ShownColor(words[nearest])))
            << "pixel " << i;
    }
}

// A flat area between two words is shown as a mix of both whose mean is
// the area's colour: the tone survives the palette, as in a halftone.
TEST(ShownPictureSearch, FlatAreaBetweenTwoWordsKeepsItsToneThroughTheBlur) {
    const std::uint16_t words[2] = {Rgb555FromLevels(8, 8, 8), Rgb555FromLevels(12, 12, 12)};
    const float low = ShownColor(words[0]).r;
    const float high = ShownColor(words[1]).r;
    for (const float share : {0.25f, 0.5f}) {
        // A share of 0.25 calls for a quarter of the pixels on the high word. The tolerance below,
        // a tenth of the gap, lets the share found lie between 0.15 and 0.35.
        const float grey = low + share * (high - low);
        const std::vector<ColorF> pixels(std::size_t{kWidth} * kHeight, ColorF{grey, grey, grey});
        const std::vector<std::uint8_t> none(pixels.size(), 0);
        // All pixels start on one word, the low one for 0.25 and the high one for 0.5, so the mix
        // has to come from the search.
        std::vector<std::uint16_t> indices(pixels.size(), share < 0.5f ? 0 : 1);
        std::uint16_t moved[2] = {words[0], words[1]};
        RefineShownPicture(pixels, none, kWidth, kHeight, moved, 2, Settings(0.2f, 1, 8, false), indices.data());
        // Away from the edges, where the blur sees zero error outside.
        double sum = 0;
        int counted = 0;
        // Leaving out a border of 4 pixels keeps 32 * 16 = 512 pixels for the mean.
        for (std::uint32_t y = 4; y < kHeight - 4; ++y) {
            for (std::uint32_t x = 4; x < kWidth - 4; ++x) {
                sum += ShownColor(moved[indices[y * kWidth + x]]).r;
                ++counted;
            }
        }
        EXPECT_NEAR(sum / counted, grey, 0.1 * (high - low)) << "share " << share;
    }
}

TEST(ShownPictureSearch, RefitMovesAWordToThePixelsThatShowIt) {
    // One word far from the only colour: the refit carries it there, to the
    // colour's own level.
    const ColorF colour = ShownColor(Rgb555FromLevels(20, 5, 9));
    const std::vector<ColorF> pixels(std::size_t{kWidth} * kHeight, colour);
    const std::vector<std::uint8_t> none(pixels.size(), 0);
    std::uint16_t words[2] = {Rgb555FromLevels(2, 2, 2), Rgb555FromLevels(30, 30, 30)};
    // All pixels start on word 0. The check asks only that the word a pixel ends on has the target
    // levels, so either word may be the one that gets there.
    std::vector<std::uint16_t> indices(pixels.size(), 0);
    RefineShownPicture(pixels, none, kWidth, kHeight, words, 2, Settings(0.5f, 1, 20, true), indices.data());
    for (const std::uint16_t i : indices) {
        ASSERT_EQ(words[i], Rgb555FromLevels(20, 5, 9));
    }
}

TEST(ShownPictureSearch, FixedPixelsKeepTheirIndexAndPassNoErrorOn) {
    const std::vector<ColorF> pixels = MixedPicture();
    std::vector<std::uint8_t> fixed(pixels.size(), 0);
    std::vector<std::uint16_t> words = SpreadWords(17, 5);
    std::vector<std::uint16_t> indices(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The nearest word is taken from all 17, so a free pixel may start at index 16, outside
        // the 16 words searched. The search must then move it to an index below 16.
        indices[i] = NearestIndex(pixels[i], words, ChannelWeights{2.5f, 4.0f, 2.5f});
    }
    // A block of pixels held to the last index, which lies beyond the words
    // searched (as the key colour's slot does), and a band held to word 3,
    // one of the words searched.
    for (std::uint32_t y = 5; y < 15; ++y) {
        for (std::uint32_t x = 5; x < 15; ++x) {
            fixed[y * kWidth + x] = 1;
            indices[y * kWidth + x] = 16;
        }
    }
    for (std::uint32_t x = 0; x < kWidth; ++x) {
        fixed[x] = 1;
        indices[x] = 3;
    }
    // Refit is on, so words may move, but fixed pixels show word 3 and it has to keep its colour
    // for them.
    const std::uint16_t band = words[3];
    RefineShownPicture(pixels, fixed, kWidth, kHeight, words.data(), 16, Settings(0.3f, 1, 6, true),
                       indices.data());
    EXPECT_EQ(words[3], band) << "the band's colour moved";
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (fixed[i]) {
            EXPECT_EQ(indices[i], i < kWidth ? 3 : 16) << "pixel " << i;
        } else {
            EXPECT_LT(indices[i], 16) << "pixel " << i;
        }
    }
}

}  // namespace
