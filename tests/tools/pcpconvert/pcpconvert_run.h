#pragma once

#include <string>

#include "support/program_run.h"

// What pcpconvert's tests start and read.
namespace pcpconvert_tests {

inline const std::string kConverter = PCP_PCPCONVERT;
inline const std::string kBmp2pcp = PCP_BMP2PCP;
inline const std::string kSamples = std::string(PCP_SOURCE_DIR) + "/samples/";

// pcpconvert with `arguments`, quoted for the shell already; its messages
// come in the output, where a user sees them.
inline testing_support::CommandResult Convert(const std::string& arguments) {
    return testing_support::RunCommand(testing_support::ShellQuote(kConverter) + " " + arguments + " 2>&1");
}

}  // namespace pcpconvert_tests
