#include "image/true_color_image.h"

#include <cstdlib>
#include <cstring>

#include "util/large_allocation.h"

namespace pcp {

TrueColorImage::TrueColorImage(std::uint32_t width, std::uint32_t height, ColorItem fill) {
    // A size that cannot be had leaves the image empty, as documented.
    static_cast<void>(Create(width, height, fill));
}

TrueColorImage::TrueColorImage(const TrueColorImage& other) { *this = other; }

TrueColorImage& TrueColorImage::operator=(const TrueColorImage& other) {
    if (this == &other) {
        return *this;
    }
    Release();
    if (other.pixels == nullptr) {
        // Keeps the other's size; an image with a count but no array copies
        // as the same state.
        width = other.width;
        height = other.height;
        pixelCount = other.pixelCount;
        return *this;
    }
    if (Allocate(other.width, other.height)) {
        std::memcpy(pixels, other.pixels, static_cast<std::size_t>(pixelCount) * sizeof(ColorItem));
    }
    return *this;
}

TrueColorImage::~TrueColorImage() { Release(); }

void TrueColorImage::Release() {
    std::free(pixels);
    pixels = nullptr;
    width = 0;
    height = 0;
    pixelCount = 0;
}

bool TrueColorImage::Allocate(std::uint32_t newWidth, std::uint32_t newHeight) {
    const std::uint64_t count = static_cast<std::uint64_t>(newWidth) * newHeight;
    if (count > UINT32_MAX) {
        return false;
    }
    width = newWidth;
    height = newHeight;
    pixelCount = static_cast<std::uint32_t>(count);
    if (pixelCount == 0) {
        return true;
    }
    // Every caller writes each pixel next.
    pixels = static_cast<ColorItem*>(AllocateForFilling(static_cast<std::size_t>(count) * sizeof(ColorItem)));
    if (pixels == nullptr) {
        width = 0;
        height = 0;
        pixelCount = 0;
        return false;
    }
    return true;
}

bool TrueColorImage::Create(std::uint32_t newWidth, std::uint32_t newHeight, ColorItem fill) {
    Release();
    const std::uint64_t count = static_cast<std::uint64_t>(newWidth) * newHeight;
    if (count > UINT32_MAX) {
        return false;
    }
    if (count != 0 && fill.r == 0 && fill.g == 0 && fill.b == 0 && fill.a == 0 && fill.value == 0) {
        // All-zero fill: calloc hands out zeroed pages without touching them,
        // so a large picture that is about to be overwritten costs one pass.
        pixels = static_cast<ColorItem*>(std::calloc(static_cast<std::size_t>(count), sizeof(ColorItem)));
        if (pixels == nullptr) {
            return false;
        }
        HintLargeAllocation(pixels, static_cast<std::size_t>(count) * sizeof(ColorItem));
        width = newWidth;
        height = newHeight;
        pixelCount = static_cast<std::uint32_t>(count);
        return true;
    }
    if (!Allocate(newWidth, newHeight)) {
        return false;
    }
    for (std::uint32_t i = 0; i < pixelCount; ++i) {
        pixels[i] = fill;
    }
    return true;
}

bool TrueColorImage::CreateForOverwrite(std::uint32_t newWidth, std::uint32_t newHeight) {
    Release();
    return Allocate(newWidth, newHeight);
}

}  // namespace pcp
