/*
 * Rewrites text so that it prints on one line: Escape walks the bytes once, copies printable ASCII
 * and well-formed UTF-8 unchanged and turns the rest into backslash escapes. SequenceLength tells
 * it how many bytes from 0x80 up belong together. The two public functions differ only in whether
 * a backslash is doubled.
 */
#include "shown_name.h"

#include <cstddef>
#include <cstdint>

namespace program_text {
namespace {

void AppendHex(std::string& shown, std::uint8_t byte) {
    static const char kDigits[] = "0123456789abcdef";
    shown += "\\x";
    shown += kDigits[byte >> 4];
    shown += kDigits[byte & 15];
}

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at` (overlong forms and
// surrogates excluded), or 0 when the byte there starts none.
std::size_t SequenceLength(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // C0 and C1 could only begin overlong forms, so they end in the 0 branch, as a stray
    // continuation byte does.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The lead narrows only the second byte: after E0 anything below A0 is overlong, after ED
        // anything above 9F is a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // Likewise, F0 needs 90 or more to avoid an overlong form, and F4 stops at 8F, which ends
        // at U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is never read past
    // it.
    if (at + length > text.size() || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(byte(i))) {
            return 0;
        }
    }
    return length;
}

std::string Escape(const std::string& text, bool doubleBackslashes) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (byte >= 0x80) {
            const std::size_t length = SequenceLength(text, at);
            // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
            const bool control = length == 2 && byte == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) < 0xA0;
            if (length == 0 || control) {
                // An invalid byte is escaped alone and the scan resumes at the next one: E2 41
                // gives \xe2 and then A. A C1 control is escaped whole, so C2 85 gives \xc2\x85.
                const std::size_t escaped = length == 0 ? 1 : length;
                for (std::size_t i = 0; i < escaped; ++i) {
                    AppendHex(shown, static_cast<std::uint8_t>(text[at + i]));
                }
                at += escaped;
            } else {
                shown.append(text, at, length);
                at += length;
            }
            continue;
        }
        ++at;
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendHex(shown, byte);
        } else if (byte == '\\' && doubleBackslashes) {
            shown += "\\\\";
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

}  // namespace

std::string ShownName(const std::string& name) {
#ifdef _WIN32
    return Escape(name, false);
#else
    return Escape(name, true);
#endif
}

std::string PrintableLine(const std::string& text) { return Escape(text, false); }

}  // namespace program_text
