/*
 * Offers two ways to resize packed RGB pictures: averaging through AreaDownscaler, with the float
 * means rounded back to bytes, and repeating pixels by a whole factor. Both return an empty vector
 * for a null picture or a zero size.
 */
#include "image/picture_scaling.h"

#include <algorithm>
#include <cstring>

#include "image/area_downscale.h"

namespace pcp {
namespace {

// Adding a half before the cast truncates rounds to nearest, so 127.5 becomes 128; the cap keeps
// 255.5 within a byte.
std::uint8_t Level(float mean) { return static_cast<std::uint8_t>(std::min(mean + 0.5f, 255.0f)); }

}  // namespace

std::vector<std::uint8_t> ResampleByAreaAverage(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                                                std::uint32_t targetWidth, std::uint32_t targetHeight) {
    std::vector<std::uint8_t> out;
    if (rgb == nullptr || width == 0 || height == 0 || targetWidth == 0 || targetHeight == 0) {
        return out;
    }
    AreaDownscaler downscaler(width, height, targetWidth, targetHeight);
    // All rows go in with one call, so every target row is finished before the result is read.
    downscaler.AddRows(rgb, std::size_t{3} * width, height);
    out.reserve(std::size_t{3} * targetWidth * targetHeight);
    for (const AreaAverage& pixel : downscaler.Result()) {
        out.push_back(Level(pixel.r));
        out.push_back(Level(pixel.g));
        out.push_back(Level(pixel.b));
    }
    return out;
}

std::vector<std::uint8_t> EnlargeByRepeating(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                                             std::uint32_t factor) {
    std::vector<std::uint8_t> out;
    if (rgb == nullptr || width == 0 || height == 0 || factor == 0) {
        return out;
    }
    const std::size_t rowBytes = std::size_t{3} * width * factor;
    out.resize(rowBytes * height * factor);
    std::uint8_t* target = out.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* source = rgb + std::size_t{3} * width * y;
        std::uint8_t* firstCopy = target;
        for (std::uint32_t x = 0; x < width; ++x, source += 3) {
            for (std::uint32_t i = 0; i < factor; ++i, target += 3) {
                std::memcpy(target, source, 3);
            }
        }
        // Only the first output row of each source row is built pixel by pixel; the other factor -
        // 1 are copies of it. target already stands just past that first row.
        for (std::uint32_t i = 1; i < factor; ++i, target += rowBytes) {
            std::memcpy(target, firstCopy, rowBytes);
        }
    }
    return out;
}

}  // namespace pcp
