#include "util/working_set.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace pcp {

void PrepareHeapWorkingSet([[maybe_unused]] std::size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t kPage = 4096;
    // Blocks of the working set's size come from the heap rather than from
    // fresh mappings of their own, and freeing them keeps the pages.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * bytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * bytes));
    void* block = std::malloc(bytes);
    if (block == nullptr) {
        return;
    }
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
    if (end > start) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
    std::free(block);
#endif
}

}  // namespace pcp
