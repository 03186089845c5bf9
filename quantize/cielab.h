#pragma once

#include "shown_color.h"

namespace pcp {

// CIELAB under D65 of a colour on the 0-255 sRGB scale (the transfer curve and
// matrix of IEC 61966-2-1): where equal distances look about equally
// different. Arithmetic only, in a fixed order: the curve and the cube root
// come from tables made at compile time and a Newton step, never from the C
// library, whose last bits differ from one system to the next.
struct LabColor {
    float l = 0;
    float a = 0;
    float b = 0;
};

LabColor CielabFromSrgb(const ColorF& color);

}  // namespace pcp
