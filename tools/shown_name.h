#pragma once

#include <string>

namespace program_text {

// A file name as messages show it: control characters (line breaks, tabs,
// escape, C1 controls) and bytes that are not UTF-8 become visible escapes
// (\n, \r, \t, \xHH), so that a name cannot end a message line early or
// drive the terminal. Outside Windows a backslash is shown doubled, so that
// the escapes cannot be mistaken for a name's own text; on Windows it is
// the folder separator and stays as it is.
std::string ShownName(const std::string& name);

// A whole message line made safe to print: the same escapes for control
// characters and stray bytes, backslashes left alone. The last guard for
// text that embeds a name the program did not compose (a library's message).
std::string PrintableLine(const std::string& text);

}  // namespace program_text
