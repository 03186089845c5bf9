#include "bmp2pcp/converter_cli.h"
#include "util/output_file.h"
#include "util/working_set.h"

int main(int argc, char** argv) {
    // A run touches well under a megabyte; having it backed at once saves
    // a page fault per fresh page, a good part of a small run's time.
    pcp::PrepareHeapWorkingSet(std::size_t{1} << 20);
    pcp::IgnoreFileSizeLimitSignal();
    return bmp2pcp::RunConverter(argc, argv);
}
