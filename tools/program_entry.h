#pragma once

// The programs' routine behind the system's entry point (program_entry.cpp):
// arguments arrive as UTF-8 everywhere.
int ProgramMain(int argc, char** argv);
