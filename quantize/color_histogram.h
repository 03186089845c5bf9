#pragma once

#include <cstdint>

#include "../image/color_item.h"

namespace pcp {

class TrueColorImage;

// Colours seen in one of the 4096 subspaces (top four bits of each channel),
// most frequent first. `value` of an entry is its occurrence count.
struct SubspaceBucket {
    std::uint32_t pixelCount;  // pixels ever added, including ones pushed out since
    std::uint32_t capacity;    // 4, then 32, 64, ... 256
    std::uint32_t length;
    ColorItem* entries;
    // One bit per colour of the subspace (by the low four bits of r, g and
    // b), set while the colour is among the entries: in a long bucket a
    // colour seen for the first time is known new without a search. Null
    // while the bucket holds 32 colours or fewer, which a search passes as
    // quickly; most buckets of a picture of a few thousand pixels stay so.
    std::uint64_t* present;
    // Where the first entries live; `entries` points here until the bucket
    // outgrows it and takes a block of its own. A bucket is one cache line.
    ColorItem firstEntries[4];
};

// A colour bound to a palette index (kept in `value`); pixels of a fixed
// colour are not counted and the palette places it at its own index.
using FixedColor = ColorItem;

class ColorHistogram {
public:
    static constexpr std::uint32_t kSubspaces = 4096;
    static constexpr std::uint32_t kMaxBucketLength = 256;
    static constexpr std::uint32_t kMaxFixedColors = 256;
    static constexpr std::uint32_t kPaletteSize = 256;

    ColorHistogram();
    ~ColorHistogram();
    ColorHistogram(const ColorHistogram&) = delete;
    ColorHistogram& operator=(const ColorHistogram&) = delete;

    // Counts every pixel of the picture on top of what was counted before.
    void Accumulate(const TrueColorImage& picture);

    void AddFixedColor(const ColorItem& color, std::uint8_t index);
    void RemoveFixedColor(std::uint8_t index);

    static std::uint32_t SubspaceKey(const ColorItem& color) {
        return (static_cast<std::uint32_t>(color.r) >> 4) * 256 +
               (static_cast<std::uint32_t>(color.g) >> 4) * 16 + (static_cast<std::uint32_t>(color.b) >> 4);
    }
    int IsFixedColor(const ColorItem& color) const;
    static void AddToBucket(SubspaceBucket& bucket, const ColorItem& color);

    // Chooses at most 64 colours (more only when more are fixed) into the
    // caller's 256-entry palette and returns the number of used slots. Should
    // the 32-bit total of counted pixels wrap to 0 (2^32 pixels accumulated),
    // every ranked subspace gets a quota of 1 rather than a division by 0.
    std::uint32_t SelectPalette(ColorItem* palette) const;

    // Prints every subspace's share and colours to standard output.
    void PrintReport() const;

    const SubspaceBucket* Bucket(std::uint32_t key) const { return buckets[key]; }
    std::uint32_t FixedCount() const { return fixedCount; }
    const FixedColor& Fixed(std::uint32_t i) const { return fixedColors[i]; }

private:
    struct BucketBlock;
    SubspaceBucket* NewBucket(std::uint32_t key);

    SubspaceBucket* buckets[kSubspaces];
    FixedColor fixedColors[kMaxFixedColors];
    std::uint32_t fixedCount;
    // Buckets are carved from blocks of several, which the histogram frees
    // when it goes: a photograph touches hundreds of subspaces, noise all.
    BucketBlock* blocks = nullptr;
    std::uint32_t blockFill = 0;
    // The keys of the buckets made, in the order they were made: palette
    // selection and the destructor visit these, not all 4096.
    std::uint16_t usedKeys[kSubspaces];
    std::uint32_t usedCount = 0;
};

}  // namespace pcp
