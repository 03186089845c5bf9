/*
 * Turns the bytes of a pair-coded picture into Rgb555 words, or stops at the first fault with its
 * offset and message. DecodePictureWords does the work in one pass: it checks the size and k, then
 * walks the codes row by row while counting them. The counts then decide whether k and the last
 * flag byte were right, so those two checks can only come after the last row. DecodePicture wraps
 * it for callers that want a vector and an Error.
 */
#include "paircode/picture_decoder.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <string_view>

#include "paircode/foreign_signature.h"
#include "paircode/picture_faults.h"
#include "util/little_endian.h"

namespace pcp {
namespace {

using namespace picture_format;

// Bit 15 is masked off before a word is stored or counted, so words that differ only there are one
// colour.
constexpr std::uint16_t kColorBits = 0x7FFF;

// Messages are filled into the fault's own array: decoding allocates
// nothing, so it also serves callers that may not.
template <PictureFault kFault, typename... Numbers>
bool Fail(DecodeFaultText& fault, std::size_t offset, Numbers... numbers) {
    // The template is looked up at compile time, so a call with the wrong number of numbers does
    // not build.
    constexpr std::string_view text = TemplateText(kPictureFaults, kFault);
    static_assert(PlaceholderCount(text) == sizeof...(Numbers), "one number for each placeholder of the message");
    fault.offset = offset;
    // Each number's text lives to the end of the call that copies it.
    FillTemplateInto(fault.message, sizeof fault.message, text,
                     {std::string_view(NumberText(static_cast<std::uint64_t>(numbers)))...});
    return false;
}

}  // namespace

// The caller provides width * height words at `pixels`. A fault among the codes leaves the pixels
// before it written and `summary` partly filled; a fault in the size or k leaves both untouched.
bool DecodePictureWords(const std::uint8_t* bytes, std::size_t size, std::uint32_t width, std::uint32_t height,
                        std::uint16_t* pixels, DecodeSummary& summary, DecodeFaultText& fault) {
    // Another format's file would otherwise meet a check about sizes or
    // codes that says nothing useful about it.
    const std::string_view foreign = RecogniseForeignFormat(bytes, size);
    if (!foreign.empty()) {
        // Filled here and not through Fail, which turns its arguments into number texts, while
        // this placeholder takes words.
        fault.offset = 0;
        FillTemplateInto(fault.message, sizeof fault.message,
                         TemplateText(kPictureFaults, PictureFault::kForeignFormat), {foreign});
        return false;
    }
    const std::uint64_t largest = LargestFileSize(width, height);
    if (size < kSmallestFileSize) {
        return Fail<PictureFault::kTooShort>(fault, size, size, kSmallestFileSize);
    }
    if (size > largest) {
        return Fail<PictureFault::kTooLong>(fault, largest, largest);
    }

    // The size check has to come first: with at least 388 bytes, the palette, the pair table and
    // both bytes of k can be read.
    const std::uint32_t k = ReadLe16(bytes + kStreamOffset);
    const std::uint64_t largestK = LargestCodeOffset(width, height);
    if (k < kSmallestCodeOffset) {
        return Fail<PictureFault::kKBelowSmallest>(fault, kStreamOffset, k, kSmallestCodeOffset);
    }
    if (k % kCodeAlignment != 0) {
        return Fail<PictureFault::kKNotAligned>(fault, kStreamOffset, k, kCodeAlignment);
    }
    if (k > largestK) {
        return Fail<PictureFault::kKTooLarge>(fault, kStreamOffset, k, largestK);
    }
    // Equality passes: the codes would then start exactly at the end of the file, and the loop
    // reports that they end early.
    if (kStreamOffset + k > size) {
        return Fail<PictureFault::kKPastEnd>(fault, kStreamOffset, k, kStreamOffset + k);
    }

    const std::uint8_t* palette = bytes + kPaletteOffset;
    const std::uint8_t* pairTable = bytes + kPairTableOffset;
    const std::uint8_t* flags = bytes + kFlagOffset;
    // Flag bytes and alignment together; how many are flags is known only
    // once every reference has been counted.
    const std::uint32_t flagRoom = k - kStreamHeaderSize;

    summary = DecodeSummary{};
    summary.k = k;
    // The row checks below keep every write inside width x height.
    std::uint16_t* out = pixels;
    StreamCounts& counts = summary.counts;
    std::bitset<kPairEntries> entriesUsed;

    std::size_t pos = kStreamOffset + k;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    while (y < height) {
        // pos cannot step over size: a code advances it by one byte, or by two once the count byte
        // is known to exist.
        if (pos == size) {
            return Fail<PictureFault::kCodesEndEarly>(fault, pos, y, x, height, width);
        }
        const std::uint8_t code = bytes[pos];
        const std::uint32_t value = code & kCodeValueMask;
        std::array<std::uint16_t, 2> pairColors{};
        bool reversed = false;
        std::uint32_t pixelCount = 0;
        std::size_t codeBytes = 1;
        const std::uint8_t kind = code & static_cast<std::uint8_t>(~kCodeValueMask);
        switch (kind) {
            case kSingle:
                pixelCount = 1;
                break;
            case kRunOfTwo:
                pixelCount = 2;
                break;
            case kPairReference: {
                // The count before this reference is added is its number from 0, which also picks
                // its flag bit.
                const std::uint32_t reference = counts.pairReferences;
                // With k = 4 the flag area has 2 bytes, so references 0 to 15 pass and reference
                // 16 is refused before its bit would be read from the codes.
                if (reference / 8 >= flagRoom) {
                    return Fail<PictureFault::kNoFlagBit>(fault, pos, reference, flagRoom, flagRoom * 8ull);
                }
                // Reference 10 takes bit 2 of flag byte 1; the shift binds tighter than the mask.
                reversed = (flags[reference / 8] >> (reference % 8) & 1u) != 0;
                const std::uint8_t* entry = pairTable + kPairEntrySize * value;
                const std::uint16_t first = ReadLe16(entry);
                const std::uint16_t second = ReadLe16(entry + kColorWordSize);
                pairColors = reversed ? std::array<std::uint16_t, 2>{second, first}
                                      : std::array<std::uint16_t, 2>{first, second};
                pixelCount = 2;
                break;
            }
            default:  // kLongRun
                if (pos + 1 == size) {
                    return Fail<PictureFault::kNoCountByte>(fault, pos);
                }
                // A count byte of 0 means 3 pixels and 255 means 258.
                pixelCount = bytes[pos + 1] + kLongRunMinimum;
                codeBytes = 2;
                break;
        }
        // x is below width here, so the subtraction cannot wrap. The check stands before the
        // writes, which keeps them inside the row.
        if (pixelCount > width - x) {
            return Fail<PictureFault::kCodeCrossesRowEnd>(fault, pos, pixelCount, x, y);
        }

        if (kind == kPairReference) {
            ++counts.pairReferences;
            counts.reversedReferences += reversed ? 1 : 0;
            entriesUsed.set(value);
            out[0] = pairColors[0] & kColorBits;
            out[1] = pairColors[1] & kColorBits;
        } else {
            // The conditional picks one of the three counters itself, not a copy, so the increment
            // lands in `counts`.
            ++(kind == kSingle ? counts.singles : kind == kRunOfTwo ? counts.runsOfTwo : counts.longRuns);
            const std::uint16_t color = ReadLe16(palette + kColorWordSize * value) & kColorBits;
            std::fill_n(out, pixelCount, color);
        }
        out += pixelCount;

        pos += codeBytes;
        x += pixelCount;
        // The crossing check lets x reach width but not pass it, so equality is enough to find the
        // end of a row.
        if (x == width) {
            x = 0;
            ++y;
        }
    }
    if (pos != size) {
        const std::size_t left = size - pos;
        return left == 1 ? Fail<PictureFault::kByteLeftOver>(fault, pos, left)
                         : Fail<PictureFault::kBytesLeftOver>(fault, pos, left);
    }

    const std::uint64_t flagBytes = FlagBytesFor(counts.pairReferences);
    const std::uint64_t expectedK = CodeOffsetFor(counts.pairReferences);
    // A k too small for its references has already failed at the flag bit check, so a difference
    // here means k is too large. For 17 references, 3 flag bytes and the 2 header bytes round up
    // to 8; a k of 12 is refused.
    if (k != expectedK) {
        return Fail<PictureFault::kFlagAreaTooLong>(fault, kStreamOffset, k, counts.pairReferences, flagBytes,
                                                    expectedK);
    }
    const std::uint32_t usedBits = counts.pairReferences % 8;
    // With 10 references usedBits is 2, so flag byte 1 shifted right by 2 must be 0, and the
    // message names bit 1 as the last one used. A nonzero usedBits also means there is at least
    // one flag byte, so the index cannot wrap.
    if (usedBits != 0 && (flags[flagBytes - 1] >> usedBits) != 0) {
        return Fail<PictureFault::kUnusedFlagBitsSet>(fault, kFlagOffset + (flagBytes - 1), usedBits - 1);
    }

    summary.flagBytes = static_cast<std::uint32_t>(flagBytes);
    counts.dictionaryEntriesUsed = static_cast<std::uint32_t>(entriesUsed.count());
    return true;
}

Error DecodePicture(const std::uint8_t* bytes, std::size_t size, std::uint32_t width, std::uint32_t height,
                    DecodedPicture& picture) {
    picture.width = width;
    picture.height = height;
    picture.fileSize = size;
    // Sized before decoding, as DecodePictureWords writes through the bare pointer and does not
    // grow anything.
    picture.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    DecodeSummary summary;
    DecodeFaultText text;
    if (!DecodePictureWords(bytes, size, width, height, picture.pixels.data(), summary, text)) {
        return Error(ErrorCode::kDamagedPicture, text.message, text.offset);
    }
    picture.k = summary.k;
    picture.flagBytes = summary.flagBytes;
    picture.counts = summary.counts;
    return Error();
}

std::uint32_t CountDistinctColors(const DecodedPicture& picture) {
    // One bit for each of the 32,768 possible 15-bit words, so repeated colours set the same bit
    // and the count needs no sorting.
    std::bitset<kColorBits + 1> seen;
    for (std::uint16_t color : picture.pixels) {
        seen.set(color & kColorBits);
    }
    return static_cast<std::uint32_t>(seen.count());
}

}  // namespace pcp
