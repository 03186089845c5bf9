#ifdef _WIN32

#include "pcpconvert/standard_streams.h"

namespace pcpconvert {

// The C runtime keeps descriptors 0 to 2 for the standard streams even when
// a standard handle is missing, and the programs' own files are opened
// through handles of their own: nothing to hold.
void HoldClosedStandardStreams() {}

}  // namespace pcpconvert

#endif  // _WIN32
