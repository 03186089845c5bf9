/*
 * Asks for the window size only once standard output is known to be a terminal; if that request
 * fails, isTerminal stays true with both sizes 0.
 */
#ifndef _WIN32

#include <sys/ioctl.h>
#include <unistd.h>

#include "pcpview/terminal_size.h"

namespace pcpview {

OutputTerminal QueryOutputTerminal() {
    OutputTerminal terminal;
    terminal.isTerminal = isatty(STDOUT_FILENO) != 0;
    winsize size{};
    if (terminal.isTerminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        terminal.columns = size.ws_col;
        terminal.lines = size.ws_row;
    }
    return terminal;
}

}  // namespace pcpview

#endif
