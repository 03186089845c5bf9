#include "quantize/color_histogram.h"

#include <cstdlib>
#include <cstring>

#include "image/true_color_image.h"

namespace pcp {

namespace {

constexpr std::uint32_t kFirstCapacity = sizeof SubspaceBucket::firstEntries / sizeof(ColorItem);
constexpr std::uint32_t kBucketGrowth = 32;
// 64 bytes with 64-bit pointers, less with 32-bit ones (the web build).
static_assert(sizeof(SubspaceBucket) <= 64, "a bucket fits in one cache line");
// Up to this many entries a search is as quick as the presence bits.
constexpr std::uint32_t kLongestWithoutPresence = 32;
constexpr std::size_t kPresenceWords = 4096 / 64;
// When a full bucket meets a new colour, the first of its last 32 entries
// with a count below this makes room.
constexpr std::uint32_t kEvictionWindow = 32;
constexpr std::uint32_t kEvictionCountLimit = 16;

// A colour's place among the 4096 colours of its subspace.
std::uint32_t ColorInSubspace(const ColorItem& color) {
    // The low four bits of each channel side by side: (0x12, 0x34, 0x56) gives 0x246 = 582, which
    // is bit 6 of present[9].
    return (color.r & 15u) << 8 | (color.g & 15u) << 4 | (color.b & 15u);
}

// Without presence bits every colour may be among the entries.
bool MayBePresent(const SubspaceBucket& bucket, const ColorItem& color) {
    if (bucket.present == nullptr) {
        return true;
    }
    const std::uint32_t bit = ColorInSubspace(color);
    return (bucket.present[bit >> 6] >> (bit & 63) & 1u) != 0;
}

void MarkPresent(SubspaceBucket& bucket, const ColorItem& color, bool present) {
    if (bucket.present == nullptr) {
        return;
    }
    const std::uint32_t bit = ColorInSubspace(color);
    const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
    bucket.present[bit >> 6] = present ? bucket.present[bit >> 6] | mask : bucket.present[bit >> 6] & ~mask;
}

// A bucket about to hold more colours than a search passes quickly takes
// presence bits for those it holds. Should the memory be short, it goes on
// without them: searches stay exact, only slower.
void TakePresence(SubspaceBucket& bucket) {
    bucket.present = static_cast<std::uint64_t*>(std::calloc(kPresenceWords, sizeof(std::uint64_t)));
    for (std::uint32_t i = 0; i < bucket.length; ++i) {
        MarkPresent(bucket, bucket.entries[i], true);
    }
}

}  // namespace

struct ColorHistogram::BucketBlock {
    static constexpr std::uint32_t kBuckets = 64;
    BucketBlock* previous;
    SubspaceBucket buckets[kBuckets];
};

ColorHistogram::ColorHistogram() : buckets{}, fixedColors{}, fixedCount(0) {}

ColorHistogram::~ColorHistogram() {
    for (std::uint32_t i = 0; i < usedCount; ++i) {
        SubspaceBucket* bucket = buckets[usedKeys[i]];
        if (bucket->entries != bucket->firstEntries) {
            std::free(bucket->entries);
        }
        std::free(bucket->present);
    }
    while (blocks != nullptr) {
        BucketBlock* previous = blocks->previous;
        std::free(blocks);
        blocks = previous;
    }
}

SubspaceBucket* ColorHistogram::NewBucket(std::uint32_t key) {
    if (blocks == nullptr || blockFill == BucketBlock::kBuckets) {
        auto* block = static_cast<BucketBlock*>(std::malloc(sizeof(BucketBlock)));
        if (block == nullptr) {
            return nullptr;
        }
        block->previous = blocks;
        blocks = block;
        blockFill = 0;
    }
    SubspaceBucket* bucket = &blocks->buckets[blockFill++];
    bucket->pixelCount = 0;
    bucket->capacity = kFirstCapacity;
    bucket->length = 0;
    bucket->entries = bucket->firstEntries;
    bucket->present = nullptr;
    usedKeys[usedCount++] = static_cast<std::uint16_t>(key);
    return bucket;
}

void ColorHistogram::Accumulate(const TrueColorImage& picture) {
    if (!picture.HasPixels()) {
        return;
    }
    const std::uint32_t count = picture.Width() * picture.Height();
    for (std::uint32_t i = 0; i < count; ++i) {
        const ColorItem pixel = *picture.Pixel(i);
        if (fixedCount != 0 && IsFixedColor(pixel)) {
            continue;
        }
        const std::uint32_t key = SubspaceKey(pixel);
        SubspaceBucket*& bucket = buckets[key];
        if (bucket == nullptr) {
            bucket = NewBucket(key);
            if (bucket == nullptr) {
                continue;
            }
        }
        AddToBucket(*bucket, pixel);
    }
}

int ColorHistogram::IsFixedColor(const ColorItem& color) const {
    for (std::uint32_t i = 0; i < fixedCount; ++i) {
        if (SameColor(fixedColors[i], color)) {
            return 1;
        }
    }
    return 0;
}

void ColorHistogram::AddToBucket(SubspaceBucket& bucket, const ColorItem& color) {
    ++bucket.pixelCount;
    ColorItem* entries = bucket.entries;
    const std::uint32_t known = MayBePresent(bucket, color) ? bucket.length : 0;
    for (std::uint32_t i = 0; i < known; ++i) {
        if (SameColor(entries[i], color)) {
            ColorItem found = entries[i];
            found.value += 1;
            // Moves ahead of every earlier entry with a smaller count, so of
            // equal counts the one that got there first stays in front.
            while (i > 0 && entries[i - 1].value < found.value) {
                entries[i] = entries[i - 1];
                --i;
            }
            entries[i] = found;
            return;
        }
    }

    ColorItem fresh = color;
    fresh.value = 1;
    if (bucket.length < kMaxBucketLength) {
        if (bucket.length == bucket.capacity) {
            const std::uint32_t grown =
                bucket.capacity < kBucketGrowth ? kBucketGrowth : bucket.capacity + kBucketGrowth;
            auto* larger = static_cast<ColorItem*>(std::malloc(grown * sizeof(ColorItem)));
            if (larger == nullptr) {
                return;
            }
            std::memcpy(larger, bucket.entries, bucket.length * sizeof(ColorItem));
            if (bucket.entries != bucket.firstEntries) {
                std::free(bucket.entries);
            }
            bucket.entries = larger;
            bucket.capacity = grown;
            if (bucket.length == kLongestWithoutPresence) {
                TakePresence(bucket);
            }
        }
        bucket.entries[bucket.length++] = fresh;
        MarkPresent(bucket, fresh, true);
        return;
    }

    // Full bucket: the first of the last 32 entries whose count is below 16
    // makes room; without one, the last entry is overwritten.
    std::uint32_t leaving = bucket.length - 1;
    for (std::uint32_t j = bucket.length - kEvictionWindow; j < bucket.length; ++j) {
        if (entries[j].value < kEvictionCountLimit) {
            leaving = j;
            break;
        }
    }
    MarkPresent(bucket, entries[leaving], false);
    std::memmove(entries + leaving, entries + leaving + 1, (bucket.length - 1 - leaving) * sizeof(ColorItem));
    entries[bucket.length - 1] = fresh;
    MarkPresent(bucket, fresh, true);
}

void ColorHistogram::AddFixedColor(const ColorItem& color, std::uint8_t index) {
    // An index keeps the first colour bound to it; binding another takes RemoveFixedColor first.
    for (std::uint32_t i = 0; i < fixedCount; ++i) {
        if (fixedColors[i].value == index) {
            return;
        }
    }
    if (fixedCount == kMaxFixedColors) {
        return;
    }
    fixedColors[fixedCount] = ColorItem{color.r, color.g, color.b, color.a, index};
    ++fixedCount;
}

void ColorHistogram::RemoveFixedColor(std::uint8_t index) {
    for (std::uint32_t i = 0; i < fixedCount; ++i) {
        if (fixedColors[i].value == index) {
            std::memmove(fixedColors + i, fixedColors + i + 1, (fixedCount - 1 - i) * sizeof(FixedColor));
            --fixedCount;
            return;
        }
    }
}

}  // namespace pcp
