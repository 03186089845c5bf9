#include "bmp2pcp/converter_cli.h"
#include "bmp2pcp/heap_working_set.h"
#include "program_entry.h"

int ProgramMain(int argc, char** argv) {
    // A run's heap (a few hundred kilobytes) then takes one page fault
    // instead of one for each of its 4 KiB pages.
    bmp2pcp::PrepareHeapWorkingSet();
    return bmp2pcp::RunConverter(argc, argv);
}
