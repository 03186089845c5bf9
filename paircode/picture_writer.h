#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr std::uint32_t kPaletteWords = 64;
inline constexpr std::uint32_t kPictureHeaderSize = 384;

// Lays out the 64 palette words and the 64 dictionary pairs as colour words,
// little-endian, into 384 bytes.
void FormatPictureHeader(std::uint8_t* header, const std::uint16_t* paletteWords);

// Writes the 64 palette words and the 64 dictionary pairs as colour words,
// little-endian. Returns false when a write fails.
bool WritePictureHeader(std::FILE* stream, const std::uint16_t* paletteWords);
