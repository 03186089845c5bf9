#pragma once

#include <cstdint>
#include <vector>

namespace pcp {

// Both take and give pictures of 3 bytes a pixel (red, green, blue), row 0
// at the top, rows packed.

// The picture resampled to targetWidth x targetHeight by the area average
// (see AreaDownscaler), each channel rounded to the nearest level. Meant for
// making a picture smaller; a larger target works too. A zero size on either
// side gives no pixels.
std::vector<std::uint8_t> ResampleByAreaAverage(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                                                std::uint32_t targetWidth, std::uint32_t targetHeight);

// The picture enlarged `factor` times with hard edges: every pixel becomes a
// factor x factor square of its colour. A zero factor or size gives no pixels.
std::vector<std::uint8_t> EnlargeByRepeating(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                                             std::uint32_t factor);

}  // namespace pcp
