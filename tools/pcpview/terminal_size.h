#pragma once

#include <cstdint>

namespace pcpview {

// What the viewer knows of where standard output goes.
struct OutputTerminal {
    bool isTerminal = false;  // a terminal or console, not a file or a pipe
    // Its size in character cells; 0 where the system does not tell.
    std::uint32_t columns = 0;
    std::uint32_t lines = 0;
};

// Asks the system: TIOCGWINSZ on POSIX systems, the console's window on
// Windows (a terminal that is not a console, such as a pipe to another
// terminal program, counts as no terminal).
OutputTerminal QueryOutputTerminal();

}  // namespace pcpview
