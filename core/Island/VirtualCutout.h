// The stand-in the island draws around on a screen without a notch: a cutout of fixed width,
// as high as the menu bar.
#pragma once

#include "Island/Geometry.h"

namespace corvane::VirtualCutout {

inline constexpr double width = 185;          // points
inline constexpr double fallbackHeight = 24;  // points, when no positive menu-bar height is known

// 185 wide; as high as the menu bar when that is above 0 (and a number), else 24.
Size size(double menuBarHeight);
// Whether a compact island may stay on the screen indefinitely: it has a physical notch, or a
// visible menu bar (height above 0).
bool canRest(bool hasPhysicalNotch, double menuBarHeight);

}  // namespace corvane::VirtualCutout
