/*
 * Checks a nearest-colour search over float coordinates that starts from a guessed index. Build
 * takes the palette as three separate arrays, and Nearest returns the index along with the best
 * and, on request, the second-best squared distance. Scan gives the reference answer for random
 * palettes and queries. The remaining tests pin ties, half gaps and palettes of one or no colours.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "quantize/palette_search.h"

using namespace pcp;

namespace {

// Colour k is (x[k], y[k], z[k]), so the three vectors must have equal length.
struct Palette {
    std::vector<float> x, y, z;
};

// The answer of a plain scan in index order.
std::uint32_t Scan(const Palette& p, const float* q, float& best, float& second) {
    // Infinity remains in second for a single colour, and in both for an empty palette.
    best = second = std::numeric_limits<float>::infinity();
    std::uint32_t found = 0;
    for (std::uint32_t k = 0; k < p.x.size(); ++k) {
        const float dx = q[0] - p.x[k];
        const float dy = q[1] - p.y[k];
        const float dz = q[2] - p.z[k];
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
            // The old best has to move to second before it is overwritten.
            second = best;
            best = d;
            found = k;
        } else if (d < second) {
            // A colour that ties with the best lands here, so second may equal best while the
            // lower index is kept.
            second = d;
        }
    }
    return found;
}

TEST(PaletteSearch, FindsWhatAScanFindsFromAnyGuess) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(0, 400);
    for (const std::uint32_t count : {1u, 2u, 3u, 17u, 40u, 64u}) {
        for (int trial = 0; trial < 20; ++trial) {
            Palette p;
            for (std::uint32_t k = 0; k < count; ++k) {
                // Clustered palettes too, where walks run long.
                const float spread = trial % 2 == 0 ? 1.0f : 0.05f;
                p.x.push_back(coordinate(random) * spread);
                p.y.push_back(coordinate(random) * spread);
                p.z.push_back(coordinate(random));
            }
            PaletteSearch search;
            search.Build(p.x.data(), p.y.data(), p.z.data(), count);
            for (int query = 0; query < 50; ++query) {
                const float q[3] = {coordinate(random), coordinate(random), coordinate(random)};
                float best, second, expectedBest, expectedSecond;
                const std::uint32_t expected = Scan(p, q, expectedBest, expectedSecond);
                const std::uint32_t guess = static_cast<std::uint32_t>(random() % count);
                // The guess may affect the work done but never the answer. Distances are compared
                // exactly, so the search has to round just as Scan does.
                EXPECT_EQ(search.Nearest(guess, q[0], q[1], q[2], best), expected);
                EXPECT_EQ(best, expectedBest);
                EXPECT_EQ(search.Nearest(guess, q[0], q[1], q[2], best, second), expected);
                EXPECT_EQ(second, expectedSecond);
            }
        }
    }
}

TEST(PaletteSearch, EqualDistancesGoToTheLowerIndex) {
    // Four colours around the query at the same distance.
    const Palette p{{10, 0, 10, 20}, {0, 10, 20, 10}, {0, 0, 0, 0}};
    PaletteSearch search;
    search.Build(p.x.data(), p.y.data(), p.z.data(), 4);
    // Starting on colour 3, already at the smallest distance, must still lead to index 0.
    for (std::uint32_t guess = 0; guess < 4; ++guess) {
        float best, second;
        EXPECT_EQ(search.Nearest(guess, 10, 10, 0, best, second), 0u);
        EXPECT_EQ(best, 100.0f);
        EXPECT_EQ(second, 100.0f);
    }
}

TEST(PaletteSearch, HalfGapAndEdgeCases) {
    const Palette p{{0, 6, 6}, {0, 8, 108}, {0, 0, 0}};
    PaletteSearch search;
    search.Build(p.x.data(), p.y.data(), p.z.data(), 3);
    // Half the plain, not squared, distance to the nearest other colour: (0, 0) and (6, 8) are 10
    // apart. A query closer to a colour than this cannot be nearer to another.
    EXPECT_EQ(search.HalfGap(0), 5.0f);
    EXPECT_EQ(search.HalfGap(2), 50.0f);
    float best, second;
    // A guess out of range is taken as 0, not read past the palette.
    EXPECT_EQ(search.Nearest(200, 6, 99, 0, best), 2u);

    search.Build(p.x.data(), p.y.data(), p.z.data(), 1);
    EXPECT_EQ(search.Nearest(0, 50, 50, 50, best, second), 0u);
    EXPECT_EQ(second, std::numeric_limits<float>::infinity());
    EXPECT_EQ(search.HalfGap(0), std::numeric_limits<float>::infinity());

    // With no colours the index is still 0, so only the infinite distance shows that nothing was
    // found.
    search.Build(p.x.data(), p.y.data(), p.z.data(), 0);
    EXPECT_EQ(search.Nearest(0, 1, 2, 3, best), 0u);
    EXPECT_EQ(best, std::numeric_limits<float>::infinity());
}

}  // namespace
