#pragma once

namespace pcpconvert {

// Gives standard input, output and error, when the program was started
// with one of them closed, a placeholder on which every read or write
// fails. Otherwise the next file opened would take its number, and a
// message or picture meant for the stream would land in that file (an
// input, or an output being written).
void HoldClosedStandardStreams();

// Make standard input and output carry a picture's bytes unchanged: on
// Windows text mode would turn "\r\n" into "\n" and stop at a byte 0x1A.
void UseBinaryStandardInput();
void UseBinaryStandardOutput();

}  // namespace pcpconvert
