#include "program_entry.h"

#ifdef _WIN32

#include <paircoded/paircoded.hpp>
#include <string>
#include <vector>

// The command line as the system keeps it, UTF-16, so that no file name is
// lost to the code page; the programs take it as UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(pcp::Utf8FileName(argv[i]));
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return ProgramMain(argc, pointers.data());
}

#else

#include <csignal>

int main(int argc, char** argv) {
    // A file size limit (ulimit -f) would end the program with SIGXFSZ on a
    // write past it; ignored, the write fails and is reported, as the
    // library's writer reports it for the files it writes.
    std::signal(SIGXFSZ, SIG_IGN);
    return ProgramMain(argc, argv);
}

#endif
