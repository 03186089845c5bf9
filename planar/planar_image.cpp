/*
 * Manages the sample buffer each image owns, using malloc, calloc and free. Construction starts
 * from the empty state; Create and assignment then release the old buffer before taking a new one.
 * Dimensions are set only after allocation succeeds, so a failure leaves them 0.
 */
#include "planar/planar_image.h"

#include <cstdlib>
#include <cstring>

namespace pcp {

PlanarImage::PlanarImage()
    : width(0), height(0), bitsPerPixel(0), planes(0), data(nullptr), dataSize(0), palette{} {}

PlanarImage::PlanarImage(std::uint32_t width, std::uint32_t height, std::uint32_t planes)
    : PlanarImage() {
    // A size that cannot be had leaves the image empty, as documented.
    static_cast<void>(Create(width, height, planes));
}

// Delegating first makes data null, so the Release inside the assignment has a valid pointer to
// free.
PlanarImage::PlanarImage(const PlanarImage& other) : PlanarImage() { *this = other; }

PlanarImage& PlanarImage::operator=(const PlanarImage& other) {
    // Release would otherwise free the samples about to be copied.
    if (this == &other) {
        return *this;
    }
    Release();
    std::memcpy(palette, other.palette, sizeof palette);
    if (other.data != nullptr) {
        data = static_cast<std::uint8_t*>(std::malloc(other.dataSize));
        if (data == nullptr) {
            return *this;
        }
        std::memcpy(data, other.data, other.dataSize);
        dataSize = other.dataSize;
    }
    // A source without a buffer still passes on its dimensions, such as 0 by 5.
    width = other.width;
    height = other.height;
    bitsPerPixel = other.bitsPerPixel;
    planes = other.planes;
    return *this;
}

PlanarImage::~PlanarImage() { std::free(data); }

void PlanarImage::Release() {
    std::free(data);
    data = nullptr;
    dataSize = 0;
    width = 0;
    height = 0;
    planes = 0;
    bitsPerPixel = 0;
}

bool PlanarImage::Create(std::uint32_t newWidth, std::uint32_t newHeight, std::uint32_t newPlanes) {
    Release();
    std::memset(palette, 0, sizeof palette);
    const std::uint64_t size = static_cast<std::uint64_t>(newWidth) * newHeight * newPlanes;
    // The product can wrap even in 64 bits: 2^31 * 2^31 * 4 gives 0, which divides back to 0, not
    // 4. Zero sizes are accepted first, avoiding division by zero.
    const bool sizeFits = (newWidth == 0 || newHeight == 0 || newPlanes == 0) ||
                          (size / newWidth / newHeight == newPlanes && size <= UINT32_MAX);
    if (!sizeFits) {
        return false;
    }
    if (size != 0) {
        data = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size), 1));
        if (data == nullptr) {
            return false;
        }
        dataSize = static_cast<std::uint32_t>(size);
    }
    width = newWidth;
    height = newHeight;
    planes = newPlanes;
    bitsPerPixel = 8 * newPlanes;
    return true;
}

}  // namespace pcp
