#pragma once

#include <cstddef>
#include <cstdint>

#include "../image/area_downscale.h"
#include "../image/picture_frame.h"
#include "../paircode/laid_out_picture.h"
#include "shown_dithering.h"
#include "shown_palette.h"
#include "shown_picture_search.h"

namespace pcp {

// The levers of the best palette method; the defaults are the method.
// Other values serve measurements of what each lever buys.
struct BestPictureSettings {
    ShownPaletteSettings palette;
    ShownDitherSettings dithering;
    ShownSearchSettings search;
    // How much the picture is dithered, 0 (none) to 1 (full): scales the
    // weight of the error seen through the eye's blur (search.blurWeight is
    // the full level's) against each pixel's own error. 0 gives every
    // pixel its nearest word: the sharpest picture, flat bands in
    // gradients. More keeps gradients' tones through the blur at the cost
    // of a finer pattern of pixels.
    float ditherLevel = 0.25f;
    // False aims the diffusion at the mean colour each word stands for, as
    // a palette of 8-bit colours stored as Rgb555 would be dithered.
    bool ditherAgainstShownColors = true;
};

BestPictureSettings DefaultBestPictureSettings();

// The best palette method: a picture of any size becomes a 100 x 50 indexed
// picture of at most 64 Rgb555 colours that looks as close as the format
// allows to the source seen at that size.
//
//   1. Each target pixel is the exact area average of the source over its
//      footprint (AreaDownscaler), reading every source pixel once, as a
//      stream of rows.
//   2. The palette is chosen among Rgb555 words by a variance split refined
//      with k-means (ChooseShownPalette).
//   3. Serpentine error diffusion with limited error maps the pixels onto
//      the colours a viewer shows for those words (DitherToShownPalette).
//   4. Direct binary search then changes pixels, the layout of the codes
//      (any two neighbours a pair reference) and the words of the palette
//      and the pair table while the error, own and seen through a blur,
//      falls; random swaps of the pair table's entries follow
//      (RefineShownPicture).
//
// Key colour: white (255, 255, 255) may be shown as transparent, so it is
// shown only where it was. A target pixel gets the white word 0x7FFF exactly
// when every source pixel that touches its footprint is exactly
// (255, 255, 255); no other pixel ever gets it, and such pixels neither take
// in nor pass on dithering error. The white word then has a palette slot of
// its own, the last, and the other colours share at most 63. Pad's bands
// are fixed the same way with their own word, in the slot before white's
// (a white band shares white's slot).
//
// Memory grows with the source's width (about 30 bytes a column), never with
// its height.
class BestPictureBuilder {
public:
    // The order in which AddRows receives the source's rows. The area
    // average of a picture upside down is the average upside down, exactly
    // (its sums are whole numbers), so a file stored bottom row first is
    // read as it lies and the result turned over at the end.
    enum class RowOrder { kTopFirst, kBottomFirst };

    BestPictureBuilder(std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                       const BestPictureSettings& settings = DefaultBestPictureSettings(),
                       RowOrder order = RowOrder::kTopFirst);
    // A framed picture (FramePicture, rows numbered top first whatever the
    // order they arrive in): only the window's pixels are read, averaged
    // onto the content rectangle; every band pixel is exactly `bandWord`,
    // a palette slot of its own (or the white word's when it is white) that
    // no error diffusion reaches.
    BestPictureBuilder(std::uint32_t sourceWidth, std::uint32_t sourceHeight, const PictureFrame& frame,
                       std::uint16_t bandWord, const BestPictureSettings& settings = DefaultBestPictureSettings(),
                       RowOrder order = RowOrder::kTopFirst);

    // The next `rows` source rows in the builder's row order: 3 bytes a
    // pixel (R, G, B), rows `stride` bytes apart. Rows beyond the source's
    // height are ignored.
    void AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows);

    // Once every row is in: the 100 x 50 picture laid out code by code on
    // its palette (Rgb555 words, at most 64) and its pair table's words
    // (WriteLaidOutPicture writes the file). Target rows that no source row
    // reached are black.
    void Finish(LaidOutPicture& picture);

private:
    std::uint32_t sourceHeight;
    PictureFrame frame;
    std::uint16_t bandWord;
    std::uint32_t rowsSeen = 0;
    AreaDownscaler downscaler;
    BestPictureSettings settings;
    RowOrder order;
};

}  // namespace pcp
