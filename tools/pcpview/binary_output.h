#pragma once

namespace pcpview {

// Makes standard output carry the viewer's bytes unchanged on every system.
// On Windows the C runtime would write each "\n" as "\r\n" (text mode), so
// a stored preview, the --info lines and the help would differ from other
// systems'; standard output is switched to binary mode. Call it before
// anything goes to standard output. Standard error stays as it is: its
// messages are text for people and end lines as the system does.
void UseBinaryStandardOutput();

}  // namespace pcpview
