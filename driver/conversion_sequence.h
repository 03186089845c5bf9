#pragma once

#include <optional>

#include "../image/color_item.h"
#include "../image/picture_frame.h"
#include "../image/true_color_image.h"
#include "../paircode/indexed_picture.h"

namespace pcp {

// The reference method's stages after the scaling, in their order:
// histogram, palette selection, nearest-colour finder, serpentine dithering,
// and the palette as Rgb555 words, into the picture that the pair coding
// turns into the file. `content` fills the `placed` rectangle of the
// 100 x 50 picture; with a `background` (a colour of the format's depth,
// widened from Rgb555) the rest are bands of it, which take palette index 0
// as a fixed colour, while histogram and dithering see the content alone,
// so every band pixel is exactly that word and no error crosses into or out
// of a band. False (the picture unspecified) for content of another size
// than `placed`, or a `placed` beyond the picture.
[[nodiscard]] bool BuildReferencePicture(const TrueColorImage& content, const PixelRect& placed,
                                         const std::optional<ColorItem>& background, IndexedPicture& picture);

}  // namespace pcp
