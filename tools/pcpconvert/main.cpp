#include "pcpconvert/converter_cli.h"
#include "program_entry.h"
#include "util/output_file.h"

int ProgramMain(int argc, char** argv) {
    pcp::IgnoreFileSizeLimitSignal();
    return pcpconvert::RunConverter(argc, argv);
}
