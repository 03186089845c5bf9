#include "pcpview/viewer_cli.h"

int main(int argc, char** argv) { return pcpview::RunViewer(argc, argv); }
