#pragma once

#include <cstdint>
#include <string>

#include "image/true_color_image.h"

namespace bench_support {

// A photograph-like test picture: smooth gradients with a little noise, so
// that every stage sees many colours.
TrueColorImage SyntheticPicture(std::uint32_t width, std::uint32_t height);

// Writes the same picture as a 24-bit bottom-up BMP, row by row.
bool WriteSyntheticBmp(std::uint32_t width, std::uint32_t height, const std::string& path);

// A synthetic BMP in the system's temporary directory, made once.
std::string SyntheticBmp(std::uint32_t width, std::uint32_t height);

}  // namespace bench_support
