/*
 * Fills message templates in one walk over the text, handing literal stretches and placeholder
 * values in turn to a callback. Callers choose how a value is found, by position or by name, and
 * where the pieces go, a growing string or a fixed buffer. Values are not scanned again, so a
 * brace inside one comes out unchanged.
 */
#include "util/message_template.h"

#include <algorithm>
#include <cstdio>

namespace pcp {
namespace {

// Calls `put` with each piece of the filled text in turn; `valueOf` gives
// a placeholder's value from its position and its name, or null to leave
// it as it stands.
template <typename ValueOf, typename Put>
void Fill(std::string_view text, ValueOf valueOf, Put put) {
    std::size_t from = 0;
    std::size_t index = 0;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', from)) {
        const std::size_t close = text.find('}', open);
        // An opening brace that is never closed goes out as plain text with all that follows it.
        if (close == std::string_view::npos) {
            break;
        }
        put(text.substr(from, open - from));
        const std::string_view* value = valueOf(index++, text.substr(open + 1, close - open - 1));
        put(value != nullptr ? *value : text.substr(open, close + 1 - open));
        from = close + 1;
    }
    put(text.substr(from));
}

// Copying an initializer_list copies no elements, so the returned callable works only while the
// caller's list lives.
auto InOrder(std::initializer_list<std::string_view> values) {
    return [values](std::size_t index, std::string_view) {
        return index < values.size() ? values.begin() + index : nullptr;
    };
}

}  // namespace

std::string FillTemplate(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string filled;
    filled.reserve(text.size() + 32);
    Fill(text, InOrder(values), [&filled](std::string_view piece) { filled += piece; });
    return filled;
}

std::string FillNamedTemplate(std::string_view text, std::initializer_list<NamedValue> values) {
    std::string filled;
    const auto byName = [values](std::size_t, std::string_view name) -> const std::string_view* {
        for (const NamedValue& value : values) {
            if (value.name == name) {
                return &value.value;
            }
        }
        return nullptr;
    };
    Fill(text, byName, [&filled](std::string_view piece) { filled += piece; });
    return filled;
}

void FillTemplateInto(char* out, std::size_t size, std::string_view text,
                      std::initializer_list<std::string_view> values) {
    if (size == 0) {
        return;
    }
    out[0] = '\0';
    std::size_t used = 0;
    // snprintf cuts each piece to the room left and ends the text.
    Fill(text, InOrder(values), [&](std::string_view piece) {
        // With size 8 and 5 used, a piece of 4 gives 2 characters and the zero; used becomes 7 and
        // later pieces are skipped.
        if (used + 1 < size) {
            std::snprintf(out + used, size - used, "%.*s", static_cast<int>(piece.size()), piece.data());
            used += std::min(piece.size(), size - 1 - used);
        }
    });
}

NumberText::NumberText(std::uint64_t value) : start(sizeof digits) {
    // Digits are laid from the end backwards: 407 leaves start at 17. The body runs once even for
    // 0, and the largest 64-bit value fills all 20 places.
    do {
        digits[--start] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
}

}  // namespace pcp
