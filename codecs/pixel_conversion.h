#pragma once

#include <cstdint>

// Channel arithmetic shared by the decoders. Each result equals what
// ImageMagick (16-bit quantum) gives for the same file written out as an 8-bit
// BMP, so a conversion through it and one straight from the file agree.
namespace pcp::codecs {

// A 16-bit channel to 8 bits, rounded to nearest: round(value / 257).
constexpr std::uint8_t EightBitsOf(std::uint32_t value) {
    return static_cast<std::uint8_t>(((value + 128) - ((value + 128) >> 8)) >> 8);
}

// A channel of alpha `alpha` over white, rounded to nearest.
constexpr std::uint8_t OverWhite(std::uint32_t channel, std::uint32_t alpha) {
    return static_cast<std::uint8_t>((alpha * channel + (255 - alpha) * 255 + 127) / 255);
}
constexpr std::uint16_t OverWhite16(std::uint32_t channel, std::uint32_t alpha) {
    return static_cast<std::uint16_t>(
        (std::uint64_t{alpha} * channel + std::uint64_t{65535 - alpha} * 65535 + 32767) / 65535);
}

// CMYK as a JPEG file stores it (inverted, as Adobe's programs write it and
// ImageMagick reads every CMYK JPEG) to one RGB channel.
constexpr std::uint8_t FromInvertedCmyk(std::uint32_t storedChannel, std::uint32_t storedBlack) {
    return static_cast<std::uint8_t>((storedChannel * storedBlack + 127) / 255);
}

}  // namespace pcp::codecs
