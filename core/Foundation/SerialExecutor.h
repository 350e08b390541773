// One thread that runs tasks one at a time, in the order they were posted, and timers on an
// injectable clock: the place where a service with shared state (the bridge server) runs every
// operation, so that its state needs no locks. Once stopped, nothing new runs.
//
// Thread-safe: every method may be called from any thread, the executor's own included (a task
// may post, schedule, cancel, call and stop). Tasks and timers run on the executor's thread.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "Foundation/Date.h"

namespace corvane {

class SerialExecutor {
public:
    using Task = std::function<void()>;
    using TimerID = std::uint64_t;

    // The longest delay a timer is armed with, about a century. A longer or infinite delay is
    // cut to it before it is turned into a deadline, so every deadline is a finite date and no
    // conversion to the system's integer time types can overflow.
    static constexpr double longestDelay = 100.0 * 365.25 * 86400;
    // The longest the thread sleeps at once before it reads the clock again.
    static constexpr double longestWait = 3600;

    // Starts the thread. A clock moved by hand wakes the thread whenever it moves.
    explicit SerialExecutor(std::shared_ptr<const Clock> clock = SystemClock::shared());
    // Stops; called from the executor's own thread, the thread is left to end by itself.
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    const Clock& clock() const { return *clock_; }

    // Queues a task behind the others. False, and the task is dropped, once stopped.
    bool post(Task task);

    // Runs `task` on the executor once `delay` seconds have passed on the clock. A NaN or
    // negative delay counts as 0, one above `longestDelay` (infinity included) as
    // `longestDelay`. Timers that are due run before queued tasks, earliest deadline first
    // (equal deadlines in the order they were armed). Returns the key to cancel it with; 0 (no
    // timer) once stopped.
    TimerID schedule(double delay, Task task);
    // Makes sure the timer does not run when it has not started yet; unknown keys are ignored.
    void cancel(TimerID timer);

    // Runs `body` on the executor and gives back its result, waiting for it; from the
    // executor's own thread it runs at once. Nothing (false for a body without a result) when
    // the executor stopped before running it. An exception of the body reaches the caller.
    template <class F>
    auto call(F&& body);

    // Refuses new work, drops queued tasks and timers without running them, and waits for the
    // task in progress (unless called from it: the thread then ends once that task returns).
    void stop();
    bool isStopped() const;
    // Whether the calling thread is the executor's.
    bool isCurrent() const;

private:
    struct Shared;

    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<Shared> shared_;
    std::optional<std::uint64_t> clockListener_;
};

template <class F>
auto SerialExecutor::call(F&& body) {
    using Result = std::invoke_result_t<F&>;
    using Outcome = std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>>;
    const auto done = [](auto&&... value) -> Outcome {
        if constexpr (std::is_void_v<Result>) {
            return true;
        } else {
            return Outcome(std::forward<decltype(value)>(value)...);
        }
    };
    if (isCurrent()) {
        if (isStopped()) return Outcome{};
        if constexpr (std::is_void_v<Result>) {
            body();
            return done();
        } else {
            return done(body());
        }
    }
    // The promise lives in the task: a task dropped without running breaks it, which ends the wait.
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    const bool queued = post([promise, &body] {
        try {
            if constexpr (std::is_void_v<Result>) {
                body();
                promise->set_value();
            } else {
                promise->set_value(body());
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    if (!queued) return Outcome{};
    promise.reset();
    try {
        if constexpr (std::is_void_v<Result>) {
            future.get();
            return done();
        } else {
            return done(future.get());
        }
    } catch (const std::future_error& error) {
        if (error.code() != std::future_errc::broken_promise) throw;
        return Outcome{};
    }
}

}  // namespace corvane
