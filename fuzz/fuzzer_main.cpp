// The libFuzzer entry point of one target; which one is fixed when the
// executable is built (PCP_FUZZ_TARGET).
#include <cstdio>
#include <cstdlib>

#include "fuzzing/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_targets::Target* const target = fuzz_targets::FindTarget(PCP_FUZZ_TARGET);
    if (target == nullptr) {
        std::fprintf(stderr, "no fuzz target named %s\n", PCP_FUZZ_TARGET);
        std::abort();
    }
    const std::string broken = target->run(data, size);
    if (!broken.empty()) {
        // A broken promise is a crash to the fuzzer, so it keeps the input.
        std::fprintf(stderr, "%s: %s\n", PCP_FUZZ_TARGET, broken.c_str());
        std::abort();
    }
    return 0;
}
