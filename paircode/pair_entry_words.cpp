/*
 * Writes a pair-coded file whose pair table holds colours chosen per ordered pair of values
 * instead of the palette's, and finds which pixels such colours would reach. In the word table,
 * shown[a][b] is what a pixel of value a shows when it shares a reference with b.
 */
#include "paircode/pair_entry_words.h"

#include <memory>

#include "paircode/picture_decoder.h"
#include "paircode/picture_writer.h"
#include "util/little_endian.h"

namespace pcp {

using namespace picture_format;

void SetPaletteWordsAsPairWords(const IndexedPicture& picture, PairEntryWords& words) {
    for (std::uint32_t a = 0; a < kCodeValues; ++a) {
        for (std::uint32_t b = 0; b < kCodeValues; ++b) {
            // The partner b plays no part here, so a pixel looks the same inside a reference as
            // outside one.
            words.shown[a][b] = a < kPaletteWords ? picture.paletteWords[a] : 0;
        }
    }
}

std::size_t WriteIndexedPictureWithPairWords(const IndexedPicture& picture, const PairEntryWords& words,
                                             std::uint8_t* file, std::size_t capacity) {
    PairCodingTables tables;
    const std::size_t size = WriteIndexedPicture(picture, tables, file, capacity);
    if (size == 0) {
        return 0;
    }
    for (std::uint32_t e = 0; e < kPairEntries; ++e) {
        const PairEntry& entry = tables.PairDictionary[e];
        // An entry of two equal values is empty: no reference can name it.
        if (entry.first == entry.second) {
            continue;
        }
        const std::uint32_t a = entry.first;
        const std::uint32_t b = entry.second;
        if (a >= kCodeValues || b >= kCodeValues) {
            continue;
        }
        std::uint8_t* at = file + kPairTableOffset + kPairEntrySize * e;
        // Entry {3, 9} takes shown[3][9] as its first word and shown[9][3] as its second. The
        // codes and the file's length stay as they were.
        WriteLe16(at, words.shown[a][b]);
        WriteLe16(at + kColorWordSize, words.shown[b][a]);
    }
    return size;
}

void MarkPairReferencePixels(const IndexedPicture& picture, std::uint8_t* marks) {
    // The file written with every palette word 0 and every pair word 1: the
    // pixels that decode to 1 are those of pair references.
    const auto marked = std::make_unique<IndexedPicture>(picture);
    for (std::uint16_t& word : marked->paletteWords) {
        word = 0;
    }
    const auto words = std::make_unique<PairEntryWords>();
    for (auto& row : words->shown) {
        for (std::uint16_t& word : row) {
            word = 1;
        }
    }
    std::uint8_t file[kLargestFileSize];
    const std::size_t size = WriteIndexedPictureWithPairWords(*marked, *words, file, sizeof file);
    std::uint16_t decoded[kPixels];
    DecodeSummary summary;
    DecodeFaultText fault;
    // When writing fails the decoder is not run, and on either failure every mark is 0, the same
    // result as for a picture without references. The test of ok comes first below, so decoded is
    // not read then.
    const bool ok = size != 0 && DecodePictureWords(file, size, kWidth, kHeight, decoded, summary, fault);
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        marks[i] = ok && decoded[i] == 1 ? 1 : 0;
    }
}

}  // namespace pcp
