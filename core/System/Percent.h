// How the system readings take a percent from outside: NaN and negative values count as 0 and
// values above 100 (infinity included) as 100.
#pragma once

namespace corvane {

inline double clampedPercent(double value) {
    if (!(value > 0)) return 0;  // NaN too
    return value > 100 ? 100 : value;
}

}  // namespace corvane
