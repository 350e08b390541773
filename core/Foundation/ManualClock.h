// A clock that moves only when told to, for tests of code that reads the time or arms timers:
// hold limits and time-outs are crossed by moving the clock, never by sleeping. Whoever waits on
// the clock (a SerialExecutor) is woken at every move.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "Foundation/Date.h"

namespace corvane {

class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = Date{});

    Date now() const override;

    // Moves the clock to `date` (backwards too) and then wakes every listener.
    void set(Date date);
    // Moves the clock forward by `seconds` and then wakes every listener.
    void advance(double seconds);

    // Calls `listener` after every move until removeListener(); a listener must not move the
    // clock or add or remove listeners. Returns the listener's key.
    std::uint64_t addListener(std::function<void()> listener) const;
    // Once this returns, the listener is not running and is never called again.
    void removeListener(std::uint64_t key) const;

private:
    void notify() const;

    mutable std::mutex timeLock_;
    Date now_;

    // Held while listeners run, so that removeListener() waits for a call in progress.
    mutable std::mutex listenersLock_;
    mutable std::map<std::uint64_t, std::function<void()>> listeners_;
    mutable std::uint64_t nextKey_ = 0;
};

}  // namespace corvane
