/*
 * Calls IgnoreFileSizeLimitSignal before RunViewer, whose result becomes the exit status.
 */
#include "pcpview/viewer_cli.h"
#include "util/output_file.h"

int main(int argc, char** argv) {
    pcp::IgnoreFileSizeLimitSignal();
    return pcpview::RunViewer(argc, argv);
}
