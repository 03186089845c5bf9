/*
 * Runs one program many times from a single generated shell script and gathers the status, output
 * and error text of each run. Run i writes to i.out, i.err and i.status in a directory of its own
 * for the batch, which pairs results with argument lines by number. That directory is removed at
 * the end, so two calls must not use the same scratch directory at the same time.
 */
#include "support/batch_runner.h"

#include <filesystem>
#include <fstream>

#include "support/bmp_builder.h"
#include "support/program_run.h"

namespace testing_support {
namespace {

std::string Slurp(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadFile(path);
    std::string text(bytes.begin(), bytes.end());
#ifdef _WIN32
    // The programs write their messages in text mode; read them back as text.
    std::string::size_type at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) {
        // Only the \r goes; `at` then stands on the \n and moves past it.
        text.erase(at, 1);
        ++at;
    }
#endif
    return text;
}

}  // namespace

std::vector<ProgramRun> RunEach(const std::string& program, const std::vector<std::string>& argumentLines,
                                const std::string& scratchDir) {
    const std::string runDir = scratchDir + "/runs";
    std::filesystem::create_directories(runDir);
#ifdef _WIN32
    // A batch file: %ERRORLEVEL% is expanded line by line, after each run.
    const std::string scriptPath = runDir + "/script.cmd";
    // The space before > keeps cmd from reading an expanded 1 as the handle number of the
    // redirect.
    const char* const statusLine = "echo %ERRORLEVEL% > ";
#else
    const std::string scriptPath = runDir + "/script.sh";
    const char* const statusLine = "echo $? > ";
#endif
    const auto quotedBase = [&](std::size_t i) { return ShellQuote(runDir + "/" + std::to_string(i)); };
    const auto runLine = [&](std::size_t i) {
        return ShellQuote(program) + " " + argumentLines[i] + " > " + quotedBase(i) + ".out 2> " + quotedBase(i) +
               ".err < " + kNullDevice;
    };
    {
        // The inner block closes the file, and so writes it out, before the shell reads it.
        std::ofstream script(scriptPath);
#ifdef _WIN32
        script << "@echo off\n";
#endif
        for (std::size_t i = 0; i < argumentLines.size(); ++i) {
            script << runLine(i) << "\n" << statusLine << quotedBase(i) << ".status\n";
        }
    }
#ifdef _WIN32
    RunCommand(ShellQuote(scriptPath));
#else
    RunCommand("sh " + ShellQuote(scriptPath));
#endif

    std::vector<ProgramRun> runs;
    for (std::size_t i = 0; i < argumentLines.size(); ++i) {
        const std::string base = runDir + "/" + std::to_string(i);
        ProgramRun run;
        const std::string status = Slurp(base + ".status");
        // A missing status file reads as empty text and becomes -1.
        run.status = status.empty() ? -1 : std::stoi(status);
        // The second try overwrites the same .out and .err files, so they are read only after it.
        if (run.status == kNotStarted) {
            // The script's shell could not start it: once more alone, with
            // the tries that every start gets.
            run.status = RunCommand(runLine(i)).status;
        }
        run.out = Slurp(base + ".out");
        run.err = Slurp(base + ".err");
        runs.push_back(run);
    }
    std::filesystem::remove_all(runDir);
    return runs;
}

}  // namespace testing_support
