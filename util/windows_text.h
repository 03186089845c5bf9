#pragma once

#ifdef _WIN32

#include <string>

namespace pcp {

// Windows names are UTF-16; the library's are UTF-8. Text that is not valid
// UTF-8 is taken in the system's ANSI code page, as narrow names used to be.
std::wstring WideFromUtf8(const std::string& text);
std::string NarrowFromWide(const std::wstring& text);

}  // namespace pcp

#endif  // _WIN32
