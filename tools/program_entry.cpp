#include "program_entry.h"

#ifdef _WIN32

#include <string>
#include <vector>

#include "util/windows_text.h"

// The command line as the system keeps it, UTF-16, so that no file name is
// lost to the code page; the programs take it as UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(pcp::NarrowFromWide(argv[i]));
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return ProgramMain(argc, pointers.data());
}

#else

int main(int argc, char** argv) { return ProgramMain(argc, argv); }

#endif
