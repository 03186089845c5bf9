#pragma once

// The pair-coded picture file, byte by byte. Every other number about the
// file (the encoder's, the writer's, the decoder's, the converter's buffer
// sizes) is taken from here.
//
//   offset          length      content
//   0               128         palette: 64 Rgb555 words, little-endian
//   128             256         pair table: 64 entries, each the colour words
//                               of the pair's first and second member
//   384             2           k: where the codes start, counted from 384
//   386             F           flag bytes: one bit per pair reference, bit
//                               r % 8 of byte r / 8, least significant first
//   386 + F         k - 2 - F   0 to 3 alignment bytes (k is a multiple of 4)
//   384 + k         N           codes, row by row; no code crosses a row
//
// A code's top two bits give its kind, its low six bits a code value (a
// palette index) or a pair-table entry:
//   00vvvvvv     one pixel of value v
//   01vvvvvv     two pixels of value v
//   10eeeeee     the two pixels of pair entry e: first then second when the
//                reference's flag bit is 0, second then first when it is 1
//   11vvvvvv n   n + 3 pixels of value v (3 to 258)
// A file has no signature and no dimensions: it always holds 100 x 50 pixels.

#include <cstddef>
#include <cstdint>

namespace pcp::picture_format {

inline constexpr std::uint32_t kWidth = 100;
inline constexpr std::uint32_t kHeight = 50;
inline constexpr std::uint32_t kPixels = kWidth * kHeight;

inline constexpr std::uint32_t kPaletteWords = 64;
inline constexpr std::size_t kColorWordSize = 2;
inline constexpr std::size_t kPaletteOffset = 0;
inline constexpr std::size_t kPaletteSize = kPaletteWords * kColorWordSize;

inline constexpr std::uint32_t kPairEntries = 64;
inline constexpr std::size_t kPairEntrySize = 2 * kColorWordSize;
inline constexpr std::size_t kPairTableOffset = kPaletteOffset + kPaletteSize;
inline constexpr std::size_t kPairTableSize = kPairEntries * kPairEntrySize;

// The palette and the pair table, in front of the code stream.
inline constexpr std::size_t kHeaderSize = kPairTableOffset + kPairTableSize;
inline constexpr std::size_t kStreamOffset = kHeaderSize;
inline constexpr std::size_t kStreamHeaderSize = 2;  // k
inline constexpr std::size_t kFlagOffset = kStreamOffset + kStreamHeaderSize;
inline constexpr std::uint32_t kCodeAlignment = 4;   // k is a multiple of this

// Code kinds, in a code byte's top two bits.
inline constexpr std::uint32_t kCodeKindShift = 6;
inline constexpr std::uint8_t kCodeValueMask = 0x3F;
inline constexpr std::uint8_t kSingle = 0x00;
inline constexpr std::uint8_t kRunOfTwo = 0x40;
inline constexpr std::uint8_t kPairReference = 0x80;
inline constexpr std::uint8_t kLongRun = 0xC0;
// Code values fit the six low bits; so do the pair-table entries.
inline constexpr std::uint32_t kCodeValues = kCodeValueMask + 1u;
inline constexpr std::uint32_t kLongRunMinimum = 3;
inline constexpr std::uint32_t kLongRunMaximum = kLongRunMinimum + 255;  // the count byte's range

constexpr std::uint64_t FlagBytesFor(std::uint64_t pairReferences) { return (pairReferences + 7) / 8; }

// k for a stream with this many pair references: the header and the flag
// bytes, rounded up to the alignment.
constexpr std::uint64_t CodeOffsetFor(std::uint64_t pairReferences) {
    return (kStreamHeaderSize + FlagBytesFor(pairReferences) + kCodeAlignment - 1) / kCodeAlignment * kCodeAlignment;
}

// A pair takes two pixels of one row.
constexpr std::uint64_t MostPairReferences(std::uint32_t width, std::uint32_t height) {
    return static_cast<std::uint64_t>(width / 2) * height;
}

constexpr std::uint64_t LargestCodeOffset(std::uint32_t width, std::uint32_t height) {
    return CodeOffsetFor(MostPairReferences(width, height));
}

// Every code stands for at least one pixel and takes at most one byte per
// pixel (a long run takes 2 bytes for 3 or more), so the codes never
// outnumber the pixels.
constexpr std::uint64_t LargestFileSize(std::uint32_t width, std::uint32_t height) {
    return kStreamOffset + LargestCodeOffset(width, height) + static_cast<std::uint64_t>(width) * height;
}

inline constexpr std::size_t kSmallestCodeOffset = CodeOffsetFor(0);
inline constexpr std::size_t kSmallestFileSize = kStreamOffset + kSmallestCodeOffset;
inline constexpr std::size_t kLargestCodeOffset = LargestCodeOffset(kWidth, kHeight);
inline constexpr std::size_t kLargestFileSize = LargestFileSize(kWidth, kHeight);

static_assert(kPairTableOffset == 128 && kHeaderSize == 384);
static_assert(kSmallestCodeOffset == 4 && kSmallestFileSize == 388);
static_assert(MostPairReferences(kWidth, kHeight) == 2500 && FlagBytesFor(2500) == 313);
static_assert(kLargestCodeOffset == 316 && kLargestFileSize == 5700);
// k is stored in two bytes.
static_assert(kLargestCodeOffset <= 0xFFFF);

}  // namespace pcp::picture_format
