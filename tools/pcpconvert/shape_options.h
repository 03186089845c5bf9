#pragma once

#include <cstdint>
#include <paircoded/paircoded.hpp>
#include <string>

namespace pcpconvert {

// The values of --fit, --gravity and --background; false for anything else.
bool ParseFit(const std::string& text, pcp::Fit& fit);
// centre or center, and the eight compass points (north, northeast, ...).
bool ParseGravity(const std::string& text, pcp::Gravity& gravity);
// #RRGGBB, or black, white, grey (gray), red, green, blue, yellow, cyan or
// magenta in any case, as CSS has them.
bool ParseColour(const std::string& text, std::uint8_t rgb[3]);
// none (0), full (100) or a whole number from 0 to 100.
bool ParseDither(const std::string& text, int& level);

}  // namespace pcpconvert
