#pragma once

namespace pcpview {

// The viewer's main routine.
//   pcpview [--width N] FILE          the picture as terminal text on standard output
//   pcpview [--scale N] FILE OUT.bmp  the picture as a 24-bit BMP file (OUT.png: PNG)
//   pcpview --info FILE               facts about the file on standard output
//   pcpview --help | --version        the help text or the version on standard output
// FILE "-" is standard input. The preview is the whole 100 x 50 picture
// (100 characters by 25 lines) unless standard output is a terminal too
// small for it, where it is made smaller to fit with its shape kept, or
// --width asks for a width.
// Standard output carries only the picture, the facts, the help or the
// version, the same bytes on every system (lines end in "\n", on Windows
// too); every message goes to standard error, one line "pcpview: ...". A
// faulty file is reported as "pcpview: FILE: offset N: what is wrong" before
// anything is shown or written. A Windows console that cannot process escape
// sequences gets no preview but one message instead (see PreviewTerminal).
//
// Returns the exit status: 0 success; 1 a file that cannot be read, a faulty
// file, a console without escape sequences for the preview, or output that
// cannot be written (no output file is then left behind, and an existing
// OUT.bmp keeps its content); 2 wrong arguments, with one line naming the
// problem and the usage text on standard error.
int RunViewer(int argc, char** argv);

}  // namespace pcpview
