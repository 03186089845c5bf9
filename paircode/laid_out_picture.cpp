/*
 * Converts between a layout of palette and pair cells and the picture file, in both directions.
 * The writer goes on only if ReferencesAreWhole accepts the cells, because both its later passes
 * step over a reference's second cell without looking at it. LayOutAsPairCoded has
 * WriteIndexedPicture code the picture, replaces the pair table's colours with marks, decodes the
 * result and reads each cell from the pixel shown.
 */
#include "paircode/laid_out_picture.h"

#include <cstring>
#include <memory>

#include "paircode/pair_dictionary.h"
#include "paircode/picture_decoder.h"
#include "paircode/picture_writer.h"
#include "util/little_endian.h"

namespace pcp {

using namespace picture_format;

bool ReferencesAreWhole(const LaidOutPicture& picture) {
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = picture.cells + y * kWidth;
        for (std::uint32_t x = 0; x < kWidth;) {
            const std::uint8_t cell = row[x];
            if (cell >= kCellValues) {
                return false;
            }
            // A pair cell met here opens a reference, since the closing cell is skipped below.
            // kPairCells is even, so an entry's two cells differ only in their lowest bit: entry 3
            // has 70 and 71, and each ^ 1 gives the other. The partner therefore needs no range
            // check of its own.
            if (!IsPairCell(cell)) {
                ++x;
                continue;
            }
            // The entry's two words are neighbouring cells: 2e and 2e + 1.
            if (x + 1 == kWidth || row[x + 1] != (cell ^ 1u)) {
                return false;
            }
            x += 2;
        }
    }
    return true;
}

std::size_t WriteLaidOutPicture(const LaidOutPicture& picture, std::uint8_t* file, std::size_t capacity) {
    if (!ReferencesAreWhole(picture)) {
        return 0;
    }
    // The number of references must be known before any code is written, because it decides how
    // far the codes start after kStreamOffset.
    std::uint32_t references = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            if (IsPairCell(picture.cells[y * kWidth + x])) {
                ++references;
                ++x;
            }
        }
    }
    const auto k = static_cast<std::uint32_t>(CodeOffsetFor(references));
    if (capacity < kStreamOffset + k) {
        return 0;
    }
    for (std::uint32_t i = 0; i < kPaletteWords; ++i) {
        WriteLe16(file + kPaletteOffset + kColorWordSize * i, picture.paletteWords[i]);
    }
    for (std::uint32_t e = 0; e < kPairEntries; ++e) {
        WriteLe16(file + kPairTableOffset + kPairEntrySize * e, picture.pairWords[e][0]);
        WriteLe16(file + kPairTableOffset + kPairEntrySize * e + kColorWordSize, picture.pairWords[e][1]);
    }
    WriteLe16(file + kStreamOffset, k);
    // Flag bits start clear, and so do the alignment bytes, which carry
    // nothing.
    std::memset(file + kFlagOffset, 0, k - kStreamHeaderSize);
    std::size_t at = kStreamOffset + k;
    std::uint32_t reference = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = picture.cells + y * kWidth;
        for (std::uint32_t x = 0; x < kWidth;) {
            const std::uint8_t cell = row[x];
            if (at == capacity) {
                return 0;
            }
            // References are numbered in the order their codes are written, and that number picks
            // the flag bit: reference 10 has bit 2 of flag byte 1. Cells 70, 71 leave it clear;
            // cells 71, 70 set it.
            if (IsPairCell(cell)) {
                file[at++] = static_cast<std::uint8_t>(kPairReference | EntryOfCell(cell));
                // Flag 1: the entry's second word comes first.
                file[kFlagOffset + reference / 8] |= static_cast<std::uint8_t>(WordOfCell(cell) << (reference % 8));
                ++reference;
                x += 2;
                continue;
            }
            // Only palette cells get here. A run ends with its row and at kLongRunMaximum; what is
            // left of a longer one starts a new run on the next turn.
            std::uint32_t run = 1;
            while (x + run < kWidth && row[x + run] == cell && run < kLongRunMaximum) {
                ++run;
            }
            if (run >= kLongRunMinimum) {
                if (capacity - at < 2) {
                    return 0;
                }
                file[at++] = static_cast<std::uint8_t>(kLongRun | cell);
                // The length is stored less the minimum, so the shortest long run stores 0.
                file[at++] = static_cast<std::uint8_t>(run - kLongRunMinimum);
            } else {
                file[at++] = static_cast<std::uint8_t>((run == 2 ? kRunOfTwo : kSingle) | cell);
            }
            x += run;
        }
    }
    return at;
}

bool LayOutAsPairCoded(const IndexedPicture& indexed, LaidOutPicture& picture) {
    // The pair coding's file with every word a mark of its own: each palette
    // word its index, each pair-table word its cell (above any index); its
    // decoded pixels are the cells.
    const auto marked = std::make_unique<IndexedPicture>(indexed);
    for (std::uint32_t i = 0; i < kPaletteWords; ++i) {
        marked->paletteWords[i] = static_cast<std::uint16_t>(i);
    }
    PairCodingTables tables;
    std::uint8_t file[kLargestFileSize];
    const std::size_t size = WriteIndexedPicture(*marked, tables, file, sizeof file);
    if (size == 0) {
        return false;
    }
    constexpr std::uint16_t kPairMark = 0x4000;
    for (std::uint32_t e = 0; e < kPairEntries; ++e) {
        for (std::uint32_t w = 0; w < 2; ++w) {
            // Only the table's words change, not the codes that name its entries. Word 1 of entry
            // 5 is cell 75, so its word becomes 0x404B, and a pixel decoded to that gives cell 75
            // again once the mark is removed.
            WriteLe16(file + kPairTableOffset + kPairEntrySize * e + kColorWordSize * w, kPairMark | PairCell(e, w));
        }
    }
    std::uint16_t shown[kPixels];
    DecodeSummary summary;
    DecodeFaultText fault;
    if (!DecodePictureWords(file, size, kWidth, kHeight, shown, summary, fault)) {
        return false;
    }
    // Nothing is stored in the caller's layout before this point, so a refusal above leaves it
    // untouched.
    for (std::uint32_t i = 0; i < kPixels; ++i) {
        picture.cells[i] = static_cast<std::uint8_t>(shown[i] & ~kPairMark);
    }
    std::memcpy(picture.paletteWords, indexed.paletteWords, sizeof picture.paletteWords);
    picture.paletteCount = indexed.paletteCount;
    for (std::uint32_t e = 0; e < kPairEntries; ++e) {
        const PairEntry& entry = tables.PairDictionary[e];
        // The real colours come from the caller's palette, as the copy's now holds indices. An
        // entry left at {0, 0} gets palette word 0 twice.
        picture.pairWords[e][0] = entry.first < kPaletteWords ? indexed.paletteWords[entry.first] : 0;
        picture.pairWords[e][1] = entry.second < kPaletteWords ? indexed.paletteWords[entry.second] : 0;
    }
    return true;
}

}  // namespace pcp
