#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A binary PPM (P6) picture with 8-bit samples: r, g, b per pixel, row-major.
struct PpmImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;

    bool operator==(const PpmImage&) const = default;
};

// Parses a P6 file with a maximum sample value of 255; comments in the
// header are skipped. Returns false, with a reason in *error, for anything
// else or a file cut short.
bool ReadPpm(const std::string& path, PpmImage& image, std::string* error);
void WritePpm(const std::string& path, const PpmImage& image);

}  // namespace testing_support
