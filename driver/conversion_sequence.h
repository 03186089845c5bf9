#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "../image/color_item.h"
#include "../image/picture_frame.h"
#include "../image/true_color_image.h"
#include "../paircode/indexed_picture.h"
#include "../paircode/picture_writer.h"
#include "../paircode/picture_format.h"
#include "../planar/planar_image.h"
#include "../quantize/color_histogram.h"
#include "../quantize/nearest_color_finder.h"

namespace pcp {

// What one conversion computes on the way to the file, kept for callers that
// look inside (the tests compare the decoded file with it). The index picture
// and the code stream hold what the last conversion wrote, nothing before.
struct ConversionBuffers {
    ColorItem palette[ColorHistogram::kPaletteSize] = {};
    // The chosen palette as Rgb555 words and the dithered index picture.
    IndexedPicture picture;
    PairCodedStream stream;
};

// Turns a picture into a pair-coded picture: resampling to 100 x 50,
// histogram, palette, nearest-colour finder, dithering into the index
// picture, palette words, pair dictionary, code stream and the file's bytes.
// One object serves any number of conversions, one after the other; it is
// about 45 KiB, so keep it off small stacks.
class PictureConverter {
public:
    // Leaves the large buffers as they are: each conversion writes what it
    // uses, and a fresh converter need not clear 40 KiB first.
    PictureConverter() {}

    // Resamples the picture to 100 x 50 in place, then converts it.
    [[nodiscard]] bool Convert(TrueColorImage& picture);
    // The stages after resampling, for a picture that is already 100 x 50.
    // False (and no file) for a picture of another size, or should the
    // encoder refuse the index picture, which dithering never allows.
    [[nodiscard]] bool ConvertResampled(const TrueColorImage& picture);
    // The same stages for a picture resampled onto the `content` rectangle
    // of the 100 x 50 target (its size), the rest bands of `background`, a
    // colour of the format's depth (widened from Rgb555). The background
    // takes palette index 0 as a fixed colour; histogram and dithering see
    // the content alone, so every band pixel is exactly that word and no
    // error crosses into or out of a band.
    [[nodiscard]] bool ConvertFramed(const TrueColorImage& content, const PixelRect& placed, ColorItem background);

    // The file of the last successful conversion.
    const std::uint8_t* FileData() const { return file; }
    std::size_t FileSize() const { return fileSize; }
    const ConversionBuffers& Buffers() const { return buffers; }

private:
    bool WritePaletteAndFile();
    std::optional<ColorHistogram> histogramOfLastConversion;
    NearestColorFinder finder;
    PlanarImage indexPicture;
    ConversionBuffers buffers;
    std::uint8_t file[picture_format::kLargestFileSize];
    std::size_t fileSize = 0;
};

}  // namespace pcp
