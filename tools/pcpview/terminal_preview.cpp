/*
 * Builds the whole preview as one string, two pixel rows per text line, and emits a colour
 * sequence only where the colour changes along a row.
 */
#include "pcpview/terminal_preview.h"

#include <cstdint>

#include "paircode/rgb555.h"

namespace pcpview {
namespace {

constexpr char kUpperHalfBlock[] = "\xE2\x96\x80";
constexpr char kReset[] = "\x1B[0m";

// `layer` is "38" for the foreground or "48" for the background.
void AppendColor(std::string& out, const char* layer, pcp::Rgb8 color) {
    out += "\x1B[";
    out += layer;
    out += ";2;";
    out += std::to_string(color.r);
    out += ';';
    out += std::to_string(color.g);
    out += ';';
    out += std::to_string(color.b);
    out += 'm';
}

}  // namespace

std::string RenderTerminalPreview(const pcp::DecodedPicture& picture) {
    std::string out;
    const std::uint32_t width = picture.width;
    if (picture.pixels.size() != static_cast<std::size_t>(width) * picture.height) {
        return out;
    }
    for (std::uint32_t upperRow = 0; upperRow < picture.height; upperRow += 2) {
        // With 5 rows the pairs are 0/1, 2/3 and 4/4, so `lower` never points past the pixels.
        const std::uint32_t lowerRow = upperRow + 1 < picture.height ? upperRow + 1 : upperRow;
        const std::uint16_t* upper = picture.pixels.data() + static_cast<std::size_t>(upperRow) * width;
        const std::uint16_t* lower = picture.pixels.data() + static_cast<std::size_t>(lowerRow) * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            // Comparing widened colours, not words, avoids a sequence for words that widen alike.
            if (x == 0 || pcp::WidenRgb555(upper[x]) != pcp::WidenRgb555(upper[x - 1])) {
                AppendColor(out, "38", pcp::WidenRgb555(upper[x]));
            }
            if (x == 0 || pcp::WidenRgb555(lower[x]) != pcp::WidenRgb555(lower[x - 1])) {
                AppendColor(out, "48", pcp::WidenRgb555(lower[x]));
            }
            out += kUpperHalfBlock;
        }
        // Resetting before the newline keeps the background from spilling over; the next line sets
        // both colours again at x == 0.
        out += kReset;
        out += '\n';
    }
    return out;
}

}  // namespace pcpview
