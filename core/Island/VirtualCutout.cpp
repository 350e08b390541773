#include "Island/VirtualCutout.h"

namespace corvane::VirtualCutout {

// A NaN menu-bar height fails the > 0 test and takes the fallback of 24.
Size size(double menuBarHeight) { return Size{width, menuBarHeight > 0 ? menuBarHeight : fallbackHeight}; }

bool canRest(bool hasPhysicalNotch, double menuBarHeight) { return menuBarHeight > 0 || hasPhysicalNotch; }

}  // namespace corvane::VirtualCutout
