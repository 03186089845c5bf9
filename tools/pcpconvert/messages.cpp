/*
 * Formats durations for the summary and the progress line, rounding before splitting into units.
 */
#include "pcpconvert/messages.h"

#include <cstdio>

namespace pcpconvert {

std::string RunDuration(double seconds) {
    char text[48];
    // From 59.95 on, one decimal would print "60.0 s"; such a value rounds to 60 and becomes "1
    // min 00 s".
    if (seconds < 59.95) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    } else {
        const long whole = static_cast<long>(seconds + 0.5);
        if (whole < 3600) {
            std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
        } else {
            std::snprintf(text, sizeof text, "%ld h %02ld min", whole / 3600, whole / 60 % 60);
        }
    }
    return text;
}

std::string TimeLeft(double seconds) {
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace pcpconvert
