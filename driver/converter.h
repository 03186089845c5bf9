#pragma once

// The converter's main routine: checks the command line, loads the BMP
// input, converts it and writes the pair-coded picture. Prints its messages
// on standard output and returns the exit status (0 success, 1 failure).
int RunConverter(int argc, char** argv);
