#pragma once

// What the viewer asks of the system's console and standard output; the
// only platform code of the viewer.

namespace pcpview {

// Makes standard output carry the viewer's bytes unchanged on every system.
// On Windows the C runtime would write each "\n" as "\r\n" (text mode), so
// a stored preview, the --info lines and the help would differ from other
// systems'; standard output is switched to binary mode. Call it before
// anything goes to standard output. Standard error stays as it is: its
// messages are text for people and end lines as the system does.
void UseBinaryStandardOutput();

// Makes standard input deliver a picture's bytes unchanged: on Windows text
// mode would turn "\r\n" into "\n" and stop at a byte 0x1A.
void UseBinaryStandardInput();

// Readies a Windows console on standard output for the preview while the
// object lives, and puts the console's settings back afterwards. The console
// must process escape sequences (virtual terminal processing is turned on)
// and take UTF-8 (the output code page becomes UTF-8). Ready() is false only
// for a console that refuses virtual terminal processing (consoles before
// Windows 10). Where standard output is not a console (a file, a pipe) and
// on other systems nothing is changed and the bytes go out as they are.
class PreviewTerminal {
public:
    PreviewTerminal();
    ~PreviewTerminal();
    PreviewTerminal(const PreviewTerminal&) = delete;
    PreviewTerminal& operator=(const PreviewTerminal&) = delete;

    bool Ready() const { return ready; }

private:
    bool ready = true;
    // Used on Windows alone.
    [[maybe_unused]] void* console = nullptr;  // set while its mode needs restoring
    [[maybe_unused]] unsigned long originalMode = 0;
    [[maybe_unused]] unsigned originalCodePage = 0;  // 0: the code page was left alone
};

}  // namespace pcpview
