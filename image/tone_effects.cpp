#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "image/true_color_image.h"

namespace pcp {

namespace {

constexpr std::uint32_t kMaxPercent = 100;

// a * o * s / 255 is truncated before the unweighted part is added; the
// result never exceeds s.
std::uint8_t Tint(std::uint32_t a, std::uint32_t o, std::uint32_t s) {
    return static_cast<std::uint8_t>((a * o * s / 255 + (255 - a) * s) / 255);
}

// Averages every window of `rows` rows into its top row, in place, for
// output rows 0 to newHeight - 1. The window sums per column are slid down
// one row at a time (add the row that enters, subtract the one that leaves),
// which gives exactly the sum over each window at a cost independent of its
// height. Output row y overwrites source row y only after that row has left
// the window, and every later window lies below it. The last window ends at
// row newHeight + rows - 2, so the bottom row never enters.
template <typename Sum>
bool SmearInPlace(ColorItem* pixels, std::uint32_t width, std::uint32_t newHeight, std::uint32_t rows) {
    auto* sums = static_cast<Sum*>(std::calloc(static_cast<std::size_t>(width) * 4, sizeof(Sum)));
    if (sums == nullptr) {
        return false;
    }
    const Sum divisor = rows;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const ColorItem* row = pixels + static_cast<std::size_t>(y) * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            Sum* s = sums + static_cast<std::size_t>(x) * 4;
            s[0] += row[x].r;
            s[1] += row[x].g;
            s[2] += row[x].b;
            s[3] += row[x].a;
        }
    }
    for (std::uint32_t y = 0; y < newHeight; ++y) {
        ColorItem* row = pixels + static_cast<std::size_t>(y) * width;
        const ColorItem* entering = y + 1 < newHeight ? row + static_cast<std::size_t>(rows) * width : nullptr;
        for (std::uint32_t x = 0; x < width; ++x) {
            Sum* s = sums + static_cast<std::size_t>(x) * 4;
            ColorItem out{static_cast<std::uint8_t>(s[0] / divisor), static_cast<std::uint8_t>(s[1] / divisor),
                          static_cast<std::uint8_t>(s[2] / divisor), 0, 0};
            ReplaceKeyColor(out);
            out.a = static_cast<std::uint8_t>(s[3] / divisor);
            s[0] -= row[x].r;
            s[1] -= row[x].g;
            s[2] -= row[x].b;
            s[3] -= row[x].a;
            row[x] = out;
            if (entering != nullptr) {
                s[0] += entering[x].r;
                s[1] += entering[x].g;
                s[2] += entering[x].b;
                s[3] += entering[x].a;
            }
        }
    }
    std::free(sums);
    return true;
}

}  // namespace

TrueColorImage& TrueColorImage::TintWith(const TrueColorImage& other) {
    if (pixelCount != other.pixelCount || pixels == nullptr || other.pixels == nullptr) {
        return *this;
    }
    for (std::uint32_t i = 0; i < pixelCount; ++i) {
        ColorItem& p = pixels[i];
        const ColorItem& o = other.pixels[i];
        p.r = Tint(p.a, o.r, p.r);
        p.g = Tint(p.a, o.g, p.g);
        p.b = Tint(p.a, o.b, p.b);
        ReplaceKeyColor(p);
    }
    return *this;
}

void TrueColorImage::SmearVertically(std::uint32_t rows) {
    if (rows == 0 || rows >= height || (pixelCount != 0 && pixels == nullptr)) {
        return;
    }
    const std::uint32_t newHeight = height - rows;
    if (pixels != nullptr) {
        // A window sum reaches 255 * rows: 32 bits hold it up to 16,843,009
        // rows, beyond that it takes 64 bits rather than wrapping.
        const bool smeared = rows <= UINT32_MAX / 255 ? SmearInPlace<std::uint32_t>(pixels, width, newHeight, rows)
                                                      : SmearInPlace<std::uint64_t>(pixels, width, newHeight, rows);
        if (!smeared) {
            return;
        }
    }
    height = newHeight;
    pixelCount = width * newHeight;
    if (pixels == nullptr) {
        return;
    }
    // Gives back the dropped rows; should that fail, the larger array still
    // holds the picture in its first pixelCount items.
    void* smaller = std::realloc(pixels, static_cast<std::size_t>(pixelCount) * sizeof(ColorItem));
    if (smaller != nullptr) {
        pixels = static_cast<ColorItem*>(smaller);
    }
}

void TrueColorImage::ApplyContrastCurve(std::uint32_t percent) {
    if (percent == 0 || pixels == nullptr) {
        return;
    }
    if (percent > kMaxPercent) {
        percent = kMaxPercent;
    }
    double tone[256];
    for (std::uint32_t i = 0; i < 128; ++i) {
        const double x = ((std::numbers::pi / 2) * i) / 127;
        tone[i] = std::pow(std::sin(x), 3.75) * 127;
        tone[255 - i] = 255 - tone[i];
    }
    // The blend depends on the channel value alone, so it is evaluated once
    // per value, in the same order of operations, and looked up per channel.
    std::uint8_t mapped[256];
    for (std::uint32_t v = 0; v < 256; ++v) {
        const double toned = tone[v] * percent / 100.0;
        const double kept = static_cast<double>(v * (100 - percent)) / 100.0;
        mapped[v] = static_cast<std::uint8_t>(static_cast<std::int32_t>(kept + toned));
    }
    for (std::uint32_t i = 0; i < pixelCount; ++i) {
        ColorItem& p = pixels[i];
        p.r = mapped[p.r];
        p.g = mapped[p.g];
        p.b = mapped[p.b];
        ReplaceKeyColor(p);
    }
}

}  // namespace pcp
