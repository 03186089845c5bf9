#pragma once

#include <functional>
#include <string>
#include <vector>

// Every program that the tests start is started here.
namespace testing_support {

// The status of a program that could not be started: what Windows' cmd
// gives a command it cannot run. Under load, Wine now and then fails to
// start a program that is there (CreateProcessW fails; its cmd then reports
// the program as not recognized). The programs under test never end with
// this status, and a POSIX exit status cannot be it.
inline constexpr int kNotStarted = 9009;

// Runs `start`, which starts a program once and returns its status, and
// again, a few times at most and after a short pause, while that status is
// kNotStarted. Returns the last status.
int RunUntilStarted(const std::function<int()>& start);

// Runs a command line through the shell (/bin/sh; cmd.exe on Windows),
// capturing standard output as text. Both shells understand quoting by
// ShellQuote and the redirections 2>&1, >FILE and 2>kNullDevice. The status
// is the exit status; kNotStarted when the shell could not be started, or
// cmd could not start the command, on every one of RunUntilStarted's tries;
// -1 when the command did not end normally.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult RunCommand(const std::string& commandLine);
// Quotes one argument for RunCommand's shell. On Windows the text must hold
// neither '%' (cmd.exe expands %NAME% even inside quotes) nor '"'.
std::string ShellQuote(const std::string& text);
#ifdef _WIN32
inline constexpr char kNullDevice[] = "NUL";
#else
inline constexpr char kNullDevice[] = "/dev/null";
#endif

// Runs a program with UTF-8 arguments and no shell in between, waits for it
// and returns its exit status: kNotStarted when it could not be started on
// any of RunUntilStarted's tries, -1 when it did not end normally. On
// Windows the command line goes to the program as UTF-16, as the system
// passes it; a shell or the narrow C runtime would lose names outside the
// code page.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace testing_support
