#include "Foundation/Date.h"

#include <chrono>
#include <limits>

namespace corvane {

namespace {

std::uint64_t saturatingWhole(double value) {
    if (!(value >= 1)) return 0;  // also NaN
    // 2^64 is the first double past the range; every double below it converts exactly.
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

}  // namespace

std::uint64_t Date::wholeMillisecondsSince1970() const { return saturatingWhole(millisecondsSince1970); }

std::uint64_t Date::wholeMicrosecondsSince1970() const { return saturatingWhole(millisecondsSince1970 * 1000.0); }

Date SystemClock::now() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Date{std::chrono::duration<double, std::milli>(since).count()};
}

std::shared_ptr<Clock> SystemClock::shared() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace corvane
