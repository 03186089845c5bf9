#pragma once

#include <cstdint>

#include "image/color_item.h"

class PlanarImage;
class NearestColorFinder;

// A rectangle of ColorItem pixels, row-major with row 0 at the top: pixel
// (x, y) is element y * width + x. The image owns its pixel array and copies
// it deeply.
//
// pixelCount is always width * height, and the array is absent exactly when
// pixelCount is 0, with one exception: AssignFromPlanar from a planar image
// without planes or samples keeps the size but has no array. Every operation
// checks for the array before it reads a pixel.
//
// Sizes whose pixel count does not fit in 32 bits, and pixel arrays that
// cannot be allocated, are refused: the image is left empty (0 x 0) and
// Create reports false.
class TrueColorImage {
public:
    TrueColorImage() = default;
    TrueColorImage(std::uint32_t width, std::uint32_t height, ColorItem fill);
    TrueColorImage(const TrueColorImage& other);
    TrueColorImage& operator=(const TrueColorImage& other);
    ~TrueColorImage();

    // Re-creates the image at the given size with every pixel equal to fill;
    // the old pixels are released. Returns false, leaving the image empty,
    // when the size does not fit or the storage cannot be allocated.
    bool Create(std::uint32_t width, std::uint32_t height, ColorItem fill);

    // Address of pixel i; no bounds check, like an array index.
    ColorItem* Pixel(std::uint32_t i) { return pixels + i; }
    const ColorItem* Pixel(std::uint32_t i) const { return pixels + i; }

    std::uint32_t Width() const { return width; }
    std::uint32_t Height() const { return height; }
    std::uint32_t PixelCount() const { return pixelCount; }
    bool HasPixels() const { return pixels != nullptr; }

    // Bilinear resampling to a new size, in place. A source without pixels
    // gives a result of the new size filled with the all-zero colour.
    void Resample(std::uint32_t newWidth, std::uint32_t newHeight);

    // Tone and blend effects; each applies the key-colour rule to every
    // pixel that it writes.
    TrueColorImage& TintWith(const TrueColorImage& other);
    void SmearVertically(std::uint32_t rows);
    void ApplyContrastCurve(std::uint32_t percent);

    // Whole-pixel moves; no key-colour rule.
    void Warp(std::uint32_t percent);
    void CopyRowsFrom(const TrueColorImage& src, std::int32_t dstRow, std::int32_t srcRow,
                      std::uint32_t rows);

    // Marks the light background reached from the four corners with alpha.
    void ClearBackground(std::uint8_t threshold, std::uint8_t alpha);

    // Channels <-> planes: r plane 0, g plane 1, b plane 2, a plane 3.
    // AssignFromPlanar fills a missing g or b with 0 and a missing a with
    // defaultAlpha, skips planes past the fourth, ignores the palette and sets
    // each pixel's value to 0. ToPlanar writes 4 planes when withAlpha is
    // non-zero, otherwise 3, and leaves the planar palette all 0.
    void AssignFromPlanar(const PlanarImage& planar, std::uint8_t defaultAlpha);
    void ToPlanar(PlanarImage& planar, std::int32_t withAlpha) const;

    // Serpentine error diffusion onto the finder's palette, into a one-plane
    // index picture.
    void DitherTo(PlanarImage& output, const NearestColorFinder& finder,
                  std::uint32_t paletteCount) const;

private:
    void Release();
    bool Allocate(std::uint32_t newWidth, std::uint32_t newHeight);

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ColorItem* pixels = nullptr;
    std::uint32_t pixelCount = 0;
};
