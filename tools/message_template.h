#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// Each program's messages stand in one table of its own (its messages.h):
// each message a template, the line as the program prints it with a {name}
// where a value goes. A reader sees them all at once, and the manual pages'
// test holds each page to its program's table. A placeholder whose name
// ends in "-fault" or "-limit" takes a message of the library, which a
// table of the library's holds.
//
// The library's own messages are made the same way (util/message_template.h);
// the programs see no header of the library but its front door.
namespace program_text {

template <typename Id>
struct MessageTemplate {
    Id id;
    std::string_view text;
};

// Every '{' starts a placeholder: no message has a brace of its own.
constexpr std::size_t PlaceholderCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
        ++count;
    }
    return count;
}

template <typename Id, std::size_t N>
constexpr std::string_view TemplateText(const MessageTemplate<Id> (&table)[N], Id id) {
    for (const MessageTemplate<Id>& entry : table) {
        if (entry.id == id) {
            return entry.text;
        }
    }
    return {};
}

// The text with its placeholders replaced by `values`, in order.
inline std::string FillTemplate(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string filled;
    const std::string_view* value = values.begin();
    std::size_t from = 0;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', from)) {
        const std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) {
            break;
        }
        filled += text.substr(from, open - from);
        filled += value != values.end() ? *value++ : text.substr(open, close + 1 - open);
        from = close + 1;
    }
    filled += text.substr(from);
    return filled;
}

// The message `kId` of `kTable`, filled; a message the table lacks, or
// values that do not match its placeholders in number, do not compile.
template <const auto& kTable, auto kId, typename... Values>
std::string FillMessage(const Values&... values) {
    constexpr std::string_view text = TemplateText(kTable, kId);
    static_assert(!text.empty(), "the table holds no such message");
    static_assert(PlaceholderCount(text) == sizeof...(Values), "one value for each placeholder of the message");
    return FillTemplate(text, {std::string_view(values)...});
}

}  // namespace program_text
