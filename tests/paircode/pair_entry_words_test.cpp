#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "paircode/pair_entry_words.h"
#include "paircode/picture_decoder.h"
#include "paircode/picture_writer.h"

using namespace pcp;
using namespace pcp::picture_format;

namespace {

// Runs, pairs of isolated neighbours and single pixels of 12 values, so that
// the pair table fills and many references stand in both orders.
std::unique_ptr<IndexedPicture> Mixed(std::uint32_t seed) {
    std::mt19937 random(seed);
    auto picture = std::make_unique<IndexedPicture>();
    picture->paletteCount = 12;
    for (std::uint32_t k = 0; k < 12; ++k) {
        picture->paletteWords[k] = static_cast<std::uint16_t>(0x0421 * (k + 1));
    }
    for (std::uint32_t i = 0; i < kPixels;) {
        const std::uint32_t run = random() % 4 == 0 ? 1 + random() % 6 : 1;
        const auto value = static_cast<std::uint16_t>(random() % 12);
        for (std::uint32_t k = 0; k < run && i < kPixels; ++k) {
            picture->indices[i++] = value;
        }
    }
    return picture;
}

// A word for each ordered pair of values that no palette word equals.
std::unique_ptr<PairEntryWords> OwnWords() {
    auto words = std::make_unique<PairEntryWords>();
    for (std::uint32_t a = 0; a < kCodeValues; ++a) {
        for (std::uint32_t b = 0; b < kCodeValues; ++b) {
            words->shown[a][b] = static_cast<std::uint16_t>(0x4000 | a << 6 | b);
        }
    }
    return words;
}

std::vector<std::uint16_t> Decode(const std::vector<std::uint8_t>& file) {
    DecodedPicture decoded;
    const Error fault = DecodePictureFile(file.data(), file.size(), decoded);
    EXPECT_FALSE(fault) << fault.Message();
    return decoded.pixels;
}

std::vector<std::uint8_t> Written(const IndexedPicture& picture, const PairEntryWords* words) {
    std::vector<std::uint8_t> file(kLargestFileSize);
    if (words == nullptr) {
        file.resize(WriteIndexedPicture(picture, file.data(), file.size()));
    } else {
        file.resize(WriteIndexedPictureWithPairWords(picture, *words, file.data(), file.size()));
    }
    EXPECT_FALSE(file.empty());
    return file;
}

TEST(PairEntryWords, ThePaletteWordsWriteTheWritersOwnFile) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        const auto picture = Mixed(seed);
        const auto words = std::make_unique<PairEntryWords>();
        SetPaletteWordsAsPairWords(*picture, *words);
        EXPECT_EQ(Written(*picture, words.get()), Written(*picture, nullptr)) << "seed " << seed;
    }
}

// Only the pair table differs: the same palette, codes and length; each
// pixel of a pair reference shows the word of its value beside its
// partner's, in either order, every other pixel its palette word.
TEST(PairEntryWords, ReferencesShowTheGivenWordsAndNothingElseChanges) {
    const auto picture = Mixed(4);
    const auto words = OwnWords();
    const std::vector<std::uint8_t> own = Written(*picture, words.get());
    const std::vector<std::uint8_t> plain = Written(*picture, nullptr);
    ASSERT_EQ(own.size(), plain.size());
    EXPECT_TRUE(std::equal(own.begin(), own.begin() + kPairTableOffset, plain.begin()));
    EXPECT_TRUE(std::equal(own.begin() + kHeaderSize, own.end(), plain.begin() + kHeaderSize));

    std::vector<std::uint8_t> marks(kPixels);
    MarkPairReferencePixels(*picture, marks.data());
    const std::vector<std::uint16_t> shown = Decode(own);
    std::uint32_t referenced = 0;
    std::uint32_t reversed = 0;
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        const std::uint16_t value = picture->indices[i];
        if (!marks[i]) {
            EXPECT_EQ(shown[i], picture->paletteWords[value]) << i;
            continue;
        }
        // References come two by two from the row's start.
        std::uint32_t run = 0;
        while (run <= i % kWidth && marks[i - run]) {
            ++run;
        }
        const std::uint32_t partner = run % 2 == 1 ? i + 1 : i - 1;
        ASSERT_EQ(partner / kWidth, i / kWidth) << i;
        EXPECT_EQ(shown[i], words->shown[value][picture->indices[partner]]) << i;
        ++referenced;
        reversed += run % 2 == 1 && value > picture->indices[partner];
    }
    EXPECT_GT(referenced, kPixels / 10);
    EXPECT_GT(reversed, 0u);
}

TEST(PairEntryWords, MarksAreThePixelsThatShowPairWords) {
    for (const std::uint32_t seed : {5u, 6u}) {
        const auto picture = Mixed(seed);
        std::vector<std::uint8_t> marks(kPixels);
        MarkPairReferencePixels(*picture, marks.data());
        const std::vector<std::uint16_t> shown = Decode(Written(*picture, OwnWords().get()));
        for (std::uint32_t i = 0; i < kPixels; ++i) {
            // Palette words lie below 0x4000, every pair word above.
            EXPECT_EQ(marks[i] != 0, (shown[i] & 0x4000) != 0) << i;
        }
    }
    // A picture the coder refuses (an index of 64) has no references.
    const auto refused = Mixed(7);
    refused->indices[17] = 64;
    std::vector<std::uint8_t> marks(kPixels, 1);
    MarkPairReferencePixels(*refused, marks.data());
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 1), 0);
}

}  // namespace
