#pragma once

namespace pcpview {

// The viewer's main routine.
//   pcpview FILE           the picture as terminal text on standard output
//   pcpview FILE OUT.bmp   the picture as a 24-bit BMP file
//   pcpview --info FILE    facts about the file on standard output
//   pcpview --help         the usage text on standard output
// Standard output carries only the picture, the facts or the help, the same
// bytes on every system (lines end in "\n", on Windows too); every message
// goes to standard error, one line "pcpview: ...". A faulty file is reported
// as "pcpview: FILE: offset N: what is wrong" before anything is shown or
// written. A Windows console that cannot process escape sequences gets no
// preview but one message instead (see PreviewTerminal).
//
// Returns the exit status: 0 success; 1 a file that cannot be read, a faulty
// file, a console without escape sequences for the preview, or output that
// cannot be written (no output file is then left
// behind, and an existing OUT.bmp keeps its content); 2 wrong arguments,
// with the usage text on standard error. Arguments other than the options
// above that start with '-' are wrong arguments; "./-name" reaches such a file.
int RunViewer(int argc, char** argv);

}  // namespace pcpview
