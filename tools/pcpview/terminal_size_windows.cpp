/*
 * Reads the size from the console behind standard output; a handle without a screen buffer, such
 * as a file, returns the defaults.
 */
#ifdef _WIN32

#include "pcpview/terminal_size.h"
#include <windows.h>

namespace pcpview {

OutputTerminal QueryOutputTerminal() {
    OutputTerminal terminal;
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (output == INVALID_HANDLE_VALUE || output == nullptr || !GetConsoleScreenBufferInfo(output, &info)) {
        return terminal;
    }
    // The visible window, not the buffer, which is often far longer.
    terminal.isTerminal = true;
    // Right and Bottom are the last visible cells, hence the + 1: Left 0 and Right 79 give 80
    // columns.
    terminal.columns = static_cast<std::uint32_t>(info.srWindow.Right - info.srWindow.Left + 1);
    terminal.lines = static_cast<std::uint32_t>(info.srWindow.Bottom - info.srWindow.Top + 1);
    return terminal;
}

}  // namespace pcpview

#endif
