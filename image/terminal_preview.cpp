/*
 * Turns packed pixels into terminal escape text and works out the size such a preview should have.
 * Rendering compares each pixel with its left neighbour, so a run of one colour costs a single
 * sequence. FitPreview only settles a column count and leaves the rows to PreviewSizeForColumns.
 * Nothing here scales pixels, so the buffer must already have the size passed with it.
 */
#include "image/terminal_preview.h"

#include <algorithm>
#include <cstring>

namespace pcp {
namespace {

constexpr char kUpperHalfBlock[] = "\xE2\x96\x80";
constexpr char kReset[] = "\x1B[0m";

// A channel in decimal without leading zeros.
char* PutChannel(char* at, std::uint8_t value) {
    if (value >= 100) {
        *at++ = static_cast<char>('0' + value / 100);
    }
    // Tests the whole value, not the digit, so 105 keeps its middle zero.
    if (value >= 10) {
        *at++ = static_cast<char>('0' + value / 10 % 10);
    }
    *at++ = static_cast<char>('0' + value % 10);
    return at;
}

// ESC [ layer ;2; r ; g ; b m, built in place: a preview has thousands.
void AppendColor(std::string& out, const char* layer, const std::uint8_t* color) {
    // The longest sequence takes 19 bytes: 7 of prefix, 9 digits, 2 separators and the m.
    char text[24] = {'\x1B', '[', layer[0], layer[1], ';', '2', ';'};
    char* at = PutChannel(text + 7, color[0]);
    *at++ = ';';
    at = PutChannel(at, color[1]);
    *at++ = ';';
    at = PutChannel(at, color[2]);
    *at++ = 'm';
    out.append(text, static_cast<std::size_t>(at - text));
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
            // Column 0 has no left neighbour to read, and the reset ending the previous line
            // cleared both colours.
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
    // Adding width, half the divisor, rounds halves up: 100 x 50 in 10 columns gives 600 / 200 = 3
    // lines, so 6 pixel rows.
    const std::uint64_t lines = (std::uint64_t{columns} * height + width) / (std::uint64_t{2} * width);
    return {columns, static_cast<std::uint32_t>(2 * std::max<std::uint64_t>(lines, 1))};
}

PreviewSize FitPreview(std::uint32_t width, std::uint32_t height, std::uint32_t columns, std::uint32_t lines) {
    if (width == 0 || height == 0) {
        return {};
    }
    // Up to this many columns the rounded lines stay within `lines`.
    const std::uint64_t widestForLines = std::uint64_t{2} * width * lines / height;
    // For 400 x 300 in 80 x 24 cells the lines allow 64 columns, which come back as 24 lines.
    const std::uint64_t fitted = std::min<std::uint64_t>({width, columns, widestForLines});
    return PreviewSizeForColumns(width, height, static_cast<std::uint32_t>(std::max<std::uint64_t>(fitted, 1)));
}

}  // namespace pcp
