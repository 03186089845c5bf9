#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace pcpconvert {

// The line that shows how far a run of several pictures has come, on
// standard error when it is a terminal: done / total, pictures a second and
// the time left. Messages printed meanwhile take its place and it is drawn
// again below them. Callers serialise the calls.
class ProgressLine {
public:
    ProgressLine(std::size_t total, bool wanted);

    void PictureDone();
    // Prints a message line on standard error, above the progress line.
    void Message(const std::string& line);
    // Removes the line once the run is over.
    void Finish();

private:
    void Draw(bool force);
    void Clear();

    std::size_t total;
    std::size_t done = 0;
    bool shown;
    bool drawn = false;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastDrawn;
};

// Whether standard error goes to a terminal.
bool StandardErrorIsTerminal();

}  // namespace pcpconvert
