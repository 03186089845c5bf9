#include <cstring>
#include <vector>

#include "fuzzing/fuzz_input.h"
#include "fuzzing/fuzz_targets.h"
#include "paircode/pair_dictionary.h"
#include "paircode/picture_encoder.h"
#include "paircode/picture_writer.h"
#include "pcpview/picture_decoder.h"

namespace fuzz_targets {
namespace {

// Distinct, non-zero colour words, so that every decoded pixel names its
// index.
std::uint16_t WordOf(std::uint32_t index) { return static_cast<std::uint16_t>(0x0421 + index * 0x0105); }

struct TablesSnapshot {
    std::uint32_t codeRemap[256];
    std::uint32_t reverseCodeRemap[256];
    PairEntry dictionary[kPairDictionarySize];

    TablesSnapshot() {
        std::memcpy(codeRemap, CodeRemap, sizeof codeRemap);
        std::memcpy(reverseCodeRemap, ReverseCodeRemap, sizeof reverseCodeRemap);
        std::memcpy(dictionary, PairDictionary, sizeof dictionary);
    }
    bool Unchanged() const {
        return std::memcmp(codeRemap, CodeRemap, sizeof codeRemap) == 0 &&
               std::memcmp(reverseCodeRemap, ReverseCodeRemap, sizeof reverseCodeRemap) == 0 &&
               std::memcmp(dictionary, PairDictionary, sizeof dictionary) == 0;
    }
};

std::string CheckDictionary() {
    for (std::uint32_t i = 0; i < kPairDictionarySize; ++i) {
        const PairEntry& p = PairDictionary[i];
        if (p.first == 0 && p.second == 0) {
            continue;
        }
        if (p.first >= p.second || p.second >= kMaxCodeValues) {
            return "dictionary entry " + std::to_string(i) + " is not an ordered pair of code values";
        }
        for (std::uint32_t j = 0; j < i; ++j) {
            if (PairDictionary[j].first == p.first && PairDictionary[j].second == p.second) {
                return "the dictionary holds one pair twice";
            }
        }
    }
    return std::string();
}

}  // namespace

std::string PairCodeRoundTrip(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::uint32_t width = 1 + input.Byte();
    std::uint32_t height = 1 + input.Byte();
    const std::uint8_t mode = input.Byte();
    // Mode 0xFE doubles both sides, up to 512 x 512, beyond the largest
    // picture that the encoder takes; mode 0xFF pushes one element out of
    // range. Both check refusals.
    if (mode == 0xFE) {
        width *= 2;
        height *= 2;
    }
    const std::uint32_t outOfRange = mode == 0xFF ? input.Below(width * height) : UINT32_MAX;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;

    // The rest of the bytes, repeated, make the index picture: repetition
    // gives the fuzzer runs and recurring pairs for little input.
    std::vector<std::uint16_t> indices(pixels);
    std::vector<std::uint8_t> pattern;
    while (!input.Empty()) {
        pattern.push_back(input.Byte());
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        indices[i] = pattern.empty() ? 0 : static_cast<std::uint16_t>(pattern[i % pattern.size()] % kMaxCodeValues);
    }
    if (outOfRange != UINT32_MAX) {
        indices[outOfRange] = static_cast<std::uint16_t>(kMaxCodeValues + pattern.size() % 200);
    }

    std::vector<std::uint16_t> codes(kCodeGatherPosition + pixels);
    const TablesSnapshot before;
    const bool built = BuildPairDictionary(indices.data(), width, height);
    if (outOfRange != UINT32_MAX) {
        if (built || !before.Unchanged()) {
            return "a picture with an element of 64 or more was not refused, or changed the tables";
        }
        if (EncodePicture(indices.data(), codes.data(), static_cast<std::uint32_t>(codes.size()), width, height) != 0) {
            return "the encoder took an element of 64 or more";
        }
        return std::string();
    }
    if (!built) {
        return "BuildPairDictionary refused a valid index picture";
    }
    if (std::string broken = CheckDictionary(); !broken.empty()) {
        return broken;
    }

    const auto capacity = static_cast<std::uint32_t>(codes.size());
    if (EncodePicture(indices.data(), codes.data(), capacity - 1, width, height) != 0) {
        return "the encoder took an output array that is one element short";
    }
    const std::uint32_t length = EncodePicture(indices.data(), codes.data(), capacity, width, height);
    if (pixels > kMaxEncodablePixels) {
        return length == 0 ? std::string() : "the encoder took a picture above its pixel limit";
    }
    if (length < 4 || length > capacity) {
        return "code stream of " + std::to_string(length) + " elements";
    }

    std::uint16_t words[kPaletteWords];
    for (std::uint32_t i = 0; i < kPaletteWords; ++i) {
        words[i] = WordOf(i);
    }
    std::vector<std::uint8_t> file(kPictureHeaderSize + length);
    FormatPictureHeader(file.data(), words);
    for (std::uint32_t i = 0; i < length; ++i) {
        if (codes[i] > 0xFF) {
            return "a code element does not fit in a byte";
        }
        file[kPictureHeaderSize + i] = static_cast<std::uint8_t>(codes[i]);
    }

    pcpview::DecodedPicture decoded;
    pcpview::DecodeFault fault;
    if (!pcpview::DecodePicture(file.data(), file.size(), width, height, decoded, fault)) {
        return "the decoder refuses the encoder's stream: offset " + std::to_string(fault.offset) + ": " +
               fault.message;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        if (decoded.pixels[i] != WordOf(indices[i])) {
            return "pixel " + std::to_string(i) + " decodes to another index";
        }
    }
    return std::string();
}

}  // namespace fuzz_targets
