#include "paircode/picture_encoder.h"

#include <cstring>

#include "paircode/run_scanner.h"

namespace pcp {
namespace {

using namespace picture_format;

// The flag bits assume that a pair matches at most one entry, which holds
// for every dictionary the builder makes. A table that holds one unordered
// pair twice would advance the bit counter more than once per reference and
// could run the flag area into the codes, so it is refused.
bool EachPairOnce(const PairEntry* dictionary) {
    for (std::uint32_t i = 0; i < kPairEntries; ++i) {
        const PairEntry& p = dictionary[i];
        if (p.first == p.second) {
            continue;  // never matches: a pair's two values differ
        }
        for (std::uint32_t j = i + 1; j < kPairEntries; ++j) {
            const PairEntry& q = dictionary[j];
            if ((p.first == q.first && p.second == q.second) || (p.first == q.second && p.second == q.first)) {
                return false;
            }
        }
    }
    return true;
}

// Where a candidate pair stands in the dictionary: entry and order for
// each ordered pair of code values, so that a look-up costs one read
// instead of a pass over the 64 entries. Only pairs of two different code
// values below 64 can match, as only such pairs are candidates.
class PairLookup {
public:
    explicit PairLookup(const PairEntry* dictionary) {
        std::memset(entryOf, kNone, sizeof entryOf);
        for (std::uint32_t e = 0; e < kPairEntries; ++e) {
            const PairEntry& p = dictionary[e];
            if (p.first != p.second && p.first < kCodeValues && p.second < kCodeValues) {
                entryOf[p.first][p.second] = static_cast<std::int8_t>(e);
                entryOf[p.second][p.first] = static_cast<std::int8_t>(e | kReversed);
            }
        }
    }
    // The entry (0 to 63) of the pair c then d, with kReversed set when the
    // dictionary holds it as d then c; kNone when it holds neither.
    std::int32_t Find(std::uint32_t c, std::uint32_t d) const {
        return c < kCodeValues && d < kCodeValues ? entryOf[c][d] : kNone;
    }

    static constexpr std::int8_t kNone = -1;
    static constexpr std::int8_t kReversed = 0x40;

private:
    std::int8_t entryOf[kCodeValues][kCodeValues];
};

class CodeStream {
public:
    explicit CodeStream(std::uint8_t* output) : output(output) {}

    void Code(std::uint32_t code) { output[codePosition++] = static_cast<std::uint8_t>(code); }

    // One flag bit per pair reference, gathered eight to a byte over the
    // whole picture.
    void FlagBit(bool reversed) {
        if (reversed) {
            flagByte |= static_cast<std::uint8_t>(1u << bitCount);
        }
        ++bitCount;
    }
    void FlushFullFlagByte() {
        if (bitCount == 8) {
            FlushFlagByte();
        }
    }
    void FlushFlagByte() {
        output[flagPosition++] = flagByte;
        flagByte = 0;
        bitCount = 0;
    }

    // Moves the codes down behind the flag area and the header; returns the
    // stream's length.
    std::uint32_t Finish() {
        if (bitCount != 0) {
            FlushFlagByte();
        }
        const std::uint32_t k = (flagPosition + kCodeAlignment - 1) / kCodeAlignment * kCodeAlignment;
        // The alignment bytes carry nothing; zero keeps files reproducible.
        for (std::uint32_t i = flagPosition; i < k; ++i) {
            output[i] = 0;
        }
        output[0] = static_cast<std::uint8_t>(k & 0xFF);
        output[1] = static_cast<std::uint8_t>((k >> 8) & 0xFF);
        const std::uint32_t codes = codePosition - kCodeGatherPosition;
        std::memmove(output + k, output + kCodeGatherPosition, codes);
        return k + codes;
    }

private:
    std::uint8_t* output;
    std::uint32_t flagPosition = kStreamHeaderSize;
    std::uint32_t codePosition = kCodeGatherPosition;
    std::uint32_t bitCount = 0;
    std::uint8_t flagByte = 0;
};

}  // namespace

std::uint32_t EncodePicture(const PairCodingTables& tables, const std::uint16_t* indices, std::uint8_t* output,
                            std::uint64_t outputCapacity, std::uint32_t width, std::uint32_t height) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if (pixels > kMaxEncodablePixels || outputCapacity < EncoderOutputSize(pixels) ||
        !EachPairOnce(tables.PairDictionary)) {
        return 0;
    }
    for (std::uint64_t i = 0; i < pixels; ++i) {
        if (indices[i] >= kCodeValues) {
            return 0;
        }
    }

    const PairLookup pairs(tables.PairDictionary);
    CodeStream stream(output);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint16_t* row = indices + static_cast<std::size_t>(y) * width;
        std::uint32_t x = 0;
        while (x < width) {
            const RunStep step = ScanRunStep(row, x, width);
            x = step.end;
            // A pixel's code value is its palette index.
            const std::uint32_t c = step.value;
            if (step.length >= kLongRunMinimum) {
                stream.Code(c | kLongRun);
                stream.Code(step.length - kLongRunMinimum);
                continue;
            }
            if (step.length == 2) {
                stream.Code(c | kRunOfTwo);
                continue;
            }
            if (!step.IsCandidatePair()) {
                stream.Code(c | kSingle);
                continue;
            }
            const std::uint32_t d = step.nextValue;
            // Each unordered pair is in the dictionary at most once (checked
            // above), so at most one entry matches and gives one flag bit.
            const std::int32_t match = pairs.Find(c, d);
            if (match != PairLookup::kNone) {
                stream.FlagBit((match & PairLookup::kReversed) != 0);
            }
            stream.FlushFullFlagByte();
            if (match != PairLookup::kNone) {
                stream.Code(kPairReference | (static_cast<std::uint32_t>(match) & kCodeValueMask));
                x = step.nextEnd;
            } else {
                // The second pixel may still open a pair with the one after it.
                stream.Code(c | kSingle);
            }
        }
    }
    return stream.Finish();
}

}  // namespace pcp
