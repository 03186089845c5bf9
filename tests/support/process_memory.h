#pragma once

#include <cstdint>

namespace testing_support {

// The largest virtual size this process has had so far, in KiB (VmPeak of
// /proc/self/status), or 0 where the system does not tell. An allocation
// raises it even when none of its pages is ever touched, so it shows what a
// call reserved. ctest runs every test in a process of its own, so the peak
// starts near the test's current size.
std::uint64_t PeakVirtualKib();

}  // namespace testing_support
