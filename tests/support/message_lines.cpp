/*
 * Decides whether a program printed a given message. PrintsMessage cleans the output, cuts output
 * and message into lines and slides the message over them; IsMessage turns one message line and
 * its values into fixed pieces, and MatchesPieces compares those with a printed line.
 */
#include "support/message_lines.h"

#include <algorithm>

namespace testing_support {
namespace {

// Whether `line` is the fixed pieces in order with one or more characters
// of any text between each two of them.
bool MatchesPieces(std::string_view line, const std::vector<std::string>& pieces, std::size_t piece) {
    const std::string& fixed = pieces[piece];
    if (line.substr(0, fixed.size()) != fixed) {
        return false;
    }
    line.remove_prefix(fixed.size());
    if (piece + 1 == pieces.size()) {
        return line.empty();
    }
    // Tries each length for the free text, since the next piece may occur more than once. The loop
    // includes the whole rest of the line so that an empty last piece, from a message ending in a
    // free value, can match.
    for (std::size_t any = 1; any <= line.size(); ++any) {
        if (MatchesPieces(line.substr(any), pieces, piece + 1)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsMessage(std::string_view line, std::string_view text, const std::vector<std::string>& values) {
    // A new piece starts only at kAnyValue; other values join the current one. "{n} of {m}" with
    // "3" and kAnyValue gives "3 of " and an empty piece.
    std::vector<std::string> pieces(1);
    std::size_t value = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '{') {
            pieces.back() += text[at];
            continue;
        }
        const std::size_t close = text.find('}', at);
        EXPECT_LT(value, values.size()) << "too few values for " << text;
        // With too few values the placeholder stays as written, so the comparison can still run
        // after the failed expectation.
        const std::string filled = value < values.size() ? values[value] : std::string(text.substr(at, close + 1 - at));
        ++value;
        at = close;
        if (filled == kAnyValue) {
            pieces.emplace_back();
        } else {
            pieces.back() += filled;
        }
    }
    EXPECT_EQ(value, values.size()) << "too many values for " << text;
    return MatchesPieces(line, pieces, 0);
}

bool PrintsMessage(const std::string& output, std::string_view text, const std::vector<std::string>& values) {
    std::string shown;
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (output.compare(at, 3, "\x1B[K") == 0) {
            // The loop's own step skips the third character of the sequence.
            at += 2;
        } else {
            shown += output[at] == '\r' ? '\n' : output[at];
        }
    }
    // The message's own lines (the usage has several) stand one after another.
    std::vector<std::string_view> wanted;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find('\n', from);
        wanted.push_back(text.substr(from, end - from));
        if (end == std::string_view::npos) {
            break;
        }
        from = end + 1;
    }
    std::vector<std::string_view> lines;
    const std::string_view all(shown);
    for (std::size_t from = 0; from < all.size();) {
        // The last line may lack a line feed; a final line feed adds no empty line.
        const std::size_t end = std::min(all.find('\n', from), all.size());
        lines.push_back(all.substr(from, end - from));
        from = end + 1;
    }
    // Adding on the left avoids an unsigned wrap when the output has fewer lines than the message.
    for (std::size_t start = 0; start + wanted.size() <= lines.size(); ++start) {
        bool allMatch = true;
        for (std::size_t i = 0; i < wanted.size() && allMatch; ++i) {
            // Values fill the first line's placeholders; the usage's other
            // lines have none.
            allMatch = IsMessage(lines[start + i], wanted[i], i == 0 ? values : std::vector<std::string>{});
        }
        if (allMatch) {
            return true;
        }
    }
    return false;
}

}  // namespace testing_support
