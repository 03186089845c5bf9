// The programs' shell completion: bash's, run in bash as bash runs it,
// offers every option that a program's --help names (an option added
// without its completion fails here) and the values and files that fit;
// zsh's and fish's name every such option too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/program_run.h"

#ifndef _WIN32

namespace {

using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

const std::string kCompletion = std::string(PCP_SOURCE_DIR) + "/tools/completion/";

struct Program {
    std::string name;
    std::string path;
};

std::vector<Program> Programs() {
    std::vector<Program> programs = {{"bmp2pcp", PCP_BMP2PCP}};
#ifdef PCP_PCPVIEW
    programs.push_back({"pcpview", PCP_PCPVIEW});
#endif
#ifdef PCP_PCPCONVERT
    programs.push_back({"pcpconvert", PCP_PCPCONVERT});
#endif
    return programs;
}

// Every word of the help text that is an option: "-o", "--palette" out of
// "--palette METHOD", "--fit=crop" or "-h, --help".
std::set<std::string> HelpOptions(const Program& program) {
    const auto help = RunCommand(ShellQuote(program.path) + " --help 2>&1");
    std::set<std::string> options;
    const std::regex option(R"((?:^|[\s,\[(|])(--?[A-Za-z][A-Za-z0-9-]*))");
    for (std::sregex_iterator it(help.output.begin(), help.output.end(), option), end; it != end; ++it) {
        options.insert((*it)[1]);
    }
    return options;
}

// What bash's completion offers for the words typed so far (a bash array's
// words, the last one being completed), run in `dir`. compopt works only
// inside a real completion and is left out.
std::vector<std::string> Complete(const std::string& program, const std::string& words, const std::string& dir = ".") {
    const std::string script = "compopt() { :; }; source " + ShellQuote(kCompletion + "bash/" + program) +
                               " && cd " + ShellQuote(dir) + " && COMP_WORDS=(" + words +
                               ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _" + program +
                               " && printf '%s\\n' \"${COMPREPLY[@]}\"";
    const auto run = RunCommand("bash --norc --noprofile -c " + ShellQuote(script) + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> offered;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            offered.push_back(line);
        }
    }
    std::sort(offered.begin(), offered.end());
    return offered;
}

TEST(ShellCompletion, OffersEveryOptionTheHelpNames) {
    for (const Program& program : Programs()) {
        SCOPED_TRACE(program.name);
        const std::vector<std::string> offered = Complete(program.name, ShellQuote(program.name) + " -");
        const std::set<std::string> options = HelpOptions(program);
        EXPECT_TRUE(program.name == "bmp2pcp" || options.count("--help")) << "no option read from --help";
        for (const std::string& option : options) {
            EXPECT_TRUE(std::count(offered.begin(), offered.end(), option)) << "bash does not offer " << option;
        }

        const std::vector<std::uint8_t> zshBytes = ReadFile(kCompletion + "zsh/_" + program.name);
        const std::string zsh(zshBytes.begin(), zshBytes.end());
        const std::vector<std::uint8_t> fishBytes = ReadFile(kCompletion + "fish/" + program.name + ".fish");
        const std::string fish(fishBytes.begin(), fishBytes.end());
        EXPECT_EQ(zsh.rfind("#compdef " + program.name + "\n", 0), 0u);
        for (const std::string& option : options) {
            // zsh: '--fit=[...]', '-q[...]', {-h,--help}'[...]'.
            const std::regex inZsh("['{,)]" + option + "(=?\\[|[,}])");
            EXPECT_TRUE(std::regex_search(zsh, inZsh)) << "zsh lacks " << option;
            const bool isLong = option.rfind("--", 0) == 0;
            const std::string inFish = (isLong ? " -l " : " -s ") + option.substr(isLong ? 2 : 1) + " ";
            EXPECT_NE(fish.find("complete -c " + program.name + " "), std::string::npos);
            EXPECT_NE(fish.find(inFish), std::string::npos) << "fish lacks " << option;
        }
    }
}

TEST(ShellCompletion, OffersTheValuesAndFilesThatFit) {
    const TempDir dir;
    for (const char* name : {"a.pcp", "B.PCP", "c.png", "d.bmp", "e.jpg"}) {
        testing_support::WriteFile(dir.Path(name), {1});
        std::filesystem::create_directory(dir.Path("folder"));
    }
    using List = std::vector<std::string>;
    const struct {
        const char* program;
        const char* words;
        List offered;
    } cases[] = {
        {"pcpconvert", "pcpconvert --fit ''", {"crop", "pad", "stretch"}},
        {"pcpconvert", "pcpconvert --fit = s", {"stretch"}},
        {"pcpconvert", "pcpconvert --gravity north", {"north", "northeast", "northwest"}},
        {"pcpconvert", "pcpconvert --palette = ''", {"best", "reference"}},
        {"pcpconvert", "pcpconvert -j ''", {}},
        {"pcpconvert", "pcpconvert -o ''", {"folder"}},
        // Pictures are known by content: every file.
        {"pcpconvert", "pcpconvert -q ''", {"B.PCP", "a.pcp", "c.png", "d.bmp", "e.jpg", "folder"}},
        {"pcpview", "pcpview --he", {"--help"}},
        {"pcpview", "pcpview ''", {"B.PCP", "a.pcp", "folder"}},
        {"pcpview", "pcpview a.pcp ''", {"c.png", "d.bmp", "folder"}},
        {"pcpview", "pcpview --width 80 a.pcp ''", {"c.png", "d.bmp", "folder"}},
        {"bmp2pcp", "bmp2pcp ''", {"d.bmp", "folder"}},
        {"bmp2pcp", "bmp2pcp d.bmp ''", {"B.PCP", "a.pcp", "folder"}},
        {"bmp2pcp", "bmp2pcp d.bmp a.pcp ''", {}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.words);
        EXPECT_EQ(Complete(item.program, item.words, dir.Path("")), item.offered);
    }
}

}  // namespace

#endif
