// A clock that moves only when told to, for tests of code that reads the time or arms timers:
// hold limits and time-outs are crossed by moving the clock, never by sleeping. Whoever waits on
// the clock (a SerialExecutor) is woken at every move.
//
// Thread-safe: a test moves it on its own thread while an executor reads it on another; listeners
// run on the thread that moves the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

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

    // Calls `listener` after every move until it is removed; a listener must not move the
    // clock or add or remove listeners.
    std::optional<std::uint64_t> addMoveListener(std::function<void()> listener) const override;
    void removeMoveListener(std::uint64_t key) const override;

private:
    void notify() const;

    mutable std::mutex timeLock_;
    Date now_;

    // Held while listeners run, so that removeMoveListener() waits for a call in progress.
    mutable std::mutex listenersLock_;
    mutable std::map<std::uint64_t, std::function<void()>> listeners_;
    mutable std::uint64_t nextKey_ = 0;
};

}  // namespace corvane
