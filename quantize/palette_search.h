#pragma once

#include <cstdint>

namespace pcp {

// Nearest-colour search among at most 64 colours given in a space where the
// plain squared distance is the one wanted. Each colour keeps its nearest
// others in order of their distance from it. A search starts from a guess, a colour
// likely to be near (the one chosen for the neighbouring pixel, or last
// time): by the triangle inequality, a colour farther from the guess than
// the guess's own distance plus the best distance found cannot be nearer, so
// the walk down the guess's list stops there (Orchard's method). A good guess
// leaves a few colours to measure instead of all 64. The answer does not
// depend on the guess: the nearest colour, of equal distances the lower
// index.
class PaletteSearch {
public:
    static constexpr std::uint32_t kMaxColors = 64;

    // Colour k is (x[k], y[k], z[k]); count is at most kMaxColors.
    void Build(const float* x, const float* y, const float* z, std::uint32_t count);

    std::uint32_t Count() const { return count; }

    // The index of the nearest colour and its squared distance; `guess` is
    // any index below Count(). With no colours, index 0 at infinite distance.
    std::uint32_t Nearest(std::uint32_t guess, float qx, float qy, float qz, float& best) const;
    // Also the squared distance of the second nearest (infinite when there
    // is a single colour).
    std::uint32_t Nearest(std::uint32_t guess, float qx, float qy, float qz, float& best, float& second) const;

    // Half the distance from colour k to its nearest other colour (not
    // squared); infinite for a single colour.
    float HalfGap(std::uint32_t k) const;

private:
    template <bool kSecond>
    std::uint32_t Search(std::uint32_t guess, float qx, float qy, float qz, float& best, float& second) const;

    std::uint32_t count = 0;
    float x[kMaxColors] = {};
    float y[kMaxColors] = {};
    float z[kMaxColors] = {};
    // For each colour, the other colours, the nearest first and in order, with
    // their distances.
    std::uint8_t neighbour[kMaxColors][kMaxColors - 1] = {};
    float neighbourDistance[kMaxColors][kMaxColors - 1] = {};
};

}  // namespace pcp
