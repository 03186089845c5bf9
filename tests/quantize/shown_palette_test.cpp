/*
 * Checks the choice of 15-bit palette words for float colours and the dithering that maps pixels
 * onto such words. Expected results come from brute force, from colours that are exact palette
 * levels, or from rules that any answer must meet, such as distinct words within a limit. Random
 * inputs use fixed seeds, so a failure can be repeated. ChooseShownPalette fills an array of 64
 * words, of which only the first ones, up to the returned count, are read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "quantize/shown_color.h"
#include "quantize/shown_dithering.h"
#include "quantize/shown_palette.h"

using namespace pcp;

namespace {

TEST(ShownColor, NearestLevelIsTheNearestWidenedValue) {
    // Values outside the range count as the nearer end, and NaN counts as 0. The loop adds every
    // 1/64 from 0 to 255, steps that a float holds exactly.
    std::vector<float> values = {-5.0f, 0.0f, 0.3f, 254.6f, 255.0f, 300.0f, std::nanf("")};
    for (int i = 0; i <= 255 * 64; ++i) {
        values.push_back(static_cast<float>(i) / 64.0f);
    }
    for (const float v : values) {
        // Brute force: the level of least distance, the lower of two.
        std::uint32_t expected = 0;
        // std::clamp has no defined result for NaN, so NaN is turned into 0 before it.
        const float clamped = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 255.0f);
        for (std::uint32_t c = 1; c < 32; ++c) {
            if (std::fabs(clamped - WidenChannel(c)) < std::fabs(clamped - WidenChannel(expected))) {
                expected = c;
            }
        }
        EXPECT_EQ(NearestLevel(v), expected) << v;
    }
}

// Draws 15-bit words until `count` different ones other than white are found, then widens them in
// ascending word order. A count above the number of such words would keep the loop going for ever.
std::vector<ColorF> LevelColors(std::uint32_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::set<std::uint16_t> words;
    while (words.size() < count) {
        const auto word = static_cast<std::uint16_t>(random() & 0x7FFF);
        if (word != kWhiteWord) {
            words.insert(word);
        }
    }
    std::vector<ColorF> colors;
    for (const std::uint16_t word : words) {
        colors.push_back(ShownColor(word));
    }
    return colors;
}

TEST(ShownPalette, LevelColoursComeBackExactly) {
    ShownPaletteSettings settings;
    settings.weights = ChannelWeights{2.5f, 4.0f, 2.5f};
    for (const std::uint32_t distinct : {1u, 2u, 17u, 63u, 64u}) {
        std::vector<ColorF> colors = LevelColors(distinct, distinct);
        // Uneven counts: the rare colours must not be merged away.
        for (std::uint32_t i = 0; i < 500; ++i) {
            // Only the first three colours gain pixels: with 17 or more colours, those reach 168,
            // 168 and 167 while the others keep one. The list grows during the loop, but the added
            // entries are copies, so no new colour comes in.
            colors.push_back(colors[i % 3 % colors.size()]);
        }
        std::uint16_t words[64];
        const std::uint32_t count = ChooseShownPalette(colors, 64, settings, words);
        std::set<std::uint16_t> expected;
        for (const ColorF& c : colors) {
            expected.insert(Rgb555FromLevels(NearestLevel(c.r), NearestLevel(c.g), NearestLevel(c.b)));
        }
        EXPECT_EQ(std::set<std::uint16_t>(words, words + count), expected) << distinct;
        // The set hides repeated words, so the count is checked as well. With 64 colours every
        // place is needed.
        EXPECT_EQ(count, distinct);
    }
}

TEST(ShownPalette, WordsAreDistinctNeverWhiteAndWithinTheLimit) {
    std::mt19937 random(9);
    std::uniform_real_distribution<float> channel(200, 255);
    std::vector<ColorF> colors;
    for (int i = 0; i < 3000; ++i) {
        // Crowded near white, where rounding would pick the white word.
        colors.push_back({channel(random), channel(random), channel(random)});
    }
    colors.push_back({255, 255, 255});
    // With a limit of 200 the function must stop at 64 by itself, as the array has no more places.
    for (const std::uint32_t limit : {1u, 5u, 63u, 64u, 200u}) {
        std::uint16_t words[64];
        const std::uint32_t count = ChooseShownPalette(colors, limit, ShownPaletteSettings{}, words);
        EXPECT_LE(count, std::min(limit, 64u));
        EXPECT_GT(count, 0u);
        const std::set<std::uint16_t> distinct(words, words + count);
        EXPECT_EQ(distinct.size(), count);
        EXPECT_EQ(distinct.count(kWhiteWord), 0u);
    }
    std::uint16_t words[64];
    EXPECT_EQ(ChooseShownPalette({}, 64, ShownPaletteSettings{}, words), 0u);
    EXPECT_EQ(ChooseShownPalette(colors, 0, ShownPaletteSettings{}, words), 0u);
}

TEST(ShownPalette, SmallVividSubjectKeepsAColour) {
    // A sky of blues and whites, and a kite of 6 red pixels in 5,000.
    std::mt19937 random(4);
    std::uniform_real_distribution<float> shade(0, 1);
    std::vector<ColorF> colors;
    for (int i = 0; i < 4994; ++i) {
        const float t = shade(random);
        colors.push_back({60 + 190 * t, 120 + 130 * t, 230 + 20 * t});
    }
    // An even split would give each of the 64 places about 78 pixels, so 6 pixels earn no colour
    // by their number alone.
    for (int i = 0; i < 6; ++i) {
        colors.push_back({220, 30, 20});
    }
    ShownPaletteSettings settings;
    settings.weights = ChannelWeights{2.5f, 4.0f, 2.5f};
    std::uint16_t words[64];
    const std::uint32_t count = ChooseShownPalette(colors, 64, settings, words);
    float nearest = 1e9f;
    for (std::uint32_t k = 0; k < count; ++k) {
        nearest = std::min(nearest, ChannelWeights{}.Distance(ShownColor(words[k]), ColorF{220, 30, 20}));
    }
    EXPECT_LT(nearest, 10 * 10);
}

TEST(ShownDithering, FixedPixelsNeitherTakeNorPassError) {
    const std::uint32_t width = 9, height = 7;
    // Only the first two words are offered to the dithering. Index 2 is preset everywhere, so it
    // shows which pixels were left unwritten.
    const std::uint16_t words[] = {Rgb555FromLevels(0, 0, 0), Rgb555FromLevels(31, 31, 30), kWhiteWord};
    std::vector<ColorF> pixels(width * height, ColorF{120, 120, 120});
    std::vector<std::uint8_t> fixed(width * height, 0);
    std::vector<std::uint8_t> likely(width * height, 0);
    // A column of fixed pixels splits the picture: what lies right of it
    // must not depend on what lies left of it.
    for (std::uint32_t y = 0; y < height; ++y) {
        fixed[y * width + 4] = 1;
    }
    ShownDitherSettings settings;
    std::vector<std::uint16_t> first(width * height, 2);
    DitherToShownPalette(pixels, fixed, likely, width, height, words, 2, settings, first.data());
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            // Changes only the left part, so that error crossing the fixed column could show up in
            // columns 5 to 8 of the second run.
            pixels[y * width + x] = ColorF{250, 250, 250};
        }
    }
    std::vector<std::uint16_t> second(width * height, 2);
    DitherToShownPalette(pixels, fixed, likely, width, height, words, 2, settings, second.data());
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t i = y * width + x;
            if (x == 4) {
                EXPECT_EQ(first[i], 2u);
                EXPECT_EQ(second[i], 2u);
            } else if (x > 4) {
                EXPECT_EQ(first[i], second[i]) << x << "," << y;
            } else {
                EXPECT_LT(first[i], 2u);
            }
        }
    }
    // Grey between black and near white: diffusion mixes the two.
    const auto whites = std::count(first.begin(), first.end(), 1);
    EXPECT_GT(whites, 0);
    // 63 pixels less 7 fixed ones leave 56, so at least one free pixel must not be near white.
    EXPECT_LT(whites, static_cast<long>(width * height - height));
}

}  // namespace
