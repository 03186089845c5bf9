#include <gtest/gtest.h>
#include <paircoded/paircoded.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>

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

}  // namespace
