// A point in time as milliseconds since 1970 (a double, so JSON gives back the same bits),
// and the clock through which code that must read the time gets it.
#pragma once

#include <compare>
#include <memory>

namespace corvane {

struct Date {
    double millisecondsSince1970 = 0;

    static Date fromSeconds(double secondsSince1970) { return Date{secondsSince1970 * 1000.0}; }
    static Date fromMilliseconds(double milliseconds) { return Date{milliseconds}; }
    double secondsSince1970() const { return millisecondsSince1970 / 1000.0; }
    Date addingSeconds(double seconds) const { return Date{millisecondsSince1970 + seconds * 1000.0}; }
    // Seconds from `other` to this date (negative when this is earlier).
    double secondsSince(Date other) const { return (millisecondsSince1970 - other.millisecondsSince1970) / 1000.0; }

    bool operator==(const Date&) const = default;
    auto operator<=>(const Date&) const = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

// The system's real-time clock.
class SystemClock final : public Clock {
public:
    Date now() const override;
    static std::shared_ptr<Clock> shared();
};

}  // namespace corvane
