/*
 * Runs posted tasks and clock-driven timers one at a time on a single background thread. The
 * executor and that thread share one Shared block through shared_ptr: post, schedule, cancel and
 * stop change its queue, timer map and deadline index under one mutex and then notify the
 * condition variable. run loops taking a due timer first, then the oldest queued task, and
 * otherwise sleeps until the earliest deadline, a clock move, new work or stop. Tasks run with the
 * lock released, so a task may itself post, schedule, cancel or stop.
 */
#include "Foundation/SerialExecutor.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "Foundation/Log.h"

namespace corvane {

namespace {

// Clamps a delay in seconds into [0, longestDelay]: NaN and negatives become 0 and +infinity
// becomes longestDelay, e.g. -5 gives 0 and 2.5 stays 2.5.
double boundedDelay(double delay) {
    if (std::isnan(delay) || delay < 0) return 0;
    if (delay > SerialExecutor::longestDelay) return SerialExecutor::longestDelay;
    return delay;
}

}  // namespace

struct SerialExecutor::Shared {
    explicit Shared(std::shared_ptr<const Clock> clock) : clock(std::move(clock)) {}

    // Orders timers by deadline, then by id; ids grow with each schedule, so equal deadlines run
    // in arming order, and the id keeps every key in the map unique.
    struct TimerKey {
        double deadline;  // milliseconds since 1970, always finite
        TimerID id;
        auto operator<=>(const TimerKey&) const = default;
    };

    const std::shared_ptr<const Clock> clock;

    std::mutex lock;
    std::condition_variable ready;
    std::deque<Task> tasks;
    std::map<TimerKey, Task> timers;
    // Each pending timer's deadline by id, so cancel can rebuild the TimerKey and find it in
    // timers without a scan; schedule, run, cancel and stop keep it in step with timers.
    std::unordered_map<TimerID, double> deadlines;
    // Starts at 1 because schedule returns 0 to mean no timer.
    TimerID nextTimer = 1;
    std::uint64_t wakes = 0;  // counts clock moves and new timers, so a sleeping thread looks again
    bool stopped = false;

    std::mutex joinLock;
    std::thread thread;
    // Set in the constructor; isCurrent compares the calling thread against it.
    std::thread::id threadID;

    // wakes is bumped under the lock before notifying, so a thread between reading wakes and
    // waiting sees the change through its predicate instead of missing the signal.
    void wake() {
        {
            std::lock_guard guard(lock);
            ++wakes;
        }
        ready.notify_all();
    }

