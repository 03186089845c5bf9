/*
 * Sees to the standard streams before the converter can use them.
 */
#include "pcpconvert/converter_cli.h"
#include "pcpconvert/standard_streams.h"
#include "program_entry.h"

int ProgramMain(int argc, char** argv) {
    pcpconvert::HoldClosedStandardStreams();
    return pcpconvert::RunConverter(argc, argv);
}
