#include "paircode/picture_writer.h"

#include "paircode/pair_dictionary.h"

namespace {

void PutWord(std::uint8_t*& out, std::uint16_t word) {
    *out++ = static_cast<std::uint8_t>(word & 0xFF);
    *out++ = static_cast<std::uint8_t>(word >> 8);
}

// Palette word of a code value; values the tables cannot map give word 0.
std::uint16_t WordOfCode(const std::uint16_t* paletteWords, std::uint32_t code) {
    const std::uint32_t index = code < 256 ? ReverseCodeRemap[code] : 0;
    return index < kPaletteWords ? paletteWords[index] : 0;
}

}  // namespace

void FormatPictureHeader(std::uint8_t* header, const std::uint16_t* paletteWords) {
    std::uint8_t* out = header;
    for (std::uint32_t i = 0; i < kPaletteWords; ++i) {
        PutWord(out, paletteWords[i]);
    }
    for (const PairEntry& pair : PairDictionary) {
        PutWord(out, WordOfCode(paletteWords, pair.first));
        PutWord(out, WordOfCode(paletteWords, pair.second));
    }
}

bool WritePictureHeader(std::FILE* stream, const std::uint16_t* paletteWords) {
    std::uint8_t header[kPictureHeaderSize];
    FormatPictureHeader(header, paletteWords);
    return std::fwrite(header, 1, sizeof header, stream) == sizeof header;
}
