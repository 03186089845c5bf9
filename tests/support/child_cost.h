#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a program cost when it ran: its peak memory and processor time, as
// the system accounted them. POSIX only (wait4's resource usage).
namespace testing_support {

struct ChildCost {
    int status = -1;       // the exit status; -1 when it did not end normally
    int signal = 0;        // the signal that ended it, if one did
    std::string messages;  // standard output and standard error together
    std::uint64_t peakResidentKib = 0;
    double cpuSeconds = 0;  // user and system
};

// What one run may cost the machine at most; beyond, the child is stopped by
// the system rather than the tests' machine running out.
struct CostCeiling {
    std::uint64_t addressSpaceBytes = 0;  // 0: no ceiling
    unsigned cpuSeconds = 0;              // 0: no ceiling
};

// Runs `program` with `arguments` (no shell), its standard input fed by
// `feed` (called on a thread of its own with a writing function that returns
// false once the child stops reading) or empty, and measures it.
ChildCost RunMeasured(const std::string& program, const std::vector<std::string>& arguments,
                      const CostCeiling& ceiling = {},
                      const std::function<void(const std::function<bool(const void*, std::size_t)>&)>& feed = {});

}  // namespace testing_support
