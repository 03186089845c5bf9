/*
 * Passes the program's arguments to the viewer and returns its result.
 */
#include "pcpview/viewer_cli.h"
#include "program_entry.h"

int ProgramMain(int argc, char** argv) { return pcpview::RunViewer(argc, argv); }
