#include "support/program_run.h"

#include <chrono>
#include <cstdio>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include "util/windows_text.h"
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace testing_support {

int RunUntilStarted(const std::function<int()>& start) {
    // CI saw one failed start in several hundred, and the next start of the
    // same program worked; a pause lets the load that caused it pass.
    constexpr int kTries = 4;
    int status = start();
    for (int tried = 1; tried < kTries && status == kNotStarted; ++tried) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * tried));
        status = start();
    }
    return status;
}

namespace {

std::string ReadAll(std::FILE* pipe) {
    std::string text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        text.append(chunk, got);
    }
    return text;
}

}  // namespace

#ifdef _WIN32

// cmd.exe takes text in double quotes as it is (but for %NAME%), and the
// program's C runtime splits its command line: backslashes are literal
// unless they precede a double quote.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : text) {
        backslashes = c == '\\' ? backslashes + 1 : 0;
        quoted += c;
    }
    quoted.append(backslashes, '\\');
    return quoted + "\"";
}

namespace {

CommandResult RunCommandOnce(const std::string& commandLine) {
    CommandResult result;
    // cmd.exe /c drops the first and the last double quote of a line that
    // starts with one; an extra pair keeps the line's own. The pipe is read
    // as text, so "\r\n" arrives as "\n", as from a POSIX shell.
    std::FILE* pipe = _popen(("\"" + commandLine + "\"").c_str(), "r");
    if (pipe == nullptr) {
        result.status = kNotStarted;
        return result;
    }
    result.output = ReadAll(pipe);
    result.status = _pclose(pipe);
    return result;
}

// Quoted as the C runtime splits a command line: backslashes are literal
// unless they precede a double quote.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
        } else if (c == L'"') {
            quoted.append(backslashes + 1, L'\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        quoted += c;
    }
    quoted.append(backslashes, L'\\');
    return quoted + L"\"";
}

int RunProgramOnce(const std::string& program, const std::vector<std::string>& arguments) {
    const std::wstring path = pcp::WideFromUtf8(program);
    std::wstring commandLine = Quoted(path);
    for (const std::string& argument : arguments) {
        commandLine += L" " + Quoted(pcp::WideFromUtf8(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return kNotStarted;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    const bool known = GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return known ? static_cast<int>(status) : -1;
}

}  // namespace

#else

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

namespace {

CommandResult RunCommandOnce(const std::string& commandLine) {
    CommandResult result;
    std::FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr) {
        result.status = kNotStarted;
        return result;
    }
    result.output = ReadAll(pipe);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

int RunProgramOnce(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return kNotStarted;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

#endif

CommandResult RunCommand(const std::string& commandLine) {
    CommandResult result;
    RunUntilStarted([&] {
        result = RunCommandOnce(commandLine);
        return result.status;
    });
    return result;
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    return RunUntilStarted([&] { return RunProgramOnce(program, arguments); });
}

}  // namespace testing_support
