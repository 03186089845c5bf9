#pragma once

// PlanarImage's PCX run-length coding on both sides, for the tests and fuzz
// targets that check it on its own; not part of the installed interface.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "planar_image.h"

namespace pcp {

struct PcxCodingAccess {
    [[nodiscard]] static bool WritePcxRow(std::FILE* stream, const std::uint8_t* bytes, std::uint32_t length) {
        return PlanarImage::WritePcxRow(stream, bytes, length);
    }
    static std::size_t EncodePcxRow(const std::uint8_t* bytes, std::uint32_t length, std::uint8_t* out) {
        return PlanarImage::EncodePcxRow(bytes, length, out);
    }
    [[nodiscard]] static bool DecodePcxData(const PlanarImage& image, const std::uint8_t* coded,
                                            std::size_t codedLength, std::uint8_t* dest, std::uint32_t bytesPerLine) {
        return image.DecodePcxData(coded, codedLength, dest, bytesPerLine);
    }
};

}  // namespace pcp
