#pragma once

namespace pcpconvert {

// The converter's command line (see kUsage and kHelp): converts each input,
// several at once, and returns the exit status: 0 when every picture was
// converted, 1 when any failed, 2 for wrong arguments.
int RunConverter(int argc, char** argv);

}  // namespace pcpconvert
