/*
 * Sets up the process's streams and file size signal, then returns whatever the converter reports.
 */
#include "pcpconvert/converter_cli.h"
#include "pcpconvert/standard_streams.h"
#include "program_entry.h"
#include "util/output_file.h"

int ProgramMain(int argc, char** argv) {
    pcpconvert::HoldClosedStandardStreams();
    pcp::IgnoreFileSizeLimitSignal();
    return pcpconvert::RunConverter(argc, argv);
}
