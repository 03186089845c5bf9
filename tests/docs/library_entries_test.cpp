// docs/library.md names every entry of the front door: each function, class
// and error code that the installed headers declare, so that an entry added
// without its description fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream file(std::string(PCP_SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The name that ends just before `end`, spaces before it skipped.
std::string NameBefore(const std::string& line, std::size_t end) {
    while (end > 0 && line[end - 1] == ' ') {
        --end;
    }
    std::size_t start = end;
    while (start > 0 && IsNameCharacter(line[start - 1])) {
        --start;
    }
    return line.substr(start, end - start);
}

// The name that starts at `start`.
std::string NameAt(const std::string& line, std::size_t start) {
    std::size_t end = start;
    while (end < line.size() && IsNameCharacter(line[end])) {
        ++end;
    }
    return line.substr(start, end - start);
}

// The front door's entries that a header declares: functions ("PCP_API int
// pcp_decode(", "PCP_API Error Decode("), classes ("class PCP_API
// RowEncoder"), the C error codes ("PCP_ERROR_READ = 6") and the C++ ones
// (the enumerators of ErrorCode).
void AddEntries(const std::string& header, std::set<std::string>& entries) {
    std::istringstream lines(header);
    bool inErrorCodes = false;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t api = line.find("PCP_API ");
        const std::size_t open = line.find('(', api);
        if (line.find("class PCP_API ") != std::string::npos) {
            entries.insert(NameAt(line, line.find("class PCP_API ") + 14));
        } else if (api != std::string::npos && line.find("#define") == std::string::npos && open != std::string::npos) {
            entries.insert(NameBefore(line, open));
        }
        const std::size_t code = line.find("PCP_ERROR_");
        if (code != std::string::npos && line.find(" = ", code) != std::string::npos) {
            entries.insert(NameAt(line, code));
        }
        if (line.find("enum class ErrorCode") != std::string::npos) {
            inErrorCodes = true;
        } else if (inErrorCodes && line.find("};") != std::string::npos) {
            inErrorCodes = false;
        } else if (inErrorCodes && line.find(" k") != std::string::npos) {
            entries.insert(NameAt(line, line.find(" k") + 1));
        }
    }
}

TEST(LibraryEntries, TheDocumentNamesEveryEntryOfTheFrontDoor) {
    const std::string c = ReadText("include/paircoded/paircoded.h");
    const std::string cpp = ReadText("include/paircoded/paircoded.hpp");
    const std::string document = ReadText("docs/library.md");
    std::set<std::string> entries;
    AddEntries(c, entries);
    AddEntries(cpp, entries);
    EXPECT_GT(entries.size(), 50u);
    for (const std::string& entry : entries) {
        EXPECT_NE(document.find("`" + entry), std::string::npos) << "docs/library.md does not name " << entry;
    }
}

}  // namespace
