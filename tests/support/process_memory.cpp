/*
 * Scans the process status text for its peak line; std::stoull skips the padding and stops before
 * the unit.
 */
#include "support/process_memory.h"

#include <fstream>
#include <string>

namespace testing_support {

std::uint64_t PeakVirtualKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmPeak:", 0) == 0) {
            return std::stoull(line.substr(7));
        }
    }
    return 0;
}

}  // namespace testing_support
