#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = PCP_SOURCE_DIR;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The anchor a heading gets where Markdown is shown: lower case, spaces as
// hyphens, other punctuation dropped.
std::string AnchorOf(const std::string& heading) {
    std::string anchor;
    for (const unsigned char c : heading) {
        if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80) {
            anchor += static_cast<char>(std::tolower(c));
        } else if (c == ' ') {
            anchor += '-';
        }
    }
    return anchor;
}

std::set<std::string> AnchorsOf(const std::string& text) {
    std::set<std::string> anchors;
    const std::regex heading(R"(^#{1,6} +(.*)$)", std::regex::multiline);
    for (std::sregex_iterator it(text.begin(), text.end(), heading), end; it != end; ++it) {
        anchors.insert(AnchorOf((*it)[1].str()));
    }
    return anchors;
}

// The Markdown files of the repository that a reader follows links in.
std::vector<fs::path> Documents() {
    std::vector<fs::path> documents = {kRoot / "README.md", kRoot / "samples" / "README.md"};
    for (const auto& entry : fs::directory_iterator(kRoot / "docs")) {
        if (entry.path().extension() == ".md") {
            documents.push_back(entry.path());
        }
    }
    return documents;
}

// Every link from one document to a file of the repository (or to a
// heading) leads somewhere; links to other sites are not followed here.
TEST(MarkdownLinks, EveryLinkIntoTheRepositoryResolves) {
    const std::regex link(R"(\]\(([^)\s]+)\))");
    int checked = 0;
    for (const fs::path& document : Documents()) {
        const std::string text = ReadText(document);
        ASSERT_FALSE(text.empty()) << document;
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[1].str();
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) {
                continue;
            }
            const std::size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const fs::path resolved = file.empty() ? document : (document.parent_path() / file).lexically_normal();
            ++checked;
            EXPECT_TRUE(fs::exists(resolved)) << document.filename() << " links to " << target;
            if (hash != std::string::npos && fs::is_regular_file(resolved)) {
                const std::string anchor = target.substr(hash + 1);
                EXPECT_EQ(AnchorsOf(ReadText(resolved)).count(anchor), 1u)
                    << document.filename() << " links to " << target << ", a heading that is not there";
            }
        }
    }
    // The README alone links to every note in docs/.
    EXPECT_GT(checked, 10);
}

}  // namespace
