#pragma once

namespace bmp2pcp {

// The converter's command line: bmp2pcp INFILE.bmp OUTFILE. Loads the BMP
// input, converts it and writes the pair-coded picture. Prints one message
// on standard output for any failure and nothing on success; returns the
// exit status (0 success, 1 failure).
int RunConverter(int argc, char** argv);

}  // namespace bmp2pcp
