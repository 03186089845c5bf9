#pragma once

#ifdef _WIN32

#include <string>

namespace tools {

// Windows names are UTF-16; the programs' are UTF-8. Text that is not valid
// UTF-8 is taken in the system's ANSI code page, as the library takes it,
// so that a program and the library mean the same file by a name.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace tools

#endif  // _WIN32
