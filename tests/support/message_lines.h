#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The programs' messages as their tables give them (tools/*/messages.h),
// looked for in what a program printed.
namespace testing_support {

// A placeholder's value that varies from run to run (a duration, a rate):
// any text of one character or more.
inline const std::string kAnyValue = "\x01";

// Whether `line` is the message `text` with its placeholders filled by
// `values` in order.
bool IsMessage(std::string_view line, std::string_view text, const std::vector<std::string>& values);

// Whether a line of `output` is that message. Lines end at a line feed or a
// carriage return (a progress line redrawn in place), and the terminal's
// erase-to-the-end sequences are not part of them.
bool PrintsMessage(const std::string& output, std::string_view text, const std::vector<std::string>& values);

// Every message of a program's table is either printed by one of the cases
// (`printed`) or named, with the reason, as one that no test can make the
// program print.
template <typename Table, typename Id>
void ExpectEveryMessagePrintedOrExcused(const Table& table, const std::set<Id>& printed,
                                        const std::map<Id, std::string>& excused) {
    std::size_t count = 0;
    for (const auto& entry : table) {
        ++count;
        const bool isPrinted = printed.count(entry.id) != 0;
        const bool isExcused = excused.count(entry.id) != 0;
        EXPECT_TRUE(isPrinted || isExcused) << "no case prints \"" << entry.text << "\"";
        EXPECT_FALSE(isPrinted && isExcused) << "printed, yet excused: \"" << entry.text << "\"";
    }
    EXPECT_EQ(printed.size() + excused.size(), count) << "a case of a message the table does not hold";
}

}  // namespace testing_support
