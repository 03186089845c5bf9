#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
    int status = -1;  // the exit status; 128 + n after signal n
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs `program` once per entry of `argumentLines` (each already quoted for
// the shell), one after the other, from a single shell, so that hundreds of
// runs cost little more than the programs themselves. Scratch files go to
// `scratchDir` and are removed again.
std::vector<ProgramRun> RunEach(const std::string& program, const std::vector<std::string>& argumentLines,
                                const std::string& scratchDir);

}  // namespace testing_support
