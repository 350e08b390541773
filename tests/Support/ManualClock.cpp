/*
 * Keeps the time under one lock and the listeners under another. Each move changes the time, drops
 * the time lock, then calls every listener in key order.
 */
#include "Support/ManualClock.h"

#include <utility>

namespace corvane {

ManualClock::ManualClock(Date start) : now_(start) {}

Date ManualClock::now() const {
    std::lock_guard guard(timeLock_);
    return now_;
}

void ManualClock::set(Date date) {
    {
        std::lock_guard guard(timeLock_);
        now_ = date;
    }
    notify();
}

void ManualClock::advance(double seconds) {
    {
        std::lock_guard guard(timeLock_);
        now_ = now_.addingSeconds(seconds);
    }
    notify();
}

std::optional<std::uint64_t> ManualClock::addMoveListener(std::function<void()> listener) const {
    std::lock_guard guard(listenersLock_);
    // Keys count up from zero, so a removed listener's key is not handed out again.
    const std::uint64_t key = nextKey_++;
    listeners_.emplace(key, std::move(listener));
    return key;
}

void ManualClock::removeMoveListener(std::uint64_t key) const {
    std::lock_guard guard(listenersLock_);
    listeners_.erase(key);
}

void ManualClock::notify() const {
    std::lock_guard guard(listenersLock_);
    for (const auto& [key, listener] : listeners_) listener();
}

}  // namespace corvane
