/*
 * Builds a complete picture file from palette indices and palette words. The pair dictionary is
 * made first, the code stream is encoded with it into a local buffer, and header and stream are
 * then laid out in the caller's array. A failure at any of these steps gives 0 and leaves that
 * array unwritten.
 */
#include "paircode/picture_writer.h"

#include <cstring>

#include "util/little_endian.h"

namespace pcp {
namespace {

using namespace picture_format;

// Palette word of a pair's member; one beyond the palette gives word 0.
std::uint16_t WordOf(const std::uint16_t* paletteWords, std::uint32_t index) {
    return index < kPaletteWords ? paletteWords[index] : 0;
}

}  // namespace

// Writes kHeaderSize bytes without a capacity check; LayOutPictureFile makes that check before
// calling.
void WritePictureHeader(const PairCodingTables& tables, const std::uint16_t* paletteWords, std::uint8_t* header) {
    for (std::uint32_t i = 0; i < kPaletteWords; ++i) {
        WriteLe16(header + kPaletteOffset + kColorWordSize * i, paletteWords[i]);
    }
    for (std::uint32_t i = 0; i < kPairEntries; ++i) {
        std::uint8_t* entry = header + kPairTableOffset + kPairEntrySize * i;
        WriteLe16(entry, WordOf(paletteWords, tables.PairDictionary[i].first));
        WriteLe16(entry + kColorWordSize, WordOf(paletteWords, tables.PairDictionary[i].second));
    }
}

std::size_t LayOutPictureFile(const PairCodingTables& tables, const std::uint16_t* paletteWords,
                              const std::uint8_t* stream, std::uint32_t streamLength, std::uint8_t* file,
                              std::size_t capacity) {
    // The first test keeps the subtraction from wrapping below zero. A capacity of 400 leaves 16
    // bytes for the stream.
    if (capacity < kHeaderSize || capacity - kHeaderSize < streamLength) {
        return 0;
    }
    WritePictureHeader(tables, paletteWords, file);
    // The stream already begins with k, which counts from this same position, so it is copied
    // unchanged.
    std::memcpy(file + kStreamOffset, stream, streamLength);
    return kStreamOffset + streamLength;
}

std::size_t WriteIndexedPicture(const IndexedPicture& picture, std::uint8_t* file, std::size_t capacity) {
    PairCodingTables tables;
    return WriteIndexedPicture(picture, tables, file, capacity);
}

// `tables` is filled here and stays with the caller, who can read the dictionary the file was
// coded with.
std::size_t WriteIndexedPicture(const IndexedPicture& picture, PairCodingTables& tables, std::uint8_t* file,
                                std::size_t capacity) {
    if (!BuildPairDictionary(tables, picture.indices, kWidth, kHeight)) {
        return 0;
    }
    // The codes are gathered past where the flag area can reach, then moved
    // down behind it.
    std::uint8_t stream[EncoderOutputSize(kPixels)];
    // The buffer is exactly EncoderOutputSize(kPixels), 9,603 + 5,000 bytes, the least that
    // EncodePicture accepts for this size.
    const std::uint32_t length = EncodePicture(tables, picture.indices, stream, sizeof stream, kWidth, kHeight);
    if (length == 0) {
        return 0;
    }
    return LayOutPictureFile(tables, picture.paletteWords, stream, length, file, capacity);
}

}  // namespace pcp
