// The folders include one another only as docs/layout.md's table of
// dependencies allows: the table is read from the document, so that the
// document and the code cannot part without this test failing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kSource = PCP_SOURCE_DIR;

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Folder -> the folders it may include, from the table under
// "## Dependencies": "| `driver/` | `codecs/`, `image/` |".
std::map<std::string, std::set<std::string>> AllowedIncludes() {
    const std::string layout = Read(kSource / "docs" / "layout.md");
    const std::size_t section = layout.find("\n## Dependencies\n");
    std::map<std::string, std::set<std::string>> allowed;
    if (section == std::string::npos) {
        return allowed;
    }
    std::istringstream lines(layout.substr(section + 1));
    std::string line;
    std::getline(lines, line);  // the heading
    const std::regex row(R"(^\| `([a-z]+)/[a-z/]*` \| (.*) \|$)");
    const std::regex folder("`([a-z]+)/`");
    while (std::getline(lines, line) && line.rfind("## ", 0) != 0) {
        std::smatch match;
        if (!std::regex_match(line, match, row)) {
            continue;
        }
        std::set<std::string>& folders = allowed[match[1]];
        const std::string named = match[2];
        for (auto it = std::sregex_iterator(named.begin(), named.end(), folder); it != std::sregex_iterator(); ++it) {
            folders.insert((*it)[1]);
        }
    }
    return allowed;
}

TEST(LayoutIncludes, EveryFolderIncludesOnlyWhatTheLayoutAllows) {
    const std::map<std::string, std::set<std::string>> allowed = AllowedIncludes();
    ASSERT_GE(allowed.size(), 10u) << "docs/layout.md has no table of dependencies";
    // A quoted include names a folder of the table by its first component
    // ("image/x.h", "../image/x.h"); anything else is the folder's own.
    const std::regex include(R"re(^\s*#\s*include\s+"(?:\.\./)*([a-z_]+)/)re");
    std::vector<std::string> faults;
    std::size_t files = 0;
    for (const auto& [folder, folders] : allowed) {
        const std::filesystem::path root = kSource / folder;
        ASSERT_TRUE(std::filesystem::is_directory(root)) << folder;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() ||
                (extension != ".cpp" && extension != ".h" && extension != ".hpp" && extension != ".c")) {
                continue;
            }
            ++files;
            std::istringstream lines(Read(entry.path()));
            std::string line;
            while (std::getline(lines, line)) {
                std::smatch match;
                if (!std::regex_search(line, match, include)) {
                    continue;
                }
                const std::string named = match[1];
                if (named != folder && allowed.count(named) != 0 && folders.count(named) == 0) {
                    faults.push_back(std::filesystem::relative(entry.path(), kSource).generic_string() + ": " + line);
                }
            }
        }
    }
    EXPECT_GT(files, 100u);
    for (const std::string& fault : faults) {
        ADD_FAILURE() << "an include the layout does not allow: " << fault;
    }
}

// The library's folders depend on each other without a cycle: the table
// itself allows none.
TEST(LayoutIncludes, TheTableAllowsNoCycle) {
    const std::map<std::string, std::set<std::string>> allowed = AllowedIncludes();
    for (const auto& [folder, folders] : allowed) {
        std::set<std::string> reached(folders);
        std::vector<std::string> work(folders.begin(), folders.end());
        while (!work.empty()) {
            const std::string next = work.back();
            work.pop_back();
            if (const auto found = allowed.find(next); found != allowed.end()) {
                for (const std::string& further : found->second) {
                    if (reached.insert(further).second) {
                        work.push_back(further);
                    }
                }
            }
        }
        EXPECT_EQ(reached.count(folder), 0u) << folder << " reaches itself";
    }
}

}  // namespace
