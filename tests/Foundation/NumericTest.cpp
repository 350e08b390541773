/*
 * Tests the conversions from double to int64: roundedHalfAwayFromZero and floored return nullopt
 * for NaN, infinities and values outside the int64 range. nonNegative clamps a double at zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "Foundation/Numeric.h"

namespace corvane::Numeric {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A nullopt column means no int64 result is expected.
struct Case {
    double value;
    std::optional<std::int64_t> rounded;
    std::optional<std::int64_t> floored;
};

// Halves move away from zero: 0.5 gives 1 and -0.5 gives -1. floored rounds toward minus infinity,
// so -0.4 gives -1. 2.4999999999999996 must not round up.
TEST(NumericTest, RoundsHalvesAwayFromZeroAndFloors) {
    const Case cases[] = {
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {0.4, 0, 0},
        {0.5, 1, 0},
        {12.5, 13, 12},
        {99.5, 100, 99},
        {2.4999999999999996, 2, 2},
        {0.49999999999999994, 0, 0},  // adding 0.5 and flooring would give 1
        {-0.4, 0, -1},
        {-0.5, -1, -1},
        {-12.5, -13, -13},
        {-2.7, -3, -3},
        {4503599627370497.0, 4503599627370497, 4503599627370497},  // above 2^52: already whole
        {std::numeric_limits<double>::denorm_min(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundedHalfAwayFromZero(c.value), c.rounded);
        EXPECT_EQ(floored(c.value), c.floored);
    }
}

TEST(NumericTest, NeverConvertsWhatNoIntegerHolds) {
    // 9223372036854775808.0 is 2^63, one past the int64 maximum, and -9223372036854777856.0 is the
    // next double below -2^63.
    const double values[] = {kNaN,
                             -kNaN,
                             kInfinity,
                             -kInfinity,
                             9223372036854775808.0,
                             1e19,
                             1e300,
                             -9223372036854777856.0,
                             -1e300,
                             std::numeric_limits<double>::max()};
    for (double value : values) {
        SCOPED_TRACE(value);
        EXPECT_EQ(roundedHalfAwayFromZero(value), std::nullopt);
        EXPECT_EQ(floored(value), std::nullopt);
    }
}

TEST(NumericTest, ReachesBothEndsOfTheRange) {
    // The largest double below 2^63 and -2^63 itself are whole and in range.
    const double highest = std::nextafter(9223372036854775808.0, 0.0);
    // That double is 2^63 - 1024, since doubles near 2^63 are 1024 apart.
    EXPECT_EQ(roundedHalfAwayFromZero(highest), std::int64_t{9223372036854774784});
    EXPECT_EQ(floored(-9223372036854775808.0), kMin);
    EXPECT_EQ(roundedHalfAwayFromZero(-9223372036854775808.0), kMin);
    EXPECT_LT(*roundedHalfAwayFromZero(highest), kMax);
}

// nonNegative maps NaN, -0.0 and negatives to +0 with a clear sign bit, and keeps +infinity.
TEST(NumericTest, FloorsAtZero) {
    const struct {
        double value;
        double floored;
    } cases[] = {{2.5, 2.5}, {0, 0}, {-0.0, 0}, {-3, 0}, {kNaN, 0}, {-kInfinity, 0}, {kInfinity, kInfinity}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(nonNegative(c.value), c.floored);
        EXPECT_FALSE(std::signbit(nonNegative(c.value)));
    }
}

}  // namespace
}  // namespace corvane::Numeric
