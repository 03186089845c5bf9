#include "pcpview/terminal_preview.h"

#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "pcpview/rgb555_color.h"

namespace pcpview {
namespace {

// All that is specific to terminals lives in this file.
constexpr char kUpperHalfBlock[] = "\xE2\x96\x80";
constexpr char kReset[] = "\x1B[0m";

void AppendColor(std::string& out, const char* layer, Rgb8 color) {
    out += "\x1B[";
    out += layer;
    out += ";2;";
    out += std::to_string(color.r);
    out += ';';
    out += std::to_string(color.g);
    out += ';';
    out += std::to_string(color.b);
    out += 'm';
}

}  // namespace

std::string RenderTerminalPreview(const DecodedPicture& picture) {
    std::string out;
    const std::uint32_t width = picture.width;
    if (picture.pixels.size() != static_cast<std::size_t>(width) * picture.height) {
        return out;
    }
    for (std::uint32_t upperRow = 0; upperRow < picture.height; upperRow += 2) {
        const std::uint32_t lowerRow = upperRow + 1 < picture.height ? upperRow + 1 : upperRow;
        const std::uint16_t* upper = picture.pixels.data() + static_cast<std::size_t>(upperRow) * width;
        const std::uint16_t* lower = picture.pixels.data() + static_cast<std::size_t>(lowerRow) * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            if (x == 0 || ExpandRgb555(upper[x]) != ExpandRgb555(upper[x - 1])) {
                AppendColor(out, "38", ExpandRgb555(upper[x]));
            }
            if (x == 0 || ExpandRgb555(lower[x]) != ExpandRgb555(lower[x - 1])) {
                AppendColor(out, "48", ExpandRgb555(lower[x]));
            }
            out += kUpperHalfBlock;
        }
        out += kReset;
        out += '\n';
    }
    return out;
}

#ifdef _WIN32

void UseBinaryStandardOutput() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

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

PreviewTerminal::PreviewTerminal() = default;

PreviewTerminal::~PreviewTerminal() = default;

#endif

}  // namespace pcpview
