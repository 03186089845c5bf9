#pragma once

#include <cstdint>

#include "color_item.h"

namespace pcp {

class PlanarImage;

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
    [[nodiscard]] bool Create(std::uint32_t width, std::uint32_t height, ColorItem fill);
    // Like Create, but leaves the pixels unset for a caller that writes
    // every one of them next; a large picture is then touched only once.
    [[nodiscard]] bool CreateForOverwrite(std::uint32_t width, std::uint32_t height);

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
    // pixel that it writes, so afterwards no pixel is key-coloured. A picture
    // without a pixel array is left as it is (a smear of a picture without
    // columns only lowers its height).
    //
    // TintWith multiplies each channel by the other picture's, weighted by
    // this pixel's alpha; pixels pair by index, and a different pixel count
    // changes nothing. Alpha and value stay.
    TrueColorImage& TintWith(const TrueColorImage& other);
    // Replaces row y by the average of rows y .. y + rows - 1 (r, g, b and a;
    // value becomes 0) and drops the bottom `rows` rows. Rows of 0 or not
    // below the height change nothing. Works in place and gives the dropped
    // rows' storage back; its cost does not depend on rows.
    void SmearVertically(std::uint32_t rows);
    // Blends r, g, b towards an S-shaped tone curve by percent; 0 changes
    // nothing, above 100 acts as 100.
    void ApplyContrastCurve(std::uint32_t percent);

    // Whole-pixel moves; no key-colour rule.
    //
    // Redistributes rows along an arc-sine profile mirrored about the middle:
    // edge rows are thinned out, middle rows repeated. Percent 0 changes
    // nothing, above 100 acts as 100. An odd height's middle row, which no
    // mirrored pair covers, keeps its own source row. Works in place.
    void Warp(std::uint32_t percent);
    // Copies `rows` rows of src, starting at srcRow, over this image's rows
    // from dstRow on; both positions wrap around their picture's height
    // (-1 is the last row) and src may be this image. A narrower src leaves
    // the rest of each row alone, a wider one is clipped to this width; when
    // either picture has no rows or no pixel array nothing is copied.
    void CopyRowsFrom(const TrueColorImage& src, std::int32_t dstRow, std::int32_t srcRow,
                      std::uint32_t rows);

    // Writes alpha into the light background reached from the four corners
    // through 4-connected pixels for which IsBackgroundPixel holds (see
    // image/background_fill.h); changes nothing else. A corner that is not
    // background still lets the fill start at its right neighbour and at the
    // pixels above and below it. Pictures without rows, columns or pixel
    // array, or wider or taller than a seed's 31-bit position, are left
    // alone. Should a seed not be allocatable, its stretch stays unfilled.
    void ClearBackground(std::uint8_t threshold, std::uint8_t alpha);

    // Channels <-> planes: r plane 0, g plane 1, b plane 2, a plane 3.
    // AssignFromPlanar fills a missing g or b with 0 and a missing a with
    // defaultAlpha, skips planes past the fourth, ignores the palette and sets
    // each pixel's value to 0. ToPlanar writes 4 planes when withAlpha is
    // non-zero, otherwise 3, and leaves the planar palette all 0.
    void AssignFromPlanar(const PlanarImage& planar, std::uint8_t defaultAlpha);
    void ToPlanar(PlanarImage& planar, std::int32_t withAlpha) const;

private:
    void Release();
    bool Allocate(std::uint32_t newWidth, std::uint32_t newHeight);

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ColorItem* pixels = nullptr;
    std::uint32_t pixelCount = 0;
};

}  // namespace pcp
