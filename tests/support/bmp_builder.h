#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "image/color_item.h"

namespace testing_support {

// Builds BMP files byte by byte so that each test can bend one field.
struct BmpBuilder {
    std::uint32_t width = 1;
    std::int32_t height = 1;           // negative: top-down rows
    std::uint32_t headerSize = 40;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t dataOffset = 54;
    std::vector<std::uint8_t> gap;     // bytes between the headers and the pixels
    // Pixels in picture order (row 0 at the top), r g b; written in file order.
    std::vector<pcp::ColorItem> pixels;

    std::vector<std::uint8_t> Build() const;

    // Fills `pixels` for the size set with random colours, one in
    // `whiteOneIn` of them pure white (the key colour).
    void FillRandomPixels(std::mt19937& random, std::uint32_t whiteOneIn);
};

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFile(const std::string& path);

// A fresh empty directory for one test's files, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    const std::string& Root() const { return dir; }

private:
    std::string dir;
};

}  // namespace testing_support
