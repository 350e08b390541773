// A point in time as milliseconds since 1970 (a double, so JSON gives back the same bits),
// and the clock through which code that must read the time gets it.
//
// Thread-safe: a clock is read from several threads at once (an executor's thread and the threads
// that hand it work), so every Clock may be used from any thread. A clock moved by hand calls its
// move listeners on the thread that moves it.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

struct Date {
    double millisecondsSince1970 = 0;

    static Date fromSeconds(double secondsSince1970) { return Date{secondsSince1970 * 1000.0}; }
    static Date fromMilliseconds(double milliseconds) { return Date{milliseconds}; }
    double secondsSince1970() const { return millisecondsSince1970 / 1000.0; }
    Date addingSeconds(double seconds) const { return Date{millisecondsSince1970 + seconds * 1000.0}; }
    // Seconds from `other` to this date (negative when this is earlier).
    double secondsSince(Date other) const { return (millisecondsSince1970 - other.millisecondsSince1970) / 1000.0; }

    // Whole milliseconds (or microseconds) since 1970, the fraction dropped: NaN and times
    // before 1970 give 0, times beyond the range the largest value.
    std::uint64_t wholeMillisecondsSince1970() const;
    std::uint64_t wholeMicrosecondsSince1970() const;

    bool operator==(const Date&) const = default;
    auto operator<=>(const Date&) const = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;

    // A clock that is moved by hand (in tests) calls `listener` after every move, so that a
    // thread waiting for a deadline on it wakes; it gives a key to remove the listener with.
    // A clock that simply runs gives none and never calls it.
    virtual std::optional<std::uint64_t> addMoveListener(std::function<void()> listener) const {
        (void)listener;
        return std::nullopt;
    }
    // Once this returns, the listener is not running and is never called again.
    virtual void removeMoveListener(std::uint64_t key) const { (void)key; }
};

// The system's real-time clock.
class SystemClock final : public Clock {
public:
    Date now() const override;
    static std::shared_ptr<Clock> shared();
};

}  // namespace corvane
