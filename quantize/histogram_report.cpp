/*
 * Prints the histogram in two passes: the first adds up the pixels of all buckets, the second
 * lists each bucket in key order with its share of that total and its colours' shares of the
 * bucket.
 */
#include <cstdint>
#include <cstdio>

#include "quantize/color_histogram.h"

namespace pcp {

void ColorHistogram::PrintReport() const {
    std::uint32_t total = 0;
    for (const SubspaceBucket* bucket : buckets) {
        if (bucket != nullptr) {
            total += bucket->pixelCount;
        }
    }
    for (std::uint32_t key = 0; key < kSubspaces; ++key) {
        const SubspaceBucket* bucket = buckets[key];
        if (bucket == nullptr) {
            continue;
        }
        // Multiplying by 100.0 makes the product a double; in 32-bit integers it would overflow
        // from 42,949,673 pixels on.
        std::printf("Subspace %i (%i pixels = %.4f%%):\n", static_cast<int>(key),
                    static_cast<int>(bucket->pixelCount), bucket->pixelCount * 100.0 / static_cast<double>(total));
        // The running share counts the current entry, so it reaches 100% only
        // when no colour was ever pushed out of the bucket.
        std::uint32_t running = 0;
        for (std::uint32_t j = 0; j < bucket->length; ++j) {
            const ColorItem& entry = bucket->entries[j];
            running += entry.value;
            // In a bucket of 200 pixels, entries counted 100 and 50 print as 50% / 50% and 25% /
            // 75%.
            std::printf("    %3i: (%02x, %02x, %02x) = %i, %.4f%% / %.4f%%\n", static_cast<int>(j + 1),
                        static_cast<unsigned>(entry.r), static_cast<unsigned>(entry.g),
                        static_cast<unsigned>(entry.b), static_cast<int>(entry.value),
                        entry.value * 100.0 / static_cast<double>(bucket->pixelCount),
                        running * 100.0 / static_cast<double>(bucket->pixelCount));
        }
        std::printf("\n");
    }
}

}  // namespace pcp
