#include "pcpview/viewer_console.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <windows.h>
#endif

namespace pcpview {

#ifdef _WIN32

void UseBinaryStandardOutput() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void UseBinaryStandardInput() { _setmode(_fileno(stdin), _O_BINARY); }

PreviewTerminal::PreviewTerminal() {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output == INVALID_HANDLE_VALUE || output == nullptr || !GetConsoleMode(output, &mode)) {
        return;  // a file or a pipe: the bytes go out as they are
    }
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
        // Consoles before Windows 10 refuse the flag; they would print the
        // escape sequences as text.
        if (!SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
            ready = false;
            return;
        }
        console = output;
        originalMode = mode;
    }
    originalCodePage = GetConsoleOutputCP();
    if (originalCodePage == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) {
        originalCodePage = 0;  // nothing to restore
    }
}

PreviewTerminal::~PreviewTerminal() {
    // Both settings belong to the console, which outlives the viewer.
    std::fflush(stdout);
    if (originalCodePage != 0) {
        SetConsoleOutputCP(originalCodePage);
    }
    if (console != nullptr) {
        SetConsoleMode(console, originalMode);
    }
}

#else

void UseBinaryStandardOutput() {}

void UseBinaryStandardInput() {}

PreviewTerminal::PreviewTerminal() = default;

PreviewTerminal::~PreviewTerminal() = default;

#endif

}  // namespace pcpview
