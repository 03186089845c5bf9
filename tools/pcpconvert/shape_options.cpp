/*
 * Turns the text of the shaping options into library enums, a dither level or three colour bytes.
 * Each parser writes its result only on success, so after a false return the caller's variable is
 * unchanged. Fit and gravity names must match exactly, while dither and colour words are lowered
 * first.
 */
#include "pcpconvert/shape_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

namespace pcpconvert {
namespace {

std::string Lowered(const std::string& text) {
    std::string lowered = text;
    for (char& c : lowered) {
        // tolower accepts only unsigned char values and EOF, so a char that may be negative is
        // cast first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

// rgb holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, the layout that ParseColour
// takes apart.
struct NamedColour {
    const char* name;
    std::uint32_t rgb;
};

// The colours of these names in CSS.
constexpr NamedColour kColours[] = {
    {"black", 0x000000}, {"white", 0xFFFFFF}, {"grey", 0x808080},   {"gray", 0x808080},    {"red", 0xFF0000},
    {"green", 0x008000}, {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF}, {"magenta", 0xFF00FF},
};

}  // namespace

bool ParseFit(const std::string& text, pcp::Fit& fit) {
    if (text == "crop") {
        fit = pcp::Fit::kCrop;
    } else if (text == "pad") {
        fit = pcp::Fit::kPad;
    } else if (text == "stretch") {
        fit = pcp::Fit::kStretch;
    } else {
        return false;
    }
    return true;
}

bool ParseGravity(const std::string& text, pcp::Gravity& gravity) {
    static const struct {
        const char* name;
        pcp::Gravity gravity;
    } kNames[] = {
        {"centre", pcp::Gravity::kCentre},        {"center", pcp::Gravity::kCentre},
        {"north", pcp::Gravity::kNorth},          {"northeast", pcp::Gravity::kNorthEast},
        {"east", pcp::Gravity::kEast},            {"southeast", pcp::Gravity::kSouthEast},
        {"south", pcp::Gravity::kSouth},          {"southwest", pcp::Gravity::kSouthWest},
        {"west", pcp::Gravity::kWest},            {"northwest", pcp::Gravity::kNorthWest},
    };
    for (const auto& entry : kNames) {
        if (text == entry.name) {
            gravity = entry.gravity;
            return true;
        }
    }
    return false;
}

bool ParseDither(const std::string& text, int& level) {
    const std::string name = Lowered(text);
    if (name == "none" || name == "full") {
        level = name == "none" ? 0 : 100;
        return true;
    }
    // At most three digits, so stoi can neither throw nor overflow: 007 passes as 7, while 0100
    // and +5 are refused.
    if (name.empty() || name.size() > 3 || name.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int value = std::stoi(name);
    // Three digits reach 999, so the range still needs its own test.
    if (value > 100) {
        return false;
    }
    level = value;
    return true;
}

bool ParseColour(const std::string& text, std::uint8_t rgb[3]) {
    std::uint32_t value = 0;
    if (text.size() == 7 && text[0] == '#') {
        for (std::size_t i = 1; i < text.size(); ++i) {
            // strtoul would stop quietly at the first bad character and accept a sign or leading
            // spaces, so all six characters are checked before it runs.
            if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
                return false;
            }
        }
        value = static_cast<std::uint32_t>(std::strtoul(text.c_str() + 1, nullptr, 16));
    } else {
        // Text such as #fff fails the length test above, is looked up here as a name and is
        // refused.
        const std::string name = Lowered(text);
        const auto named = [&name](const NamedColour& colour) { return name == colour.name; };
        const NamedColour* found = std::find_if(std::begin(kColours), std::end(kColours), named);
        if (found == std::end(kColours)) {
            return false;
        }
        value = found->rgb;
    }
    // For #FF8000 the shift by 16 gives 255, the shift by 8 gives 0xFF80, which the cast cuts to
    // 128, and the low byte is 0.
    rgb[0] = static_cast<std::uint8_t>(value >> 16);
    rgb[1] = static_cast<std::uint8_t>(value >> 8);
    rgb[2] = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace pcpconvert
