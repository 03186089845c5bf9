/*
 * Switches standard output to binary mode on Windows and does nothing elsewhere.
 */
#include "pcpview/binary_output.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace pcpview {

#ifdef _WIN32

void UseBinaryStandardOutput() {
    // Anything already buffered goes out before the mode changes.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

#else

void UseBinaryStandardOutput() {}

#endif

}  // namespace pcpview
