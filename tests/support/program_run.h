#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Runs a program with UTF-8 arguments and no shell in between, waits for it
// and returns its exit status (-1 when it could not start or did not end
// normally). On Windows the command line goes to the program as UTF-16, as
// the system passes it; a shell or the narrow C runtime would lose names
// outside the code page.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace testing_support
