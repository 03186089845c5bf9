#pragma once

#include <cstddef>

namespace pcp {

// Asks the system to back the next `bytes` of heap with memory now, in one
// step, and to keep blocks of up to that size on the heap. A short-lived
// program that would otherwise take a page fault for every fresh page of
// its small working set starts noticeably faster on machines where faults
// are dear. Only a hint: harmless where unsupported.
void PrepareHeapWorkingSet(std::size_t bytes);

}  // namespace pcp
