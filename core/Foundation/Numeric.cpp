#include "Foundation/Numeric.h"

#include <cmath>

namespace corvane::Numeric {

namespace {

// -2^63 and 2^63 are exact doubles; every whole double in [-2^63, 2^63) fits std::int64_t.
constexpr double kLowest = -9223372036854775808.0;
constexpr double kBeyondHighest = 9223372036854775808.0;

std::optional<std::int64_t> wholeValue(double whole) {
    if (!(whole >= kLowest && whole < kBeyondHighest)) return std::nullopt;  // NaN fails too
    return static_cast<std::int64_t>(whole);
}

}  // namespace

std::optional<std::int64_t> roundedHalfAwayFromZero(double value) { return wholeValue(std::round(value)); }

std::optional<std::int64_t> floored(double value) { return wholeValue(std::floor(value)); }

}  // namespace corvane::Numeric
