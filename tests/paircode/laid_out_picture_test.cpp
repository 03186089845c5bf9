#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "paircode/laid_out_picture.h"
#include "paircode/picture_decoder.h"
#include "paircode/picture_writer.h"

using namespace pcp;
using namespace pcp::picture_format;

namespace {

// Runs, pairs of isolated neighbours and single pixels of 12 values, so that
// the pair coding's table fills and many references stand in both orders.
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

std::vector<std::uint8_t> Written(const LaidOutPicture& picture) {
    std::vector<std::uint8_t> file(kLargestFileSize);
    file.resize(WriteLaidOutPicture(picture, file.data(), file.size()));
    return file;
}

std::vector<std::uint16_t> Decode(const std::vector<std::uint8_t>& file) {
    DecodedPicture decoded;
    const Error fault = DecodePictureFile(file.data(), file.size(), decoded);
    EXPECT_FALSE(fault) << fault.Message() << " at " << fault.Offset();
    return decoded.pixels;
}

// The pair coding's own layout, written again code by code, is its file
// byte for byte: runs, references, flag bits, k and alignment alike.
TEST(LaidOutPicture, ThePairCodingsLayoutWritesItsOwnFile) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        const auto indexed = Mixed(seed);
        std::vector<std::uint8_t> coded(kLargestFileSize);
        coded.resize(WriteIndexedPicture(*indexed, coded.data(), coded.size()));
        ASSERT_FALSE(coded.empty());
        const auto laidOut = std::make_unique<LaidOutPicture>();
        ASSERT_TRUE(LayOutAsPairCoded(*indexed, *laidOut));
        EXPECT_GT(std::count_if(laidOut->cells, laidOut->cells + kPixels, IsPairCell), 1000) << "seed " << seed;
        EXPECT_EQ(Written(*laidOut), coded) << "seed " << seed;
    }
    // A picture the coding refuses (an index of 64) has no layout.
    const auto refused = Mixed(4);
    refused->indices[17] = 64;
    const auto laidOut = std::make_unique<LaidOutPicture>();
    EXPECT_FALSE(LayOutAsPairCoded(*refused, *laidOut));
}

// A layout no frequency table would give: references at any two
// neighbours, beside equal neighbours, in runs of references, at a row's
// end, naming any entry in either order, with words that no palette word
// equals. Every reader shows each pixel its cell's word; the extremes (no
// reference at all, nothing but references) fit the largest file.
TEST(LaidOutPicture, AnyLayoutDecodesToTheWordsOfItsCells) {
    const auto palette = [](std::uint32_t k) { return static_cast<std::uint16_t>(k * 0x0107 % 0x4000); };
    const auto pairWord = [](std::uint32_t e, std::uint32_t w) { return static_cast<std::uint16_t>(0x4000 | e << 1 | w); };
    for (const int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind == 0 ? "random" : kind == 1 ? "no references" : kind == 2 ? "only references" : "runs");
        std::mt19937 random(static_cast<std::uint32_t>(kind) + 10);
        const auto picture = std::make_unique<LaidOutPicture>();
        picture->paletteCount = kPaletteWords;
        for (std::uint32_t k = 0; k < kPaletteWords; ++k) {
            picture->paletteWords[k] = palette(k);
        }
        for (std::uint32_t e = 0; e < kPairEntries; ++e) {
            picture->pairWords[e][0] = pairWord(e, 0);
            picture->pairWords[e][1] = pairWord(e, 1);
        }
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth;) {
                std::uint8_t* cell = picture->cells + y * kWidth + x;
                const bool reference = x + 1 < kWidth && (kind == 2 || (kind != 1 && random() % 3 == 0));
                if (reference) {
                    const std::uint32_t e = random() % kPairEntries;
                    const std::uint32_t w = random() % 2;
                    cell[0] = PairCell(e, w);
                    cell[1] = PairCell(e, 1 - w);
                    x += 2;
                } else {
                    // Neighbours alike often, so that runs of every length form.
                    cell[0] = kind == 3 ? static_cast<std::uint8_t>(y % 3)
                              : x > 0 && random() % 2 == 0 && !IsPairCell(cell[-1])
                                  ? cell[-1]
                                  : static_cast<std::uint8_t>(kind == 1 ? (x + y) % kPaletteWords : random() % kPaletteWords);
                    ++x;
                }
            }
        }
        ASSERT_TRUE(ReferencesAreWhole(*picture));
        const std::vector<std::uint8_t> file = Written(*picture);
        ASSERT_FALSE(file.empty());
        const std::vector<std::uint16_t> shown = Decode(file);
        ASSERT_EQ(shown.size(), kPixels);
        for (std::uint32_t i = 0; i < kPixels; ++i) {
            const std::uint8_t cell = picture->cells[i];
            const std::uint16_t want = IsPairCell(cell) ? pairWord(EntryOfCell(cell), WordOfCell(cell)) : palette(cell);
            ASSERT_EQ(shown[i], want) << "pixel " << i;
        }
    }
}

// A pair cell that opens no whole reference has no file.
TEST(LaidOutPicture, BrokenReferencesAreRefused) {
    struct Broken {
        const char* what;
        std::uint32_t at;
        std::uint8_t first;
        std::uint8_t second;
    };
    const Broken cases[] = {
        {"a reference's first word alone at a row's end", kWidth - 1, PairCell(5, 0), 0},
        {"a first word followed by a palette cell", 10, PairCell(5, 0), 3},
        {"a first word followed by another entry's word", 10, PairCell(5, 0), PairCell(6, 1)},
        {"both words the same", 10, PairCell(5, 1), PairCell(5, 1)},
        {"a cell beyond the pair table", 10, static_cast<std::uint8_t>(kCellValues), 0},
    };
    for (const Broken& broken : cases) {
        SCOPED_TRACE(broken.what);
        const auto picture = std::make_unique<LaidOutPicture>();
        picture->cells[broken.at] = broken.first;
        if (broken.at + 1 < kPixels) {
            picture->cells[broken.at + 1] = broken.second;
        }
        EXPECT_FALSE(ReferencesAreWhole(*picture));
        std::uint8_t file[kLargestFileSize];
        EXPECT_EQ(WriteLaidOutPicture(*picture, file, sizeof file), 0u);
    }
    // Too small a buffer is refused, never overrun.
    const auto whole = std::make_unique<LaidOutPicture>();
    std::vector<std::uint8_t> file(kSmallestFileSize + 50);
    EXPECT_EQ(WriteLaidOutPicture(*whole, file.data(), file.size()), 0u);
    file.resize(kSmallestFileSize + 100);
    EXPECT_EQ(WriteLaidOutPicture(*whole, file.data(), file.size()), file.size()) << "one long run a row";
}

}  // namespace
