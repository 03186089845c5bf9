#include "util/large_allocation.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pcp {

void HintLargeAllocation([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    if (block == nullptr || bytes < 2 * kLargePage) {
        return;
    }
    // Only whole large pages inside the block can be backed by them.
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kLargePage - 1);
    if (end > start) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
#endif
}

}  // namespace pcp
