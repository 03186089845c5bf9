#include "support/batch_runner.h"

#include <filesystem>
#include <fstream>

#include "support/bmp_builder.h"

namespace testing_support {
namespace {

std::string Slurp(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<ProgramRun> RunEach(const std::string& program, const std::vector<std::string>& argumentLines,
                                const std::string& scratchDir) {
    const std::string runDir = scratchDir + "/runs";
    std::filesystem::create_directories(runDir);
    const std::string scriptPath = runDir + "/script.sh";
    {
        std::ofstream script(scriptPath);
        for (std::size_t i = 0; i < argumentLines.size(); ++i) {
            const std::string base = ShellQuote(runDir + "/" + std::to_string(i));
            script << ShellQuote(program) << " " << argumentLines[i] << " > " << base << ".out 2> " << base
                   << ".err < /dev/null; echo $? > " << base << ".status\n";
        }
    }
    RunCommand("sh " + ShellQuote(scriptPath));

    std::vector<ProgramRun> runs;
    for (std::size_t i = 0; i < argumentLines.size(); ++i) {
        const std::string base = runDir + "/" + std::to_string(i);
        ProgramRun run;
        const std::string status = Slurp(base + ".status");
        run.status = status.empty() ? -1 : std::stoi(status);
        run.out = Slurp(base + ".out");
        run.err = Slurp(base + ".err");
        runs.push_back(run);
    }
    std::filesystem::remove_all(runDir);
    return runs;
}

}  // namespace testing_support
