#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The library's messages stand in tables, one for each kind (the decoders',
// the output writer's, ...), each message a template: its text as a reader
// sees it, with a {name} where a value goes ("the {format} file is cut
// short"). A table shows every message of its kind at once, and the manual
// pages' test reads it to hold the pages to what the programs relay.
namespace pcp {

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
std::string FillTemplate(std::string_view text, std::initializer_list<std::string_view> values);

// The same, each placeholder given the value of its name.
struct NamedValue {
    std::string_view name;
    std::string_view value;
};
std::string FillNamedTemplate(std::string_view text, std::initializer_list<NamedValue> values);

// The same as FillTemplate into `out`, cut to `size` - 1 characters and ended by a zero;
// allocates nothing, for callers that may not.
void FillTemplateInto(char* out, std::size_t size, std::string_view text,
                      std::initializer_list<std::string_view> values);

// A number as a placeholder's value, without allocating.
class NumberText {
public:
    explicit NumberText(std::uint64_t value);
    operator std::string_view() const { return {digits + start, sizeof digits - start}; }

private:
    char digits[20];
    std::size_t start;
};

// The message `kId` of `kTable`, filled; a message the table lacks, or
// values that do not match its placeholders in number, do not compile.
template <const auto& kTable, auto kId, typename... Values>
std::string FillMessage(const Values&... values) {
    constexpr std::string_view text = TemplateText(kTable, kId);
    static_assert(!text.empty(), "the table holds no such message");
    static_assert(PlaceholderCount(text) == sizeof...(Values), "one value for each placeholder of the message");
    return FillTemplate(text, {std::string_view(values)...});
}

}  // namespace pcp
