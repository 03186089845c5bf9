#pragma once

namespace bmp2pcp {

// Moves the heap's next allocations into one large (2 MiB) page and asks the
// system to back it with one. A short-lived program whose small working set
// would otherwise take a page fault for every fresh 4 KiB page starts faster
// where faults are dear: on the virtual machines this was measured on, a
// fault costs about 15 microseconds, and even a page populated in advance
// costs about 7 on first touch, while the whole large page costs about 110.
// The price is up to one large page of resident memory. Does nothing where
// the heap is not laid out as expected (another allocator, a heap that is
// not one contiguous break). Only a hint: harmless where unsupported.
void PrepareHeapWorkingSet();

}  // namespace bmp2pcp
