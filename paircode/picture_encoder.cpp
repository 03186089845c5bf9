#include "paircode/picture_encoder.h"

#include <cstring>

#include "paircode/pair_dictionary.h"

namespace {

constexpr std::uint16_t kSingle = 0x00;
constexpr std::uint16_t kRunOfTwo = 0x40;
constexpr std::uint16_t kPairReference = 0x80;
constexpr std::uint16_t kLongRun = 0xC0;
constexpr std::uint32_t kLongRunMinimum = 3;

// The flag bits assume that a pair matches at most one entry, which holds
// for every dictionary the builder makes. A table that holds one unordered
// pair twice would advance the bit counter more than once per reference and
// could run the flag area into the codes, so it is refused.
bool EachPairOnce() {
    for (std::uint32_t i = 0; i < kPairDictionarySize; ++i) {
        const PairEntry& p = PairDictionary[i];
        if (p.first == p.second) {
            continue;  // never matches: a pair's two values differ
        }
        for (std::uint32_t j = i + 1; j < kPairDictionarySize; ++j) {
            const PairEntry& q = PairDictionary[j];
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
        const std::uint32_t k = (flagPosition + 3) & ~3u;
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
    std::uint32_t flagPosition = 2;
    std::uint32_t codePosition = kCodeGatherPosition;
    std::uint32_t bitCount = 0;
    std::uint16_t flagByte = 0;
};

}  // namespace

std::uint32_t EncodePicture(const std::uint16_t* indices, std::uint16_t* output, std::uint32_t outputCapacity,
                            std::uint32_t width, std::uint32_t height) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if (pixels > kMaxEncodablePixels || outputCapacity < kCodeGatherPosition + pixels || !EachPairOnce()) {
        return 0;
    }
    for (std::uint64_t i = 0; i < pixels; ++i) {
        if (indices[i] >= kMaxCodeValues) {
            return 0;
        }
    }

    CodeStream stream(output);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint16_t* row = indices + static_cast<std::size_t>(y) * width;
        std::uint32_t x = 0;
        while (x < width) {
            std::uint16_t v = 0;
            std::uint32_t end = 0;
            const std::uint32_t length = ScanRun(row, x, width, v, end);
            x = end;
            if (length >= kLongRunMinimum) {
                stream.Code(CodeRemap[v] | kLongRun);
                stream.Code(length - kLongRunMinimum);
                continue;
            }
            if (length == 2) {
                stream.Code(CodeRemap[v] | kRunOfTwo);
                continue;
            }
            std::uint16_t w = 0;
            std::uint32_t end2 = 0;
            if (ScanRun(row, x, width, w, end2) != 1) {
                stream.Code(CodeRemap[v] | kSingle);
                continue;
            }
            const std::uint32_t c = CodeRemap[v];
            const std::uint32_t d = CodeRemap[w];
            std::int32_t match = -1;
            for (std::uint32_t e = 0; e < kPairDictionarySize; ++e) {
                if (PairDictionary[e].first == c && PairDictionary[e].second == d) {
                    match = static_cast<std::int32_t>(e);
                    stream.FlagBit(false);
                } else if (PairDictionary[e].first == d && PairDictionary[e].second == c) {
                    match = static_cast<std::int32_t>(e);
                    stream.FlagBit(true);
                }
            }
            stream.FlushFullFlagByte();
            if (match >= 0) {
                stream.Code(kPairReference | (static_cast<std::uint32_t>(match) & 0x3F));
                x = end2;
            } else {
                // The second pixel may still open a pair with the one after it.
                stream.Code(c | kSingle);
            }
        }
    }
    return stream.Finish();
}
