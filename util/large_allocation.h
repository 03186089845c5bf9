#pragma once

#include <cstddef>

namespace pcp {

// Allocates a block that is about to be filled in full, laid out so that the
// system can back all of it with large pages: a large block starts on a
// large-page boundary and takes whole large pages (at most one large page
// more than asked). Picture arrays run to hundreds of megabytes, and
// touching them page by page costs far more than reading the file they come
// from. The block is released with std::free and may be resized with
// std::realloc; nullptr when out of memory.
void* AllocateForFilling(std::size_t bytes);

// Tells the system that a freshly allocated block is large and about to be
// filled, so that it may back it with large pages. Only whole large pages
// inside the block qualify. Only a hint: harmless where unsupported.
void HintLargeAllocation(void* block, std::size_t bytes);

}  // namespace pcp
