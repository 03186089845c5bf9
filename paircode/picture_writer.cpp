/*
 * Turns an indexed picture into the bytes of a pair-coded file. WriteIndexedPicture builds the
 * pair dictionary, has the encoder turn the indices into a code stream with it, then lays out
 * header and stream in the caller's buffer. Tables and codes stay in the caller's PairCodedStream,
 * and a failure at any step returns 0.
 */
#include "paircode/picture_writer.h"

#include <iterator>

#include "util/little_endian.h"

namespace pcp {
namespace {

using namespace picture_format;

// Palette word of a code value; values the tables cannot map give word 0.
std::uint16_t WordOfCode(const PairCodingTables& tables, const std::uint16_t* paletteWords, std::uint32_t code) {
    // The code is bounded before it indexes the remap table, its result before it indexes the
    // palette.
    const std::uint32_t index = code < 256 ? tables.ReverseCodeRemap[code] : 0;
    return index < kPaletteWords ? paletteWords[index] : 0;
}

}  // namespace

void WritePictureHeader(const PairCodingTables& tables, const std::uint16_t* paletteWords, std::uint8_t* header) {
    for (std::uint32_t i = 0; i < kPaletteWords; ++i) {
        WriteLe16(header + kPaletteOffset + kColorWordSize * i, paletteWords[i]);
    }
    for (std::uint32_t i = 0; i < kPairEntries; ++i) {
        std::uint8_t* entry = header + kPairTableOffset + kPairEntrySize * i;
        WriteLe16(entry, WordOfCode(tables, paletteWords, tables.PairDictionary[i].first));
        WriteLe16(entry + kColorWordSize, WordOfCode(tables, paletteWords, tables.PairDictionary[i].second));
    }
}

std::size_t LayOutPictureFile(const PairCodingTables& tables, const std::uint16_t* paletteWords,
                              const std::uint16_t* stream, std::uint32_t streamLength, std::uint8_t* file,
                              std::size_t capacity) {
    // Testing the header size first keeps the unsigned subtraction from wrapping; a capacity of
    // 400 leaves room for 16 elements.
    if (capacity < kHeaderSize || capacity - kHeaderSize < streamLength) {
        return 0;
    }
    WritePictureHeader(tables, paletteWords, file);
    for (std::uint32_t i = 0; i < streamLength; ++i) {
        file[kStreamOffset + i] = static_cast<std::uint8_t>(stream[i] & 0xFF);
    }
    return kStreamOffset + streamLength;
}

std::size_t WriteIndexedPicture(const IndexedPicture& picture, PairCodedStream& stream, std::uint8_t* file,
                                std::size_t capacity) {
    // Clears what an earlier picture left, so a refused dictionary leaves length 0.
    stream.tables = PairCodingTables{};
    stream.length = 0;
    if (!BuildPairDictionary(stream.tables, picture.indices, kWidth, kHeight)) {
        return 0;
    }
    stream.length =
        EncodePicture(stream.tables, picture.indices, stream.codes, std::size(stream.codes), kWidth, kHeight);
    if (stream.length == 0) {
        return 0;
    }
    // When the file does not fit, this gives 0 while stream.length keeps the encoded length.
    return LayOutPictureFile(stream.tables, picture.paletteWords, stream.codes, stream.length, file, capacity);
}

}  // namespace pcp
