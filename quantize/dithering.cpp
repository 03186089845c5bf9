#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "quantize/dithering.h"

namespace pcp {

namespace {

struct ColorError {
    int r;
    int g;
    int b;
};

std::uint8_t AddError(std::uint8_t channel, int error, int weight) {
    // Signed division truncates toward zero: -21 / 16 is -1. Clamped by value:
    // std::clamp's references would give every call a stack frame.
    const int value = channel + error * weight / 16;
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Key-coloured neighbours take no error; a colour that error turns into the
// key colour becomes the substitute.
[[gnu::always_inline]] inline void Diffuse(ColorItem& neighbour, ColorError error, int weight) {
    // Worked on as a copy: one read and one write of the pixel.
    ColorItem pixel = neighbour;
    if (IsKeyColor(pixel)) {
        return;
    }
    pixel.r = AddError(pixel.r, error.r, weight);
    pixel.g = AddError(pixel.g, error.g, weight);
    pixel.b = AddError(pixel.b, error.b, weight);
    ReplaceKeyColor(pixel);
    neighbour = pixel;
}

}  // namespace

void DitherTo(const TrueColorImage& picture, PlanarImage& output, const NearestColorFinder& finder,
              std::uint32_t paletteCount) {
    const std::uint32_t w = picture.Width();
    const std::uint32_t h = picture.Height();
    if (!output.Create(w, h, 1)) {
        return;
    }
    paletteCount = std::min(paletteCount, NearestColorFinder::kMaxPalette);
    for (std::uint32_t i = 0; i < paletteCount; ++i) {
        const ColorItem& entry = finder.PaletteEntry(i);
        std::uint8_t* slot = output.PaletteEntry(i);
        slot[0] = entry.r;
        slot[1] = entry.g;
        slot[2] = entry.b;
    }
    // Nothing to walk: no columns, no rows, or a size without pixels (the
    // index bytes then stay 0).
    if (w == 0 || h == 0 || !picture.HasPixels() || output.Data() == nullptr) {
        return;
    }

    auto* work = static_cast<ColorItem*>(std::malloc(static_cast<std::size_t>(picture.PixelCount()) * sizeof(ColorItem)));
    if (work == nullptr) {
        return;
    }
    std::memcpy(work, picture.Pixel(0), static_cast<std::size_t>(picture.PixelCount()) * sizeof(ColorItem));

    // The nearest colour of each colour met lately, by a hash of its
    // channels: dithering meets the same colours again and again in flat
    // areas and repeated patterns, and a lookup costs far more than this.
    constexpr std::uint32_t kRecentBits = 10;
    constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // no colour's word: those have 24 bits
    std::uint32_t recentColor[1u << kRecentBits];
    std::uint8_t recentIndex[1u << kRecentBits];
    std::fill(std::begin(recentColor), std::end(recentColor), kEmpty);
    const auto nearest = [&](const ColorItem& color) {
        const std::uint32_t word = std::uint32_t{color.r} | std::uint32_t{color.g} << 8 | std::uint32_t{color.b} << 16;
        const std::uint32_t slot = word * 2654435761u >> (32 - kRecentBits);
        if (recentColor[slot] != word) {
            recentColor[slot] = word;
            recentIndex[slot] = static_cast<std::uint8_t>(finder.Nearest(color));
        }
        return recentIndex[slot];
    };

    // Serpentine walk: each row starts where the previous one ended.
    std::int64_t start = 0;
    std::int64_t end = static_cast<std::int64_t>(w) - 1;
    std::int64_t direction = 1;
    for (std::uint32_t y = 0; y < h; ++y) {
        ColorItem* row = work + static_cast<std::size_t>(y) * w;
        ColorItem* next = y != h - 1 ? row + w : nullptr;
        std::uint8_t* indices = output.Pixel(y * w);
        for (std::int64_t x = start;; x += direction) {
            const ColorItem current = row[x];
            const std::uint8_t k = nearest(current);
            const ColorItem& chosen = finder.PaletteEntry(k);
            const ColorError error{current.r - chosen.r, current.g - chosen.g, current.b - chosen.b};
            indices[x] = k;
            if (x != end) {
                Diffuse(row[x + direction], error, 7);
            }
            if (next != nullptr) {
                Diffuse(next[x], error, 5);
                if (x != start) {
                    Diffuse(next[x - direction], error, 3);
                }
                if (x != end) {
                    Diffuse(next[x + direction], error, 1);
                }
            }
            if (x == end) {
                break;
            }
        }
        direction = -direction;
        std::swap(start, end);
    }
    std::free(work);
}

}  // namespace pcp
