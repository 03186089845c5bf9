#include "bmp2pcp/converter_cli.h"
#include "program_entry.h"
#include "util/output_file.h"
#include "util/working_set.h"

int ProgramMain(int argc, char** argv) {
    // A run's heap (a few hundred kilobytes) then takes one page fault
    // instead of one for each of its 4 KiB pages.
    pcp::PrepareHeapWorkingSet();
    pcp::IgnoreFileSizeLimitSignal();
    return bmp2pcp::RunConverter(argc, argv);
}
