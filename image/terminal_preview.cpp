/*
 * Turns packed RGB rows into escape-coded text, two pixel rows per line, and works out preview
 * sizes for a picture. FitPreview picks a column count and leaves the line count to
 * PreviewSizeForColumns. Both give an even number of pixel rows, so pixels of that size never meet
 * the odd-row case in RenderTerminalPreview.
 */
#include "image/terminal_preview.h"

#include <algorithm>
#include <cstring>

namespace pcp {
namespace {

constexpr char kUpperHalfBlock[] = "\xE2\x96\x80";
constexpr char kReset[] = "\x1B[0m";

void AppendColor(std::string& out, const char* layer, const std::uint8_t* color) {
    out += "\x1B[";
    out += layer;
    out += ";2;";
    out += std::to_string(color[0]);
    out += ';';
    out += std::to_string(color[1]);
    out += ';';
    out += std::to_string(color[2]);
    out += 'm';
}

bool SameColor(const std::uint8_t* a, const std::uint8_t* b) { return std::memcmp(a, b, 3) == 0; }

}  // namespace

std::string RenderTerminalPreview(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height) {
    std::string out;
    if (rgb == nullptr || width == 0 || height == 0) {
        return out;
    }
    const std::size_t rowBytes = std::size_t{3} * width;
    for (std::uint32_t upperRow = 0; upperRow < height; upperRow += 2) {
        const std::uint32_t lowerRow = upperRow + 1 < height ? upperRow + 1 : upperRow;
        const std::uint8_t* upper = rgb + upperRow * rowBytes;
        const std::uint8_t* lower = rgb + lowerRow * rowBytes;
        for (std::size_t x = 0; x < rowBytes; x += 3) {
            // The first column has no left neighbour, and the reset ending the previous line
            // cleared both colours, so they are set afresh.
            if (x == 0 || !SameColor(upper + x, upper + x - 3)) {
                AppendColor(out, "38", upper + x);
            }
            if (x == 0 || !SameColor(lower + x, lower + x - 3)) {
                AppendColor(out, "48", lower + x);
            }
            out += kUpperHalfBlock;
        }
        out += kReset;
        out += '\n';
    }
    return out;
}

PreviewSize PreviewSizeForColumns(std::uint32_t width, std::uint32_t height, std::uint32_t columns) {
    if (width == 0 || height == 0 || columns == 0) {
        return {};
    }
    // Adding width, half the divisor, rounds halves up: a 4 x 3 picture in 4 columns gives (12 +
    // 4) / 8 = 2 lines for an exact 1.5.
    const std::uint64_t lines = (std::uint64_t{columns} * height + width) / (std::uint64_t{2} * width);
    return {columns, static_cast<std::uint32_t>(2 * std::max<std::uint64_t>(lines, 1))};
}

PreviewSize FitPreview(std::uint32_t width, std::uint32_t height, std::uint32_t columns, std::uint32_t lines) {
    if (width == 0 || height == 0) {
        return {};
    }
    // Up to this many columns the rounded lines stay within `lines`.
    const std::uint64_t widestForLines = std::uint64_t{2} * width * lines / height;
    const std::uint64_t fitted = std::min<std::uint64_t>({width, columns, widestForLines});
    // A very tall picture or zero lines can bring fitted to 0, which would otherwise yield an
    // empty size.
    return PreviewSizeForColumns(width, height, static_cast<std::uint32_t>(std::max<std::uint64_t>(fitted, 1)));
}

}  // namespace pcp
