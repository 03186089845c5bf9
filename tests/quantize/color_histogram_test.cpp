/*
 * Checks how ColorHistogram counts pixels by colour in one bucket per subspace, and how it keeps
 * its list of fixed colours. The tests put colours in one-row pictures, pass them to Accumulate
 * and read a bucket back through Entries. The earlier tests pin single rules with hand-made
 * counts; the last feeds random pictures to the histogram and to ModelAdd and compares the two
 * after each round. Order matters throughout, since an entry's place helps decide which one leaves
 * a full bucket.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/true_color_image.h"
#include "quantize/color_histogram.h"

using namespace pcp;

namespace {

// The last field, value, starts at 0. Bucket entries carry their count in it, fixed colours their
// index.
ColorItem Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 0) { return ColorItem{r, g, b, a, 0}; }

// A single row keeps the pixels in the order of the vector, on which the tests of ties and full
// buckets depend.
TrueColorImage Picture(const std::vector<ColorItem>& pixels) {
    TrueColorImage image(static_cast<std::uint32_t>(pixels.size()), 1, ColorItem{0, 0, 0, 0, 0});
    for (std::uint32_t i = 0; i < pixels.size(); ++i) {
        *image.Pixel(i) = pixels[i];
    }
    return image;
}

// Colour number j of the subspace (r >> 4, g >> 4, b >> 4) = (0, 0, 0).
ColorItem SubspaceZeroColor(std::uint32_t j) {
    // j = 33 gives (1, 2, 0). Keep j below 256: at 256 green becomes 16 and the colour leaves
    // subspace 0.
    return Rgb(static_cast<std::uint8_t>(j & 15), static_cast<std::uint8_t>(j >> 4), 0);
}

struct Entry {
    ColorItem color;
    std::uint32_t count;
};

// Copies the entries in bucket order, so a later Accumulate does not alter the result. A subspace
// without a bucket gives an empty list.
std::vector<Entry> Entries(const ColorHistogram& histogram, std::uint32_t key) {
    std::vector<Entry> entries;
    const SubspaceBucket* bucket = histogram.Bucket(key);
    if (bucket != nullptr) {
        for (std::uint32_t i = 0; i < bucket->length; ++i) {
            entries.push_back({bucket->entries[i], bucket->entries[i].value});
        }
    }
    return entries;
}

// 0x12, 0x34 and 0x56 have the high digits 1, 3 and 5, hence 0x135; changing the low digits to F
// leaves the key alone.
TEST(ColorHistogram, SubspaceKeysUseTheTopFourBitsRedFirst) {
    EXPECT_EQ(ColorHistogram::SubspaceKey(Rgb(0x12, 0x34, 0x56)), 0x135u);
    EXPECT_EQ(ColorHistogram::SubspaceKey(Rgb(0x1F, 0x3F, 0x5F)), 0x135u);
    EXPECT_EQ(ColorHistogram::SubspaceKey(Rgb(255, 255, 255)), 4095u);
}

TEST(ColorHistogram, CountsColoursByRgbOnlyAndKeepsTheFirstAlpha) {
    ColorHistogram histogram;
    std::vector<ColorItem> pixels(5, Rgb(0x12, 0x34, 0x56, 9));
    // Neither a different alpha nor a value already set may split the entry or leak into its
    // count.
    pixels[1].a = 200;
    pixels[2].value = 1234;
    histogram.Accumulate(Picture(pixels));
    const std::vector<Entry> entries = Entries(histogram, 0x135);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].count, 5u);
    EXPECT_EQ(entries[0].color.a, 9);
    EXPECT_EQ(histogram.Bucket(0x135)->pixelCount, 5u);
}

// An entry passes only strictly smaller counts. The counts go from a1 b1 to b2 a1, then to b2 a2
// without a swap.
TEST(ColorHistogram, EqualCountsKeepTheOrderInWhichTheyWereReached) {
    const ColorItem a = SubspaceZeroColor(1);
    const ColorItem b = SubspaceZeroColor(2);
    ColorHistogram histogram;
    histogram.Accumulate(Picture({a, b}));
    EXPECT_TRUE(SameColor(Entries(histogram, 0)[0].color, a));
    histogram.Accumulate(Picture({b}));  // b reaches 2 first and moves ahead
    EXPECT_TRUE(SameColor(Entries(histogram, 0)[0].color, b));
    histogram.Accumulate(Picture({a}));  // a only ties: stays behind
    const std::vector<Entry> entries = Entries(histogram, 0);
    EXPECT_TRUE(SameColor(entries[0].color, b));
    EXPECT_TRUE(SameColor(entries[1].color, a));
    EXPECT_EQ(entries[1].count, 2u);
}

TEST(ColorHistogram, BucketsGrowBy32Entries) {
    std::vector<ColorItem> pixels;
    // 32 colours fill the first allocation exactly and the 33rd forces the growth. Every count is
    // 1, so the entries must still stand in order of arrival afterwards.
    for (std::uint32_t j = 0; j < 33; ++j) {
        pixels.push_back(SubspaceZeroColor(j));
    }
    ColorHistogram histogram;
    histogram.Accumulate(Picture(std::vector<ColorItem>(pixels.begin(), pixels.begin() + 32)));
    EXPECT_EQ(histogram.Bucket(0)->capacity, 32u);
    histogram.Accumulate(Picture({pixels[32]}));
    EXPECT_EQ(histogram.Bucket(0)->capacity, 64u);
    const std::vector<Entry> entries = Entries(histogram, 0);
    ASSERT_EQ(entries.size(), 33u);
    for (std::uint32_t j = 0; j < 33; ++j) {
        EXPECT_TRUE(SameColor(entries[j].color, pixels[j])) << j;
    }
}

// A full bucket whose 256 colours have the given counts, in that order.
void FillBucket(ColorHistogram& histogram, const std::vector<std::uint32_t>& counts) {
    // Each colour comes as one run of pixels. As long as the counts never rise, no colour
    // overtakes an earlier one and entry j holds colour j.
    std::vector<ColorItem> pixels;
    for (std::uint32_t j = 0; j < counts.size(); ++j) {
        pixels.insert(pixels.end(), counts[j], SubspaceZeroColor(j));
    }
    histogram.Accumulate(Picture(pixels));
}

TEST(ColorHistogram, AFullBucketDropsTheFirstRareEntryOfItsLast32) {
    // The last 32 entries start at 224, but 224 to 239 have count 20 and are not rare. Entry 240,
    // with 15, is the first below 16 and leaves, although entry 255 has only 8.
    std::vector<std::uint32_t> counts(256, 20);
    for (std::uint32_t j = 240; j < 256; ++j) {
        counts[j] = 15 - (j - 240) / 2;  // 15, 15, 14, 14, ... non-increasing
    }
    ColorHistogram histogram;
    FillBucket(histogram, counts);
    const std::uint32_t before = histogram.Bucket(0)->pixelCount;
    // Blue 15 occurs in none of the filled colours, yet the key is still 0, so this is a new
    // colour for the full bucket.
    const ColorItem newcomer = Rgb(15, 15, 15);
    histogram.Accumulate(Picture({newcomer}));

    const std::vector<Entry> entries = Entries(histogram, 0);
    ASSERT_EQ(entries.size(), 256u);
    // The dropped colour's 15 pixels stay in pixelCount, which may therefore exceed the sum of the
    // entries' counts.
    EXPECT_EQ(histogram.Bucket(0)->pixelCount, before + 1);
    for (std::uint32_t j = 240; j < 255; ++j) {
        EXPECT_TRUE(SameColor(entries[j].color, SubspaceZeroColor(j + 1))) << j;
    }
    EXPECT_TRUE(SameColor(entries[255].color, newcomer));
    EXPECT_EQ(entries[255].count, 1u);
}

TEST(ColorHistogram, AFullBucketWithoutRareEntriesOverwritesItsLast) {
    ColorHistogram histogram;
    // 16 is the lowest count that is not rare, so no entry qualifies and only the last place
    // changes.
    FillBucket(histogram, std::vector<std::uint32_t>(256, 16));
    const ColorItem newcomer = Rgb(15, 15, 15);
    histogram.Accumulate(Picture({newcomer}));
    const std::vector<Entry> entries = Entries(histogram, 0);
    EXPECT_TRUE(SameColor(entries[254].color, SubspaceZeroColor(254)));
    EXPECT_TRUE(SameColor(entries[255].color, newcomer));
    EXPECT_EQ(entries[255].count, 1u);
}

TEST(ColorHistogram, FixedColoursAreBoundByIndexAndNotCounted) {
    ColorHistogram histogram;
    const ColorItem fixed = Rgb(10, 20, 30);
    histogram.AddFixedColor(fixed, 5);
    histogram.AddFixedColor(Rgb(1, 1, 1), 5);  // index 5 is taken: ignored
    histogram.AddFixedColor(fixed, 6);         // same colour, other index: accepted
    ASSERT_EQ(histogram.FixedCount(), 2u);
    EXPECT_TRUE(SameColor(histogram.Fixed(0), fixed));
    EXPECT_EQ(histogram.Fixed(1).value, 6u);

    // The first pixel matches the fixed colour despite its alpha and is skipped. The second
    // differs by 1 in blue, falls in the same subspace and is the one counted.
    histogram.Accumulate(Picture({Rgb(10, 20, 30, 77), Rgb(10, 20, 31)}));
    EXPECT_EQ(histogram.Bucket(ColorHistogram::SubspaceKey(fixed))->pixelCount, 1u);
}

TEST(ColorHistogram, FixedColourListIsCappedAndKeepsOrderOnRemoval) {
    ColorHistogram histogram;
    for (std::uint32_t i = 0; i < 256; ++i) {
        histogram.AddFixedColor(Rgb(static_cast<std::uint8_t>(i), 0, 0), static_cast<std::uint8_t>(i));
    }
    histogram.AddFixedColor(Rgb(1, 2, 3), 7);
    EXPECT_EQ(histogram.FixedCount(), 256u);

    // The argument is the bound index, not a place in the list. Indices 101 to 255 each move up
    // one place, so place 100 then holds 101.
    histogram.RemoveFixedColor(100);
    histogram.RemoveFixedColor(100);  // no longer bound: nothing happens
    ASSERT_EQ(histogram.FixedCount(), 255u);
    EXPECT_EQ(histogram.Fixed(99).value, 99u);
    EXPECT_EQ(histogram.Fixed(100).value, 101u);
    EXPECT_EQ(histogram.Fixed(254).value, 255u);
}

}  // namespace

namespace {

// The counting rules, written plainly: search the whole bucket, move a found
// colour ahead of every smaller count, append a new one, and in a full
// bucket drop the first of the last 32 entries with a count below 16 (or
// else the last). The histogram must keep exactly these entries.
struct ModelBucket {
    std::uint32_t pixelCount = 0;
    // Counts never rise from front to back: a found colour moves ahead of smaller ones, and a new
    // one joins at the end with 1.
    std::vector<Entry> entries;
};

void ModelAdd(ModelBucket& bucket, const ColorItem& color) {
    ++bucket.pixelCount;
    for (std::size_t i = 0; i < bucket.entries.size(); ++i) {
        if (SameColor(bucket.entries[i].color, color)) {
            // A copy is needed because the shifting below overwrites this slot. With counts 3, 2,
            // 2, finding the last makes it 3; it passes the middle one and stops behind the equal
            // first, giving 3, 3, 2.
            Entry found = bucket.entries[i];
            ++found.count;
            while (i > 0 && bucket.entries[i - 1].count < found.count) {
                bucket.entries[i] = bucket.entries[i - 1];
                --i;
            }
            bucket.entries[i] = found;
            return;
        }
    }
    if (bucket.entries.size() < 256) {
        bucket.entries.push_back({color, 1});
        return;
    }
    // Stays 255, the last entry, if the loop finds no rare one.
    std::size_t leaving = 255;
    for (std::size_t j = 256 - 32; j < 256; ++j) {
        if (bucket.entries[j].count < 16) {
            leaving = j;
            break;
        }
    }
    bucket.entries.erase(bucket.entries.begin() + static_cast<std::ptrdiff_t>(leaving));
    bucket.entries.push_back({color, 1});
}

}  // namespace

TEST(ColorHistogram, KeepsWhatThePlainCountingRulesKeep) {
    // Pictures over several rounds, so that colours come back to buckets
    // that saw them before. Few subspaces with many colours each fill their
    // buckets, drop colours and take them back; many subspaces with a few
    // dozen each take buckets past their first entries and past the point
    // where they start keeping presence bits, with colours seen before
    // among the new ones.
    struct Case {
        const char* name;
        std::uint32_t subspaces;        // of subspaces (s, 7, 10): s = 0, 1, ...
        std::uint32_t spreads[3];       // colours a subspace may take, by round
        std::uint32_t pixelsPerRound;
    };
    const Case cases[] = {
        {"full buckets", 3, {400, 4096, 4096}, 3000},
        {"short buckets", 16, {3, 40, 33}, 600},
    };
    for (const Case& c : cases) {
        std::mt19937 random(77);
        ColorHistogram histogram;
        // Lives across the rounds like the histogram, so both carry the same past into each
        // picture.
        std::vector<ModelBucket> model(ColorHistogram::kSubspaces);
        for (int round = 0; round < 12; ++round) {
            std::vector<ColorItem> pixels;
            for (std::uint32_t i = 0; i < c.pixelsPerRound; ++i) {
                const std::uint32_t subspace = random() % c.subspaces;
                // The three hex digits of low fill the low halves of the channels, so the key
                // depends on subspace alone. Subspace 2 with low 0x123 gives (0x23, 0x72, 0xA1),
                // key 0x27A. A spread of 4096 covers every colour of a subspace.
                const std::uint32_t low = random() % c.spreads[round % 3];
                pixels.push_back(Rgb(static_cast<std::uint8_t>(subspace << 4 | (low & 15)),
                                     static_cast<std::uint8_t>(0x70 | (low >> 4 & 15)),
                                     static_cast<std::uint8_t>(0xA0 | (low >> 8 & 15)),
                                     static_cast<std::uint8_t>(i)));
            }
            histogram.Accumulate(Picture(pixels));
            // Same pixels in the same order as the picture; another order could settle ties and
            // drops differently.
            for (const ColorItem& pixel : pixels) {
                ModelAdd(model[ColorHistogram::SubspaceKey(pixel)], pixel);
            }
            for (std::uint32_t key = 0; key < ColorHistogram::kSubspaces; ++key) {
                const std::vector<Entry> entries = Entries(histogram, key);
                ASSERT_EQ(entries.size(), model[key].entries.size())
                    << c.name << ", round " << round << ", subspace " << key;
                // A subspace that got no pixels may have no bucket. If one were wrongly absent,
                // the size check above would already have failed.
                if (histogram.Bucket(key) != nullptr) {
                    ASSERT_EQ(histogram.Bucket(key)->pixelCount, model[key].pixelCount);
                }
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    const Entry& expected = model[key].entries[i];
                    // Alpha is compared too: it must come from the pixel that created the entry,
                    // or, for a colour dropped and taken back, from the pixel that brought it
                    // back.
                    ASSERT_TRUE(SameColor(entries[i].color, expected.color) &&
                                entries[i].color.a == expected.color.a && entries[i].count == expected.count)
                        << c.name << ", round " << round << ", subspace " << key << ", entry " << i;
                }
            }
        }
    }
}
