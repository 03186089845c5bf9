/*
 * Visits the picture row by row and gives each free pixel a palette index, pushing the colour
 * error that choice leaves onto pixels not yet visited. Two palette copies serve this: one scaled
 * by the channel weights for the search, one unscaled for measuring error. Error travels in two
 * row buffers that trade places after each row, so rows must run top to bottom.
 */
#include "quantize/shown_dithering.h"

#include <algorithm>
#include <cmath>

#include "quantize/palette_search.h"

namespace pcp {

namespace {

constexpr std::uint32_t kMaxWords = 64;

float Clamp(float v, float low, float high) { return std::min(std::max(v, low), high); }

}  // namespace

void DitherToShownPalette(const std::vector<ColorF>& pixels, const std::vector<std::uint8_t>& fixed,
                          const std::vector<std::uint8_t>& likely, std::uint32_t width, std::uint32_t height,
                          const std::uint16_t* words, std::uint32_t count, const ShownDitherSettings& settings,
                          std::uint16_t* indices, const ColorF* aims) {
    count = std::min(count, kMaxWords);
    // With no words, `indices` is left untouched.
    if (count == 0) {
        return;
    }
    const ChannelWeights& w = settings.weights;
    // Scaling by the root of each weight turns the weighted distance into the plain one
    // PaletteSearch measures: w * d^2 = (sqrt(w) * d)^2.
    const float scale[3] = {std::sqrt(w.r), std::sqrt(w.g), std::sqrt(w.b)};
    float pr[kMaxWords], pg[kMaxWords], pb[kMaxWords];
    float sr[kMaxWords], sg[kMaxWords], sb[kMaxWords];
    for (std::uint32_t k = 0; k < count; ++k) {
        const ColorF c = aims != nullptr ? aims[k] : ShownColor(words[k]);
        pr[k] = c.r;
        pg[k] = c.g;
        pb[k] = c.b;
        sr[k] = c.r * scale[0];
        sg[k] = c.g * scale[1];
        sb[k] = c.b * scale[2];
    }
    PaletteSearch search;
    search.Build(sr, sg, sb, count);
    const float limit = settings.errorLimit;
    // Error waiting for this row and the next; one spare entry at each end
    // takes what falls outside the picture.
    std::vector<ColorF> here(std::size_t{width} + 2);
    std::vector<ColorF> below(std::size_t{width} + 2);
    for (std::uint32_t y = 0; y < height; ++y) {
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (std::uint32_t n = 0; n < width; ++n) {
            const std::uint32_t x = forward ? n : width - 1 - n;
            const std::size_t i = std::size_t{y} * width + x;
            // Error already waiting for a fixed pixel is dropped when the row ends.
            if (fixed[i]) {
                continue;
            }
            const std::size_t slot = std::size_t{x} + 1;
            const ColorF& in = here[slot];
            // What either clamp cuts off is lost, since the error below starts from `want`: red
            // 250 taking in 20 becomes 255, not 270.
            const ColorF want{Clamp(pixels[i].r + Clamp(in.r, -limit, limit), 0, 255),
                              Clamp(pixels[i].g + Clamp(in.g, -limit, limit), 0, 255),
                              Clamp(pixels[i].b + Clamp(in.b, -limit, limit), 0, 255)};
            float distance;
            const std::uint32_t best =
                search.Nearest(likely[i], want.r * scale[0], want.g * scale[1], want.b * scale[2], distance);
            indices[i] = static_cast<std::uint16_t>(best);
            // The four shares add up to 16, so at strength 1 a red error of 16 passes on as 7, 3,
            // 5 and 1.
            const float s = settings.strength / 16.0f;
            const ColorF e{(want.r - pr[best]) * s, (want.g - pg[best]) * s, (want.b - pb[best]) * s};
            const auto spread = [&](ColorF& to, float weight) {
                to.r += e.r * weight;
                to.g += e.g * weight;
                to.b += e.b * weight;
            };
            // `step` mirrors the pattern on backward rows, keeping the 7 share on a pixel still to
            // come.
            spread(here[slot + step], 7);
            spread(below[slot - step], 3);
            spread(below[slot], 5);
            spread(below[slot + step], 1);
        }
        // After the swap `below` holds the finished row's used error, which must be zeroed before
        // the next row adds to it.
        std::swap(here, below);
        std::fill(below.begin(), below.end(), ColorF{});
    }
}

}  // namespace pcp
