/*
 * Turns fuzz bytes into a picture of palette indices, builds a pair dictionary for it, encodes it,
 * lays the result out as a file, decodes that file and expects the same index back at every pixel.
 * The first three bytes choose the size and a mode, and what follows them becomes the pattern.
 * Inputs that must be refused leave early, before a file is laid out. One static set of tables
 * lives through all inputs, so each run starts from what the last one left. An empty string means
 * success; any other is the failure's message.
 */
#include <cstring>
#include <vector>

#include "fuzzing/fuzz_input.h"
#include "fuzzing/fuzz_targets.h"
#include "paircode/pair_dictionary.h"
#include "paircode/picture_encoder.h"
#include "paircode/picture_writer.h"
#include "paircode/picture_decoder.h"

using namespace pcp;

namespace fuzz_targets {
namespace {

// Distinct, non-zero colour words, so that every decoded pixel names its
// index.
std::uint16_t WordOf(std::uint32_t index) { return static_cast<std::uint16_t>(0x0421 + index * 0x0105); }

using picture_format::kCodeValues;

// One set of tables for every input, as a long-lived caller would keep it:
// each build must stand on its own, and a refusal must leave it alone.
PairCodingTables& Tables() {
    static PairCodingTables tables;
    return tables;
}

bool SameTables(const PairCodingTables& a, const PairCodingTables& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string CheckDictionary(const PairCodingTables& tables) {
    const PairEntry* dictionary = tables.PairDictionary;
    for (std::uint32_t i = 0; i < picture_format::kPairEntries; ++i) {
        const PairEntry& p = dictionary[i];
        // 0/0 entries are skipped and may repeat. Any other pair must rise strictly: 3/5 passes,
        // while 5/3 and 5/5 fail, so one pair cannot hide in two orders.
        if (p.first == 0 && p.second == 0) {
            continue;
        }
        if (p.first >= p.second || p.second >= kCodeValues) {
            return "dictionary entry " + std::to_string(i) + " is not an ordered pair of code values";
        }
        for (std::uint32_t j = 0; j < i; ++j) {
            if (dictionary[j].first == p.first && dictionary[j].second == p.second) {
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
    // UINT32_MAX stands for no such element. It cannot be a real position, since mode 0xFF leaves
    // the sides at 256 or less and so has at most 65536 pixels.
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
        // Without pattern bytes the picture is all zeros, which also avoids a modulo by zero.
        indices[i] = pattern.empty() ? 0 : static_cast<std::uint16_t>(pattern[i % pattern.size()] % kCodeValues);
    }
    if (outOfRange != UINT32_MAX) {
        // The value starts at the first one out of range. A 192-byte pattern gives 64 + 192 = 256,
        // which would pass for 0 if it were cut to eight bits.
        indices[outOfRange] = static_cast<std::uint16_t>(kCodeValues + pattern.size() % 200);
    }

    std::vector<std::uint8_t> codes(EncoderOutputSize(pixels));
    PairCodingTables& tables = Tables();
    const PairCodingTables before = tables;
    const bool built = BuildPairDictionary(tables, indices.data(), width, height);
    if (outOfRange != UINT32_MAX) {
        if (built || !SameTables(before, tables)) {
            return "a picture with an element of 64 or more was not refused, or changed the tables";
        }
        if (EncodePicture(tables, indices.data(), codes.data(), codes.size(), width, height) != 0) {
            return "the encoder took an element of 64 or more";
        }
        return std::string();
    }
    // Doubled pictures come through here too: the pixel limit binds the encoder, not the
    // dictionary builder.
    if (!built) {
        return "BuildPairDictionary refused a valid index picture";
    }
    if (std::string broken = CheckDictionary(tables); !broken.empty()) {
        return broken;
    }

    const std::uint64_t capacity = codes.size();
    if (EncodePicture(tables, indices.data(), codes.data(), capacity - 1, width, height) != 0) {
        return "the encoder took an output array that is one byte short";
    }
    const std::uint32_t length = EncodePicture(tables, indices.data(), codes.data(), capacity, width, height);
    if (pixels > kMaxEncodablePixels) {
        return length == 0 ? std::string() : "the encoder took a picture above its pixel limit";
    }
    // Since a refusal returns 0, this also catches the encoder turning down a picture within its
    // limit.
    if (length < 4 || length > capacity) {
        return "code stream of " + std::to_string(length) + " bytes";
    }

    std::uint16_t words[picture_format::kPaletteWords];
    for (std::uint32_t i = 0; i < picture_format::kPaletteWords; ++i) {
        // Index 63 gives 0x0421 + 63 * 0x0105 = 0x445C, so bit 15 stays clear and a decoded word
        // can equal it exactly.
        words[i] = WordOf(i);
    }
    std::vector<std::uint8_t> file(picture_format::kHeaderSize + length);
    if (LayOutPictureFile(tables, words, codes.data(), length, file.data(), file.size()) != file.size()) {
        return "the file does not take the header and the whole stream";
    }

    pcp::DecodedPicture decoded;
    pcp::Error fault;
    if ((fault = pcp::DecodePicture(file.data(), file.size(), width, height, decoded))) {
        return "the decoder refuses the encoder's stream: offset " + std::to_string(fault.Offset()) + ": " +
               fault.Message();
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        if (decoded.pixels[i] != WordOf(indices[i])) {
            return "pixel " + std::to_string(i) + " decodes to another index";
        }
    }
    return std::string();
}

}  // namespace fuzz_targets
