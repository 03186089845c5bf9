// docs/library.md names every entry of the front door: each function, class
// and error code that the installed headers declare, so that an entry added
// without its description fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream file(std::string(PCP_SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The names a pattern's first group finds in a text.
std::set<std::string> Names(const std::string& text, const std::string& pattern) {
    std::set<std::string> names;
    const std::regex expression(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it) {
        names.insert((*it)[1]);
    }
    return names;
}

TEST(LibraryEntries, TheDocumentNamesEveryEntryOfTheFrontDoor) {
    const std::string c = ReadText("include/paircoded/paircoded.h");
    const std::string cpp = ReadText("include/paircoded/paircoded.hpp");
    const std::string document = ReadText("docs/library.md");
    std::set<std::string> entries;
    // Functions and classes: "PCP_API int pcp_decode(", "PCP_API Error Decode(",
    // "class PCP_API RowEncoder".
    for (const std::string& header : {c, cpp}) {
        const std::string function = R"(PCP_API\s+(?:const\s+)?[A-Za-z_:<>0-9]+\s*\*?\s*([A-Za-z_0-9]+)\s*\()";
        for (const std::string& name : Names(header, function)) {
            entries.insert(name);
        }
        for (const std::string& name : Names(header, R"(class PCP_API ([A-Za-z_0-9]+))")) {
            entries.insert(name);
        }
    }
    // The error codes, in C and in C++.
    for (const std::string& name : Names(c, R"(\b(PCP_ERROR_[A-Z_]+) =)")) {
        entries.insert(name);
    }
    const std::size_t codes = cpp.find("enum class ErrorCode");
    ASSERT_NE(codes, std::string::npos);
    for (const std::string& name : Names(cpp.substr(codes, cpp.find("};", codes) - codes), R"(\b(k[A-Za-z]+) =)")) {
        entries.insert(name);
    }
    EXPECT_GT(entries.size(), 50u);
    for (const std::string& entry : entries) {
        EXPECT_NE(document.find("`" + entry), std::string::npos) << "docs/library.md does not name " << entry;
    }
}

}  // namespace
