#pragma once

#include <cstdint>

#include "planar/planar_image.h"

// A photograph-like three-plane picture: smooth gradients with a little
// noise, so that runs are short and many bytes need a count byte, as in
// scanned or camera pictures. The same seed gives the same picture.
inline PlanarImage MakeBenchPicture(std::uint32_t width, std::uint32_t height) {
    PlanarImage image(width, height, 3);
    if (image.Data() == nullptr) {
        return image;
    }
    std::uint32_t state = 0x9E3779B9u;
    std::uint8_t* out = image.Data();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t p = 0; p < 3; ++p) {
            for (std::uint32_t x = 0; x < width; ++x) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const std::uint32_t base =
                    p == 0 ? x * 255 / width : p == 1 ? y * 255 / height : (x + y) * 127 / (width + height) + 64;
                const std::int32_t value = static_cast<std::int32_t>(base) + static_cast<std::int32_t>(state % 7) - 3;
                *out++ = static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
    return image;
}

inline constexpr std::uint32_t kBenchWidth = 4000;
inline constexpr std::uint32_t kBenchHeight = 3000;
