#pragma once

#include <cstdint>

namespace pcp {

// The one colour record of the system: a pixel, a histogram entry, a palette
// slot and a finder candidate. Only the meaning of `value` differs between
// containers. The first four bytes double as a little-endian colour word
// with r in the lowest byte.
struct ColorItem {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t a;
    std::uint32_t value;
};
static_assert(sizeof(ColorItem) == 8, "ColorItem must stay an 8-byte record");

// The reserved colour that computed colours never take, and what a computed
// colour becomes when it would otherwise equal it.
inline constexpr ColorItem KeyColor{255, 255, 255, 0, 0};
inline constexpr ColorItem KeySubstitute{254, 254, 254, 0, 0};

// Colours compare by r, g and b alone; a and value never take part.
[[gnu::always_inline]] constexpr bool SameColor(const ColorItem& x, const ColorItem& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b;
}

[[gnu::always_inline]] constexpr bool IsKeyColor(const ColorItem& c) { return SameColor(c, KeyColor); }

// The key-colour rule for a freshly computed colour.
[[gnu::always_inline]] constexpr void ReplaceKeyColor(ColorItem& c) {
    if (IsKeyColor(c)) {
        c.r = KeySubstitute.r;
        c.g = KeySubstitute.g;
        c.b = KeySubstitute.b;
    }
}

constexpr std::uint32_t ColorWord(const ColorItem& c) {
    return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
           static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24;
}

constexpr ColorItem ColorFromWord(std::uint32_t word, std::uint32_t value) {
    return ColorItem{static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                     static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24),
                     value};
}

}  // namespace pcp
