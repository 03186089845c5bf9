#include "bmp2pcp/heap_working_set.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace bmp2pcp {

namespace {

#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
// Holds the heap below the large page until the program ends.
void* spacer = nullptr;
#endif

}  // namespace

void PrepareHeapWorkingSet() {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    constexpr std::uintptr_t kChunkHeader = 2 * sizeof(std::size_t);
    constexpr int kDefaultTopPad = 128 * 1024;
    // Blocks up to the page's size come from the heap, and freeing them does
    // not give the page back.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * kLargePage));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * kLargePage));

    // The allocator sets itself up on first use, from the heap's top.
    static void* volatile first;
    first = std::malloc(1);
    std::free(first);

    // The unused top of the heap ends at the break. A block that ends just
    // below the next large-page boundary puts the allocations that follow in
    // that page; growing the heap by a large page more than the block needs
    // maps the page (without touching it) so that it can take the hint.
    const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(sbrk(0)) - mallinfo2().keepcost;
    const std::uintptr_t page = (top + 4096 + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t newTop = page - kChunkHeader;
    mallopt(M_TOP_PAD, static_cast<int>(kLargePage + 65536));
    spacer = std::malloc(newTop - top - kChunkHeader);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (spacer == nullptr || end < page + kLargePage || end - mallinfo2().keepcost != newTop) {
        std::free(spacer);
        spacer = nullptr;
        return;
    }
    madvise(reinterpret_cast<void*>(page), kLargePage, MADV_HUGEPAGE);
    std::atexit([] { std::free(spacer); });
#endif
}

}  // namespace bmp2pcp
