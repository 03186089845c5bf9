#include <gtest/gtest.h>
#include <paircoded/paircoded.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/program_run.h"

namespace {

std::string ReadPage(const std::string& page) {
    std::ifstream file(std::string(PCP_SOURCE_DIR) + "/docs/man/" + page + ".1");
    EXPECT_TRUE(file) << page;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The roff escapes that the usage text's lines use, as they print.
std::string Unescaped(std::string text) {
    for (const auto& [escape, plain] : {std::pair<std::string, std::string>{"\\-", "-"}, {"\\(aq", "'"}}) {
        for (std::size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at + 1)) {
            text.replace(at, escape.size(), plain);
        }
    }
    return text;
}

// The version is stated once, in the library's header; each manual page's
// title line must carry it after the page's own program (a copied title once
// gave the viewer's page bmp2pcp's name), and each page must say how to
// report a fault.
TEST(ManualPages, CarryTheVersionAndTheWayToReportAFault) {
    for (const char* page : {"bmp2pcp", "pcpview", "pcpconvert"}) {
        const std::string text = ReadPage(page);
        const std::size_t title = text.find("\n.TH ");
        ASSERT_NE(title, std::string::npos) << page;
        const std::string titleLine = text.substr(title + 1, text.find('\n', title + 1) - title - 1);
        EXPECT_NE(titleLine.find(" \"" + std::string(page) + " " PCP_VERSION_STRING "\""), std::string::npos)
            << page << ": " << titleLine;
        EXPECT_NE(text.find(".SH REPORTING BUGS"), std::string::npos) << page;
    }
}

// The viewer's page shows its usage text as the program prints it.
TEST(ManualPages, TheViewersUsageTextIsThePrograms) {
    const std::string text = ReadPage("pcpview");
    const std::size_t said = text.find("It is these five lines");
    ASSERT_NE(said, std::string::npos);
    const std::size_t start = text.find(".EX\n", said);
    const std::size_t end = text.find(".EE\n", said);
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The block goes on with the line that follows the usage.
    std::string shown = Unescaped(text.substr(start + 4, end - start - 4));
    std::size_t fifth = 0;
    for (int line = 0; line < 5 && fifth != std::string::npos; ++line) {
        fifth = shown.find('\n', fifth == 0 ? 0 : fifth + 1);
    }
    ASSERT_NE(fifth, std::string::npos);
    shown.erase(fifth + 1);
    const auto help = testing_support::RunCommand(testing_support::ShellQuote(PCP_PCPVIEW) + " --help");
    ASSERT_EQ(help.status, 0);
    std::string printed = help.output;
    printed.erase(std::remove(printed.begin(), printed.end(), '\r'), printed.end());  // Windows text
    EXPECT_EQ(printed.substr(0, shown.size()), shown);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 5);
}

// The options of a text: "-o", "--palette" out of "--palette METHOD" or
// "--fit=crop", both of "-h, --help".
std::set<std::string> OptionsIn(const std::string& text) {
    std::set<std::string> options;
    const auto isWordCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool starts = at == 0 || std::string_view(" \t\n,[(|").find(text[at - 1]) != std::string_view::npos;
        const std::size_t letter = at + (text.compare(at, 2, "--") == 0 ? 2 : 1);
        if (!starts || text[at] != '-' || letter >= text.size() ||
            std::isalpha(static_cast<unsigned char>(text[letter])) == 0) {
            continue;
        }
        std::size_t end = letter;
        while (end < text.size() && isWordCharacter(text[end])) {
            ++end;
        }
        options.insert(text.substr(at, end - at));
        at = end;
    }
    return options;
}

// A tag line as it reads: roff's escapes, its quotes and font changes
// ("\fR, " is a comma) out of the way.
std::string PlainTag(const std::string& line) {
    std::string plain;
    const std::string text = Unescaped(line);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 2, "\\f") == 0 && at + 2 < text.size()) {
            at += 2;
        } else if (text[at] != '"') {
            plain += text[at];
        }
    }
    return plain;
}

// Every option that a program's help names is described under OPTIONS in
// its page, each paragraph's tag naming it, and the page describes no
// option the program does not take ("--", which ends the options, aside).
TEST(ManualPages, DescribeEveryOptionOfTheHelpAndNoOther) {
    std::vector<std::pair<std::string, std::string>> programs;
#ifdef PCP_PCPVIEW
    programs.emplace_back("pcpview", PCP_PCPVIEW);
#endif
#ifdef PCP_PCPCONVERT
    programs.emplace_back("pcpconvert", PCP_PCPCONVERT);
#endif
    ASSERT_FALSE(programs.empty());
    for (const auto& [page, program] : programs) {
        SCOPED_TRACE(page);
        const auto help = testing_support::RunCommand(testing_support::ShellQuote(program) + " --help");
        ASSERT_EQ(help.status, 0);
        const std::set<std::string> helped = OptionsIn(help.output);
        EXPECT_GT(helped.size(), 5u) << help.output;

        const std::string text = ReadPage(page);
        const std::size_t start = text.find("\n.SH OPTIONS\n");
        ASSERT_NE(start, std::string::npos);
        std::istringstream lines(text.substr(start + 1, text.find("\n.SH ", start + 1) - start));
        std::string tags;
        bool tagNext = false;
        for (std::string line; std::getline(lines, line);) {
            if (tagNext) {
                const std::string plain = PlainTag(line);
                tags.append(" ").append(plain.substr(plain.find(' ') + 1)).append("\n");
            }
            tagNext = line == ".TP";
        }
        std::set<std::string> described = OptionsIn(tags);
        for (const std::string& option : helped) {
            EXPECT_EQ(described.count(option), 1u) << option << " is in the help, not under OPTIONS";
        }
        described.erase("--");
        for (const std::string& option : described) {
            EXPECT_EQ(helped.count(option), 1u) << option << " is under OPTIONS, not in the help";
        }
    }
}

}  // namespace
