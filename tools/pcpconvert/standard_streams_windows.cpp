#ifdef _WIN32

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "pcpconvert/standard_streams.h"

namespace pcpconvert {

// The C runtime keeps descriptors 0 to 2 for the standard streams even when
// a standard handle is missing, and the programs' own files are opened
// through handles of their own: nothing to hold.
void HoldClosedStandardStreams() {}

void UseBinaryStandardInput() { _setmode(_fileno(stdin), _O_BINARY); }
void UseBinaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace pcpconvert

#endif  // _WIN32
