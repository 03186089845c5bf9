#pragma once

#include <cstdint>
#include <string>

#include "paircoded/paircoded.hpp"

namespace pcpconvert {

// The values of --fit, --gravity and --background; false for anything else.
bool ParseFit(const std::string& text, pcp::Fit& fit);
// centre or center, and the eight compass points (north, northeast, ...).
bool ParseGravity(const std::string& text, pcp::Gravity& gravity);
// #RRGGBB, or one of the names that kColourNames lists, in any case.
bool ParseColour(const std::string& text, std::uint8_t rgb[3]);

extern const char kColourNames[];

}  // namespace pcpconvert
