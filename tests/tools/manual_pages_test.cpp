#include <gtest/gtest.h>

#include <paircoded/paircoded.h>

#include <fstream>
#include <string>

namespace {

// The version is stated once, in the library's header; each manual page's
// title line must carry it, and each page must say how to report a fault.
TEST(ManualPages, CarryTheVersionAndTheWayToReportAFault) {
    for (const char* page : {"bmp2pcp", "pcpview", "pcpconvert"}) {
        std::ifstream file(std::string(PCP_SOURCE_DIR) + "/docs/man/" + page + ".1");
        ASSERT_TRUE(file) << page;
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::size_t title = text.find("\n.TH ");
        ASSERT_NE(title, std::string::npos) << page;
        const std::string titleLine = text.substr(title + 1, text.find('\n', title + 1) - title - 1);
        EXPECT_NE(titleLine.find(" " PCP_VERSION_STRING "\""), std::string::npos) << page << ": " << titleLine;
        EXPECT_NE(text.find(".SH REPORTING BUGS"), std::string::npos) << page;
    }
}

}  // namespace
