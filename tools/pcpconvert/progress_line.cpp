/*
 * Keeps one status line up to date on standard error by returning to the line's start and
 * overwriting it. PictureDone counts and draws at a limited pace, Message clears the line, prints
 * and redraws at once, and Finish clears it and turns drawing off for good. When the line is not
 * shown, messages are still printed.
 */
#include "pcpconvert/progress_line.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace pcpconvert {
namespace {

// Often enough to look alive, seldom enough to cost nothing.
constexpr std::chrono::milliseconds kRedrawInterval(100);

std::string Duration(double seconds) {
    // Rounds to the nearest second: 89.6 becomes 90 and shows as 1:30. Minutes are not split into
    // hours, so 3600 shows as 60:00.
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

ProgressLine::ProgressLine(std::size_t total, bool wanted)
    : total(total), shown(wanted && total > 1 && StandardErrorIsTerminal()), start(std::chrono::steady_clock::now()) {}

void ProgressLine::PictureDone() {
    ++done;
    Draw(done == total);
}

void ProgressLine::Message(const std::string& line) {
    Clear();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    Draw(true);
}

void ProgressLine::Finish() {
    Clear();
    shown = false;
}

void ProgressLine::Clear() {
    if (drawn) {
        // Back to the line's start, and erase it.
        std::fputs("\r\x1B[K", stderr);
        drawn = false;
    }
}

void ProgressLine::Draw(bool force) {
    if (!shown) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The interval holds back only a line that is still on screen; the last picture and messages
    // force a redraw.
    if (!force && drawn && now - lastDrawn < kRedrawInterval) {
        return;
    }
    lastDrawn = now;
    const double seconds = std::chrono::duration<double>(now - start).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    char text[160];
    // With no picture done yet the rate is 0 and the time left would divide by it, so only the
    // counts are shown.
    if (rate > 0) {
        std::snprintf(text, sizeof text, "\r%zu / %zu pictures, %.1f a second, %s left\x1B[K", done, total, rate,
                      Duration(static_cast<double>(total - done) / rate).c_str());
    } else {
        std::snprintf(text, sizeof text, "\r%zu / %zu pictures\x1B[K", done, total);
    }
    std::fputs(text, stderr);
    std::fflush(stderr);
    drawn = true;
}

}  // namespace pcpconvert
