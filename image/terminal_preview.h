#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pcp {

// A picture as text for a terminal with 24-bit colour: one line per two
// pixel rows, one upper-half block (U+2580) per column, its foreground the
// upper pixel and its background the lower one. `rgb` holds width x height
// pixels of 3 bytes (red, green, blue), row 0 at the top, rows packed.
//
// Each line starts with both colours, ESC[38;2;R;G;Bm then ESC[48;2;R;G;Bm,
// and repeats a colour only where it changes from the previous column
// (foreground first when both change); the line ends with ESC[0m and "\n".
// Channels are decimal without leading zeros. The output depends on the
// colours alone, so it can be stored and shown later. An odd last pixel row
// would have no lower pixel; its blocks then take the upper pixel's colour
// as background too. No pixels (a null `rgb` or a zero size) give "".
std::string RenderTerminalPreview(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height);

// A preview's size: characters across, and pixel rows (two to a line).
struct PreviewSize {
    std::uint32_t columns = 0;
    std::uint32_t pixelRows = 0;
};

// The preview of a width x height picture in `columns` characters that keeps
// its shape: a character cell is one pixel wide and two high, and twice as
// high as wide on the screen, so the lines are columns x height / width / 2,
// rounded to the nearest (halves up) and at least 1.
PreviewSize PreviewSizeForColumns(std::uint32_t width, std::uint32_t height, std::uint32_t columns);

// The largest such preview, never larger than the picture, that fits in
// `columns` x `lines` cells (at least one column).
PreviewSize FitPreview(std::uint32_t width, std::uint32_t height, std::uint32_t columns, std::uint32_t lines);

}  // namespace pcp
