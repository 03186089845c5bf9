#pragma once

#include <cstddef>
#include <cstdint>

#include "indexed_picture.h"
#include "pair_dictionary.h"
#include "picture_encoder.h"
#include "picture_format.h"

namespace pcp {

// Lays out the header of the file: the 64 palette words, then for each of
// the 64 dictionary pairs the palette words of its two members, all
// little-endian, into picture_format::kHeaderSize bytes. A member beyond the
// palette gives word 0.
void WritePictureHeader(const PairCodingTables& tables, const std::uint16_t* paletteWords, std::uint8_t* header);

// Lays out the whole file: the header, then the code stream's bytes.
// Returns the file's length, or 0 when it would not fit in `capacity` bytes
// (picture_format::kLargestFileSize always holds a 100 x 50 picture).
[[nodiscard]] std::size_t LayOutPictureFile(const PairCodingTables& tables, const std::uint16_t* paletteWords,
                                            const std::uint8_t* stream, std::uint32_t streamLength,
                                            std::uint8_t* file, std::size_t capacity);

// Pair-codes the picture into the file's bytes: pair dictionary, code stream,
// layout. Returns the file's length, or 0 when the picture is refused (an
// index of 64 or more) or the file would not fit in `capacity`.
[[nodiscard]] std::size_t WriteIndexedPicture(const IndexedPicture& picture, std::uint8_t* file,
                                              std::size_t capacity);
// The same, leaving the coding's tables in `tables`, for a caller that gives
// the pair entries words of its own.
[[nodiscard]] std::size_t WriteIndexedPicture(const IndexedPicture& picture, PairCodingTables& tables,
                                              std::uint8_t* file, std::size_t capacity);

}  // namespace pcp
