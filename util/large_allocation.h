#pragma once

#include <cstddef>

namespace pcp {

// Tells the system that a freshly allocated block is large and about to be
// filled, so that it may back it with large pages. Picture arrays run to
// hundreds of megabytes; touching them page by page costs far more than
// reading the file they come from. Only a hint: harmless where unsupported.
void HintLargeAllocation(void* block, std::size_t bytes);

}  // namespace pcp
