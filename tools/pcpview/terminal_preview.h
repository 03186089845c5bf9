#pragma once

#include <string>

#include "paircode/picture_decoder.h"

namespace pcpview {

// The picture as text for a terminal with 24-bit colour: one line per two
// pixel rows, one upper-half block (U+2580) per column, its foreground the
// upper pixel and its background the lower one.
//
// Each line starts with both colours, ESC[38;2;R;G;Bm then ESC[48;2;R;G;Bm,
// and repeats a colour only where it changes from the previous column
// (foreground first when both change); the line ends with ESC[0m and "\n".
// Channels are decimal without leading zeros, widened by pcp::WidenRgb555. The
// output depends on the colours alone, so it can be stored and shown later.
// An odd last pixel row would have no lower pixel; its blocks then take the
// upper pixel's colour as background too. A picture whose pixel count does
// not match its size gives an empty text.
std::string RenderTerminalPreview(const pcp::DecodedPicture& picture);

}  // namespace pcpview
