#include "driver/converter.h"
#include "util/working_set.h"

int main(int argc, char** argv) {
    // A run's heap (a few hundred kilobytes) then takes one page fault
    // instead of one for each of its 4 KiB pages.
    PrepareHeapWorkingSet();
    return RunConverter(argc, argv);
}
