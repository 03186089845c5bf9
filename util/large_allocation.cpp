/*
 * Gets the kernel to back big blocks with large pages: one function allocates an aligned,
 * rounded-up block, the other gives the same advice for a block that already exists. Without
 * madvise support, or for small blocks, this comes down to plain malloc and no hint.
 */
#include "util/large_allocation.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pcp {

namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr std::size_t kLargePage = std::size_t{2} << 20;
#endif

}  // namespace

void* AllocateForFilling(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Below two large pages the rounding would cost more than it saves.
    if (bytes >= 2 * kLargePage && bytes <= SIZE_MAX - kLargePage) {
        // aligned_alloc is given a multiple of the alignment: 5 MiB becomes 6. The upper bound
        // tested above keeps the sum from wrapping.
        const std::size_t whole = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        if (void* block = std::aligned_alloc(kLargePage, whole)) {
            madvise(block, whole, MADV_HUGEPAGE);
            return block;
        }
    }
#endif
    return std::malloc(bytes);
}

void HintLargeAllocation([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (block == nullptr || bytes < 2 * kLargePage) {
        return;
    }
    // The start rounds up and the end down, keeping neighbouring memory out: 5 MiB at address 1
    // MiB yields the range 2 to 6 MiB.
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kLargePage - 1);
    if (end > start) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
#endif
}

}  // namespace pcp
