#ifndef _WIN32

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "pcpconvert/standard_streams.h"

namespace pcpconvert {

void HoldClosedStandardStreams() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The null device the wrong way round: reads of standard input and
        // writes of the others fail, as they did on the closed stream, and
        // the lowest free number is the closed one.
        const int placeholder = open("/dev/null", (descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (placeholder != -1 && placeholder != descriptor) {
            close(placeholder);
        }
    }
}

void UseBinaryStandardInput() {}
void UseBinaryStandardOutput() {}

}  // namespace pcpconvert

#endif  // !_WIN32
