// Floating-point readings made safe to use: checked conversions to the integers shown to the user
// (a NaN, an infinity or a value beyond the integer's range gives nothing instead of undefined
// behaviour), and the floor at 0 that lengths and times share.
#pragma once

#include <cstdint>
#include <optional>

namespace corvane::Numeric {

// The nearest integer, halves away from zero (12.5 -> 13, -12.5 -> -13); nothing when the value
// is not finite or its rounding lies outside std::int64_t.
std::optional<std::int64_t> roundedHalfAwayFromZero(double value);

// The largest integer not above the value (2.7 -> 2, -2.5 -> -3); nothing when the value is not
// finite or its floor lies outside std::int64_t.
std::optional<std::int64_t> floored(double value);

// The value, or 0 when it is negative or not a number; positive infinity stays.
constexpr double nonNegative(double value) { return value > 0 ? value : 0; }

}  // namespace corvane::Numeric
