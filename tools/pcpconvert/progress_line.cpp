/*
 * Keeps a single status line on the terminal by overwriting it in place with a carriage return and
 * an erase sequence. Finished pictures redraw it at a limited rate, while a message first removes
 * it, prints in its place and forces it back below. After the final call nothing more is drawn,
 * though messages still print.
 */
#include "pcpconvert/progress_line.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "pcpconvert/messages.h"

namespace pcpconvert {
namespace {

// Often enough to look alive, seldom enough to cost nothing.
constexpr std::chrono::milliseconds kRedrawInterval(100);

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
    // The last picture forces a redraw, so the full count appears even within the interval.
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
    // Without a drawn line no escape sequence is sent, which keeps redirected output plain.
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
    if (!force && drawn && now - lastDrawn < kRedrawInterval) {
        return;
    }
    lastDrawn = now;
    const double seconds = std::chrono::duration<double>(now - start).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const std::string doneText = std::to_string(done);
    const std::string totalText = std::to_string(total);
    std::string line;
    // The rate stays 0 until a picture is done, so the division below is never by zero. With 30 of
    // 120 done in 10 seconds the rate is 3.0 and 30 seconds are left.
    if (rate > 0) {
        char rateText[32];
        std::snprintf(rateText, sizeof rateText, "%.1f", rate);
        line = Text<Message::kProgress>(doneText, totalText, rateText,
                                        TimeLeft(static_cast<double>(total - done) / rate));
    } else {
        line = Text<Message::kProgressStarting>(doneText, totalText);
    }
    // From the line's start, erasing what the line held before.
    std::fprintf(stderr, "\r%s\x1B[K", line.c_str());
    std::fflush(stderr);
    drawn = true;
}

}  // namespace pcpconvert