    static void run(const std::shared_ptr<Shared>& shared);
    static void perform(Task& task);
};

// Any exception is logged here instead of leaving the thread function, where it would end the
// process through std::terminate.
void SerialExecutor::Shared::perform(Task& task) {
    try {
        task();
    } catch (const std::exception& error) {
        Log::app().error("a serial task failed: %{private}s", {Log::privateValue(error.what())});
    } catch (...) {
        Log::app().error("a serial task failed");
    }
}

// The lock is held for the whole loop except while a task runs, and each pass reads the clock
// again so that a moved clock is seen.
void SerialExecutor::Shared::run(const std::shared_ptr<Shared>& shared) {
    std::unique_lock guard(shared->lock);
    while (!shared->stopped) {
        const double now = shared->clock->now().millisecondsSince1970;
        Task task;
        // A due timer goes before any queued task: with a timer due now and a posted task both
        // pending, the timer runs first.
        if (!shared->timers.empty() && shared->timers.begin()->first.deadline <= now) {
            auto due = shared->timers.begin();
            shared->deadlines.erase(due->first.id);
            task = std::move(due->second);
            shared->timers.erase(due);
        } else if (!shared->tasks.empty()) {
            task = std::move(shared->tasks.front());
            shared->tasks.pop_front();
        }
        if (task) {
            guard.unlock();
            perform(task);
            task = nullptr;  // its captures go before the lock is taken again
            guard.lock();
            continue;
        }

        // Snapshot of wakes: the wait ends on stop, a queued task, or a clock move or new timer
        // that bumps the counter past this value.
        const std::uint64_t seen = shared->wakes;
        const auto woken = [&] { return shared->stopped || !shared->tasks.empty() || shared->wakes != seen; };
        if (shared->timers.empty()) {
            shared->ready.wait(guard, woken);
        } else {
            // Seconds until the earliest deadline, capped at longestWait so the clock is read at
            // least that often, and floored at 0; e.g. a deadline 90000 ms away gives a 90 s wait.
            double wait = (shared->timers.begin()->first.deadline - now) / 1000.0;
            if (std::isnan(wait) || wait > longestWait) wait = longestWait;
            if (wait < 0) wait = 0;
            shared->ready.wait_for(guard, std::chrono::duration<double>(wait), woken);
        }
    }
}

SerialExecutor::SerialExecutor(std::shared_ptr<const Clock> clock)
    : clock_(std::move(clock)), shared_(std::make_shared<Shared>(clock_)) {
    // The listener captures a weak_ptr, so it does not keep Shared alive and does nothing once
    // Shared is gone.
    clockListener_ = clock_->addMoveListener([weak = std::weak_ptr<Shared>(shared_)] {
        if (auto shared = weak.lock()) shared->wake();
    });
    // joinLock is held while the thread is started and its id stored; stop and the destructor take
    // it before join or detach, so they see the thread object fully set.
    std::lock_guard guard(shared_->joinLock);
    // The thread owns its own shared_ptr to Shared, so the block outlives the executor while a
    // detached thread still runs.
    shared_->thread = std::thread([shared = shared_] { Shared::run(shared); });
    shared_->threadID = shared_->thread.get_id();
}

// stop joins the thread unless called from it; then the listener is removed so the clock keeps no
// callback for this executor.
SerialExecutor::~SerialExecutor() {
    stop();
    if (clockListener_) {
        clock_->removeMoveListener(*clockListener_);
    }
    std::lock_guard guard(shared_->joinLock);
    if (shared_->thread.joinable()) shared_->thread.detach();  // only when destroyed from its own thread
}

bool SerialExecutor::post(Task task) {
    {
        std::lock_guard guard(shared_->lock);
        // Checked under the same lock stop sets the flag with, so nothing is queued after stop has
        // emptied the queue.
        if (shared_->stopped) return false;
        shared_->tasks.push_back(std::move(task));
    }
    shared_->ready.notify_all();
    return true;
}

SerialExecutor::TimerID SerialExecutor::schedule(double delay, Task task) {
    // A NaN deadline is stored as 0 below, which makes that timer due at once.
    const double deadline = clock_->now().addingSeconds(boundedDelay(delay)).millisecondsSince1970;
    TimerID id = 0;
    {
        std::lock_guard guard(shared_->lock);
        if (shared_->stopped) return 0;
        id = shared_->nextTimer++;
        shared_->timers.emplace(Shared::TimerKey{std::isnan(deadline) ? 0 : deadline, id}, std::move(task));
        shared_->deadlines.emplace(id, std::isnan(deadline) ? 0 : deadline);
        // A thread asleep until a later deadline (or with none) must look at this one.
        ++shared_->wakes;
    }
    shared_->ready.notify_all();
    return id;
}

// The dropped task is moved into a local so its destructor runs after the lock is released. A
// timer that run has already taken is no longer in deadlines, so cancelling it does nothing.
void SerialExecutor::cancel(TimerID timer) {
    Task dropped;
    {
        std::lock_guard guard(shared_->lock);
        const auto found = shared_->deadlines.find(timer);
        if (found == shared_->deadlines.end()) return;
        const auto entry = shared_->timers.find(Shared::TimerKey{found->second, timer});
        if (entry != shared_->timers.end()) {
            dropped = std::move(entry->second);
            shared_->timers.erase(entry);
        }
        shared_->deadlines.erase(found);
    }
}

// Swaps the queue and timers out under the lock so they are destroyed unlocked, then joins the
// thread; on the executor's own thread it returns without joining, and the loop ends at its next
// check of stopped once the current task returns.
void SerialExecutor::stop() {
    std::deque<Task> tasks;
    std::map<Shared::TimerKey, Task> timers;
    {
        std::lock_guard guard(shared_->lock);
        shared_->stopped = true;
        tasks.swap(shared_->tasks);
        timers.swap(shared_->timers);
        shared_->deadlines.clear();
    }
    shared_->ready.notify_all();
    // Dropped outside the lock: their captures may do work of their own when they go.
    tasks.clear();
    timers.clear();
    // Joining the calling thread itself would throw std::system_error.
    if (isCurrent()) return;
    std::lock_guard guard(shared_->joinLock);
    if (shared_->thread.joinable()) shared_->thread.join();
}

bool SerialExecutor::isStopped() const {
    std::lock_guard guard(shared_->lock);
    return shared_->stopped;
}

// call uses this to run a body inline on the executor's own thread instead of waiting on a task it
// could never reach.
bool SerialExecutor::isCurrent() const { return std::this_thread::get_id() == shared_->threadID; }

}  // namespace corvane
