/*
 * Checks how rows of colour values are split into runs and how neighbouring single pixels are
 * ranked into a table of 64 pairs. The run scanner is tested directly on hand-made rows. The table
 * tests go through a fixture that builds from a small picture and then reads entries by rank, so
 * both the order of the entries and the zeros after the last pair are checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "paircode/pair_dictionary.h"
#include "paircode/run_scanner.h"

using namespace pcp;

namespace {

class PairDictionaryTest : public testing::Test {
protected:
    // The height is the size divided by the width, rounded down, so a picture must hold whole rows
    // or its last values are left out.
    bool Build(const std::vector<std::uint16_t>& picture, std::uint32_t width) {
        return BuildPairDictionary(tables, picture.data(), width, static_cast<std::uint32_t>(picture.size()) / width);
    }
    void ExpectEntry(std::uint32_t position, std::uint32_t first, std::uint32_t second) const {
        EXPECT_EQ(tables.PairDictionary[position].first, first) << "entry " << position;
        EXPECT_EQ(tables.PairDictionary[position].second, second) << "entry " << position;
    }

    // Fresh for each test, but kept between two builds within one test.
    PairCodingTables tables;
};

TEST(ScanRun, CapsRunsAndStopsAtTheRowEnd) {
    const std::vector<std::uint16_t> row(300, 7);
    std::uint16_t value = 0;
    std::uint32_t end = 0;
    EXPECT_EQ(ScanRun(row.data(), 0, 300, value, end), 258u);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(end, 258u);
    // The second scan resumes at the first one's end: 300 - 258 leaves 42. Starting at the row's
    // end gives length 0, which lets a caller's loop stop.
    EXPECT_EQ(ScanRun(row.data(), 258, 300, value, end), 42u);
    EXPECT_EQ(end, 300u);
    EXPECT_EQ(ScanRun(row.data(), 300, 300, value, end), 0u);
    EXPECT_EQ(end, 300u);

    const std::vector<std::uint16_t> mixed = {1, 1, 2, 3, 3, 3};
    EXPECT_EQ(ScanRun(mixed.data(), 0, 6, value, end), 2u);
    EXPECT_EQ(ScanRun(mixed.data(), 2, 6, value, end), 1u);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(ScanRun(mixed.data(), 3, 6, value, end), 3u);
}

TEST_F(PairDictionaryTest, WorkedExample) {
    // The first row has the singles 3, 12, 9 after a run of 5, the second 12, 9 before its runs.
    // So {9, 12} counts at least twice and leads {3, 12}, which counts once.
    ASSERT_TRUE(Build({5, 5, 5, 3, 12, 9, 12, 9, 5, 5, 7, 7}, 6));
    ExpectEntry(0, 9, 12);
    ExpectEntry(1, 3, 12);
    for (std::uint32_t i = 2; i < 64; ++i) {
        ExpectEntry(i, 0, 0);
    }
}

TEST_F(PairDictionaryTest, OverlappingPairsFoldIntoOneCount) {
    // (4,7), (7,4), (4,7): three counts of one unordered pair. The row
    // 1 2 2 2 is a single and a run: no pair.
    ASSERT_TRUE(Build({4, 7, 4, 7, 1, 2, 2, 2}, 4));
    ExpectEntry(0, 4, 7);
    ExpectEntry(1, 0, 0);
}

TEST_F(PairDictionaryTest, OneColourHasNoPairs) {
    ASSERT_TRUE(Build(std::vector<std::uint16_t>(20, 6), 10));
    for (const PairEntry& entry : tables.PairDictionary) {
        EXPECT_EQ(entry.first, 0u);
        EXPECT_EQ(entry.second, 0u);
    }
}

TEST_F(PairDictionaryTest, EqualCountsRankBySecondThenFirst) {
    // {2, 9} and {5, 7} once each, separated by runs so nothing else pairs.
    ASSERT_TRUE(Build({2, 9, 0, 0, 5, 7, 0, 0, 1, 8, 0, 0, 3, 7}, 14));
    ExpectEntry(0, 3, 7);  // same second as {5, 7}: the smaller first leads
    ExpectEntry(1, 5, 7);
    ExpectEntry(2, 1, 8);
    ExpectEntry(3, 2, 9);
}

TEST_F(PairDictionaryTest, ATieWithThe64thPairDoesNotEnter) {
    // 65 distinct pairs, each once, each row "a b 63 63": the pair (a, b)
    // and nothing else.
    std::vector<std::uint16_t> picture;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
    // With a = 0, b runs from 1 to 61 and gives 61 pairs; a = 1 adds (1, 2) to (1, 5), making 65.
    for (std::uint16_t a = 0; a < 62 && pairs.size() < 65; ++a) {
        for (std::uint16_t b = static_cast<std::uint16_t>(a + 1); b < 62 && pairs.size() < 65; ++b) {
            pairs.emplace_back(a, b);
        }
    }
    for (auto [a, b] : pairs) {
        picture.insert(picture.end(), {a, b, 63, 63});
    }
    ASSERT_TRUE(Build(picture, 4));
    // Visiting order is by second, then first: the pair visited last, which
    // has the largest second, stays out.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected(pairs.begin(), pairs.end());
    // Sorted this way (0, 61) comes last, at index 64, just past the entries compared below.
    std::stable_sort(expected.begin(), expected.end(),
                     [](auto x, auto y) { return x.second != y.second ? x.second < y.second : x.first < y.first; });
    for (std::uint32_t i = 0; i < 64; ++i) {
        ExpectEntry(i, expected[i].first, expected[i].second);
    }
}

TEST_F(PairDictionaryTest, EachBuildStartsFromAnEmptyTable) {
    ASSERT_TRUE(Build({1, 2, 0, 0}, 4));
    // A count left from the first build would tie with {3, 4} and put {1, 2} first, as its second
    // value is smaller.
    ASSERT_TRUE(Build({3, 4, 0, 0}, 4));
    ExpectEntry(0, 3, 4);
    ExpectEntry(1, 0, 0);
}

TEST_F(PairDictionaryTest, RefusesValuesOf64OrMore) {
    tables.PairDictionary[0] = PairEntry{1, 2};
    // 64 is the smallest value refused; 63 is still accepted in the tie test's rows.
    EXPECT_FALSE(Build({1, 2, 64, 1}, 4));
    ExpectEntry(0, 1, 2);
}

}  // namespace
