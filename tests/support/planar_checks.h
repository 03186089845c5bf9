#pragma once

#include <cstdint>

#include "planar/planar_image.h"

namespace testing_support {

using pcp::PlanarImage;

// Fills every sample and palette byte with position-dependent values, so that
// a shifted or swapped byte shows.
void FillPattern(PlanarImage& image, std::uint8_t seed);

bool PaletteIsZero(const PlanarImage& image);

// Non-fatal expectations that every field, sample and palette byte agree.
void ExpectSameImage(const PlanarImage& actual, const PlanarImage& expected);

}  // namespace testing_support
