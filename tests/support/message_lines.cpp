#include "support/message_lines.h"

#include <regex>

namespace testing_support {

bool PrintsMessage(const std::string& output, std::string_view text, const std::vector<std::string>& values) {
    std::string pattern = "(^|\n|\r)";
    std::size_t value = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string literal(1, text[at]);
        if (text[at] == '{') {
            const std::size_t close = text.find('}', at);
            literal = value < values.size() ? values[value] : std::string(text.substr(at, close + 1 - at));
            const bool any = value < values.size() && values[value] == kAnyValue;
            ++value;
            at = close;
            if (any) {
                pattern += "[^\n]+";
                continue;
            }
        }
        for (const char c : literal) {
            if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
                pattern += '\\';
            }
            pattern += c;
        }
    }
    pattern += "($|\r?\n|\x1B)";
    EXPECT_EQ(value, values.size()) << "values for a message of " << value << " placeholders: " << text;
    return std::regex_search(output, std::regex(pattern));
}

}  // namespace testing_support
