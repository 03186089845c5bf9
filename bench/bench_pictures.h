#pragma once

#include <cstdint>
#include <string>

#include "image/true_color_image.h"
#include "planar/planar_image.h"

namespace bench_support {

using pcp::PlanarImage;
using pcp::TrueColorImage;

// The size of the large pictures that the benchmarks time.
inline constexpr std::uint32_t kLargeWidth = 4000;
inline constexpr std::uint32_t kLargeHeight = 3000;

// A photograph-like three-plane picture: smooth gradients with a little
// noise, so that runs are short and many bytes need a count byte, as in
// scanned or camera pictures. The same seed gives the same picture.
PlanarImage SyntheticPlanarPicture(std::uint32_t width, std::uint32_t height);

// Three planes of noise: almost no runs, and a quarter of the bytes need a
// count byte in a PCX file. The same size gives the same picture.
PlanarImage NoisePlanarPicture(std::uint32_t width, std::uint32_t height);


// A photograph-like test picture: smooth gradients with a little noise, so
// that every stage sees many colours.
TrueColorImage SyntheticPicture(std::uint32_t width, std::uint32_t height);

// Writes the same picture as a 24-bit bottom-up BMP, as FormatBmp lays it out.
bool WriteSyntheticBmp(std::uint32_t width, std::uint32_t height, const std::string& path);

// A synthetic BMP in the system's temporary directory, made once.
std::string SyntheticBmp(std::uint32_t width, std::uint32_t height);

// A BMP of bmp2pcp's kind by name, every pixel of it; false when it is
// refused or cannot be read.
bool LoadBmp(const std::string& path, TrueColorImage& picture);

}  // namespace bench_support
