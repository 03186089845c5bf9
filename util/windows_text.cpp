/*
 * Converts text between UTF-8 and UTF-16, asking Windows first for the length and then filling a
 * string of exactly that size.
 */
#ifdef _WIN32

#include "util/windows_text.h"

#include <windows.h>

namespace pcp {
namespace {

std::wstring Widen(const std::string& text, UINT codePage, DWORD flags) {
    // Passing the size explicitly keeps embedded nulls and leaves a terminator out of the count.
    const int length = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    // Strict flags make malformed UTF-8, such as a lone byte 0xE9, give an empty result, which for
    // non-empty text means failure and selects the ANSI code page.
    std::wstring wide = Widen(text, CP_UTF8, MB_ERR_INVALID_CHARS);
    return wide.empty() ? Widen(text, CP_ACP, 0) : wide;
}

std::string NarrowFromWide(const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    // The length is in bytes: one UTF-16 unit U+00E9 needs two.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::string();
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

}  // namespace pcp

#endif  // _WIN32
