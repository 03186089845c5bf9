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

class CodeStream {
public:
    explicit CodeStream(std::uint16_t* output) : output(output) {}

    void Code(std::uint32_t element) { output[codePosition++] = static_cast<std::uint16_t>(element & 0xFF); }

    // One flag bit per pair reference, gathered eight to a byte over the
    // whole picture.
    void FlagBit(bool reversed) {
        if (reversed) {
            flagByte |= static_cast<std::uint16_t>(1u << bitCount);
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
        // The alignment elements carry nothing; zero keeps files reproducible.
        for (std::uint32_t i = flagPosition; i < k; ++i) {
            output[i] = 0;
        }
        output[0] = static_cast<std::uint16_t>(k & 0xFF);
        output[1] = static_cast<std::uint16_t>((k >> 8) & 0xFF);
        const std::uint32_t codes = codePosition - kCodeGatherPosition;
        std::memmove(output + k, output + kCodeGatherPosition, codes * sizeof output[0]);
        return k + codes;
    }

private:
    std::uint16_t* output;
    std::uint32_t flagPosition = kStreamHeaderSize;
    std::uint32_t codePosition = kCodeGatherPosition;
    std::uint32_t bitCount = 0;
    std::uint16_t flagByte = 0;
};

}  // namespace

std::uint32_t EncodePicture(const PairCodingTables& tables, const std::uint16_t* indices, std::uint16_t* output,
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

    const std::uint32_t* codeRemap = tables.CodeRemap;
    const PairEntry* dictionary = tables.PairDictionary;
    CodeStream stream(output);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint16_t* row = indices + static_cast<std::size_t>(y) * width;
        std::uint32_t x = 0;
        while (x < width) {
            const RunStep step = ScanRunStep(row, x, width);
            x = step.end;
            const std::uint32_t c = codeRemap[step.value];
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
            const std::uint32_t d = codeRemap[step.nextValue];
            std::int32_t match = -1;
            for (std::uint32_t e = 0; e < kPairEntries; ++e) {
                if (dictionary[e].first == c && dictionary[e].second == d) {
                    match = static_cast<std::int32_t>(e);
                    stream.FlagBit(false);
                } else if (dictionary[e].first == d && dictionary[e].second == c) {
                    match = static_cast<std::int32_t>(e);
                    stream.FlagBit(true);
                }
            }
            stream.FlushFullFlagByte();
            if (match >= 0) {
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
