#pragma once

namespace pcp {

// Ends a message about a fault of the programs or the library themselves:
// where to report it and what helps.
inline constexpr char kReportThisFault[] =
    "please report this fault on the issue tracker of the repository the program was built from, with the command, "
    "this message and, if it may be shared, the input";

}  // namespace pcp
