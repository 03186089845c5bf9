#pragma once

#include <cstdint>
#include <limits>

namespace pcp {

// Nearest-colour search among at most 64 colours given in a space where the
// plain squared distance is the one wanted. The colours are kept sorted along
// the axis of their largest spread; a search starts where the query falls on
// that axis and walks outwards, stopping on each side once the gap along the
// axis alone exceeds what it still needs. On palettes of photographs it
// visits a fraction of the colours, and it finds the same answer as a full
// scan in index order (of equal distances, the lower index).
class PaletteSearch {
public:
    static constexpr std::uint32_t kMaxColors = 64;

    // Colour k is (x[k], y[k], z[k]); count is at most kMaxColors.
    void Build(const float* x, const float* y, const float* z, std::uint32_t count);

    // The index of the nearest colour and its squared distance; with
    // `second`, also the squared distance of the second nearest (infinity
    // for a single colour). No colours answer index 0 at infinite distance.
    std::uint32_t Nearest(float qx, float qy, float qz, float& best) const;
    std::uint32_t Nearest(float qx, float qy, float qz, float& best, float& second) const;

private:
    template <bool kSecond>
    std::uint32_t Search(const float* q, float& best, float& second) const;

    std::uint32_t count = 0;
    int axis = 0;
    // In axis order: the coordinates (the axis first) and the colour index.
    float key[kMaxColors] = {};
    float other1[kMaxColors] = {};
    float other2[kMaxColors] = {};
    std::uint8_t index[kMaxColors] = {};
};

}  // namespace pcp
