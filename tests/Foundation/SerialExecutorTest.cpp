/*
 * Tests SerialExecutor, which runs posted tasks and timers one at a time on a thread of its own. A
 * shared ManualClock is injected, so timers become due only when the test moves it. Trace records
 * what ran under a mutex. barrier() posts an empty call and waits for it, so afterwards everything
 * queued earlier has run. The tests cover ordering across threads, timer order and cancellation,
 * out-of-range delays, call() results and exceptions, failing tasks, stop(), and the manual
 * clock's listeners.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/SerialExecutor.h"
#include "Support/CapturingSink.h"
#include "Support/ManualClock.h"

namespace corvane {
namespace {

// What ran, in order, written from the executor's thread and read after a barrier.
class Trace {
public:
    // Tasks add entries on the executor's thread while the test thread may read, so both sides
    // take the lock.
    void add(std::string entry) {
        std::lock_guard guard(lock_);
        entries_.push_back(std::move(entry));
    }
    // Returns a copy, so the caller can inspect it without holding the lock.
    std::vector<std::string> entries() const {
        std::lock_guard guard(lock_);
        return entries_;
    }

private:
    // mutable so that the const entries() can still lock.
    mutable std::mutex lock_;
    std::vector<std::string> entries_;
};

class SerialExecutorTest : public ::testing::Test {
protected:
    // The clock starts at 1000 seconds. The executor holds the same clock, so advancing it here
    // moves the executor's time.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromSeconds(1000));
    // Declared after clock because its initializer reads clock; members are built in declaration
    // order.
    SerialExecutor executor{clock};
    Trace trace;

    // Everything posted before, and every timer due before, has run once this returns.
    void barrier() {
        // An ASSERT in this void helper ends only the helper, not the calling test.
        ASSERT_TRUE(executor.call([] {}));
    }
};

// Four threads post 100 tasks each. A fetch_add that returns nonzero means another task was
// running at the same moment. Only each poster's own order is fixed; how the four streams
// interleave is not.
TEST_F(SerialExecutorTest, RunsTasksOneAtATimeInPostingOrderFromEveryThread) {
    std::vector<std::thread> posters;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                executor.post([&, t, i] {
                    if (running.fetch_add(1) != 0) overlapped = true;
                    trace.add(std::to_string(t) + ":" + std::to_string(i));
                    running.fetch_sub(1);
                });
            }
        });
    }
    // Joining first puts all 400 posts in the queue ahead of the barrier's call.
    for (auto& poster : posters) poster.join();
    barrier();

    EXPECT_FALSE(overlapped);
    const auto entries = trace.entries();
    ASSERT_EQ(entries.size(), 400u);
    // Each poster's tasks keep their order.
    for (int t = 0; t < 4; ++t) {
        // Walks the whole trace and picks out this poster's entries, which must read 0 to 99 with
        // no gap.
        int expected = 0;
        for (const auto& entry : entries) {
            if (entry.starts_with(std::to_string(t) + ":")) {
                EXPECT_EQ(entry, std::to_string(t) + ":" + std::to_string(expected++));
            }
        }
        EXPECT_EQ(expected, 100);
    }
}

// A zero delay runs without the clock moving. Timers due at the same time run in the order they
// were armed.
TEST_F(SerialExecutorTest, TimersRunWhenTheClockReachesThemEarliestFirst) {
    executor.schedule(30, [&] { trace.add("30 s"); });
    executor.schedule(10, [&] { trace.add("10 s"); });
    executor.schedule(10, [&] { trace.add("10 s, armed later"); });
    executor.schedule(0, [&] { trace.add("now"); });
    barrier();
    EXPECT_EQ(trace.entries(), (std::vector<std::string>{"now"}));

    // The clock reads 1009.999, just short of the 1010 deadline.
    clock->advance(9.999);
    barrier();
    EXPECT_EQ(trace.entries(), (std::vector<std::string>{"now"}));

    // The clock reads 1034.999, so the timers due at 1010, 1010 and 1030 have all passed.
    clock->advance(25);
    barrier();
    EXPECT_EQ(trace.entries(), (std::vector<std::string>{"now", "10 s", "10 s, armed later", "30 s"}));
}

// There is no barrier and no other work here: moving the clock alone must wake the thread. The
// 30-second wait is only a real-time upper bound.
TEST_F(SerialExecutorTest, AMovingClockWakesTheThreadWithoutAnyOtherWork) {
    std::promise<void> fired;
    executor.schedule(300, [&] { fired.set_value(); });
    auto future = fired.get_future();
    clock->advance(300);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

// With the real clock, the loop runs once with no timer pending and once with a timer 3000 s away.
// A zero-delay timer armed from this thread must wake the sleeping executor, not wait behind the
// far timer.
TEST(SerialExecutorSystemClockTest, ATimerArmedFromAnotherThreadWakesAnIdleThread) {
    SerialExecutor executor;
    // Idle with no timer, then with a far timer: a nearer one armed from outside must still run.
    for (const bool withFartherTimer : {false, true}) {
        SCOPED_TRACE(withFartherTimer);
        if (withFartherTimer) executor.schedule(3000, [] {});
        // The task owns the promise through a shared_ptr, so the promise outlives this loop pass
        // even if the task runs late.
        auto fired = std::make_shared<std::promise<void>>();
        auto future = fired->get_future();
        ASSERT_TRUE(executor.call([] {}));  // the thread is waiting again once this returns
        executor.schedule(0, [fired] { fired->set_value(); });
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
}

// The first task blocks until released, so the task and the timer both pend together. Once it
// returns, the due timer runs before the task that was queued earlier.
TEST_F(SerialExecutorTest, DueTimersRunBeforeQueuedTasks) {
    std::promise<void> release;
    auto released = release.get_future().share();
    executor.post([released] { released.wait(); });  // keeps the thread busy while work piles up
    executor.post([&] { trace.add("task"); });
    executor.schedule(5, [&] { trace.add("timer"); });
    clock->advance(5);
    release.set_value();
    barrier();
    EXPECT_EQ(trace.entries(), (std::vector<std::string>{"timer", "task"}));
}

// Each schedule returns its own key. Cancelling a key twice, or cancelling a key never handed out,
// changes nothing.
TEST_F(SerialExecutorTest, ACancelledTimerNeverRuns) {
    const auto kept = executor.schedule(10, [&] { trace.add("kept"); });
    const auto cancelled = executor.schedule(10, [&] { trace.add("cancelled"); });
    EXPECT_NE(kept, cancelled);
    executor.cancel(cancelled);
    executor.cancel(cancelled);  // twice, and unknown keys, do nothing
    executor.cancel(987654);
    clock->advance(10);
    barrier();
    EXPECT_EQ(trace.entries(), (std::vector<std::string>{"kept"}));
}

// NaN, negative and negative-infinite delays run at once. Delays too large for the clock are
// capped at SerialExecutor::longestDelay: the timer fires exactly when the clock has advanced that
// far, not one second earlier.
TEST_F(SerialExecutorTest, DelaysOutsideTheClocksRangeAreBoundedBeforeUse) {
    struct Case {
        const char* name;
        double delay;
        bool runsAtOnce;
    };
    const Case cases[] = {
        {"NaN", std::nan(""), true},
        {"negative", -5, true},
        {"negative infinity", -std::numeric_limits<double>::infinity(), true},
        {"2^63-1 seconds", 9223372036854775807.0, false},
        {"infinity", std::numeric_limits<double>::infinity(), false},
        {"largest double", std::numeric_limits<double>::max(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> ran{false};
        const auto timer = executor.schedule(c.delay, [&] { ran = true; });
        // A nonzero key means the timer was accepted; 0 is the refusal seen after stop.
        EXPECT_NE(timer, 0u);
        barrier();
        EXPECT_EQ(ran.load(), c.runsAtOnce);
        if (!c.runsAtOnce) {
            clock->advance(SerialExecutor::longestDelay - 1);
            barrier();
            EXPECT_FALSE(ran.load());
            clock->advance(1);
            barrier();
            EXPECT_TRUE(ran.load());
            // The clock is reset so the next case measures its delay from 1000 again.
            clock->set(Date::fromSeconds(1000));
        }
    }
}

// call() returns the task's value in an optional and rethrows the task's exception in the caller.
// A nested call therefore yields an optional holding an optional.
TEST_F(SerialExecutorTest, CallGivesBackTheResultAndTheException) {
    EXPECT_EQ(executor.call([] { return 42; }), std::optional<int>(42));
    EXPECT_THROW(executor.call([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    // A call made from the executor's own thread runs at once instead of waiting for itself.
    const auto nested = executor.call([&] { return executor.call([&] { return executor.isCurrent(); }); });
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(*nested, std::optional<bool>(true));
    EXPECT_FALSE(executor.isCurrent());
}

// The thrown exception is logged once through the captured sink, and the thread goes on to run the
// next call.
TEST_F(SerialExecutorTest, AFailingTaskDoesNotEndTheExecutor) {
    Log::CapturingSink sink;
    Log::ScopedSink routed(sink);
    executor.post([] { throw std::runtime_error("a task failed"); });
    EXPECT_EQ(executor.call([] { return 7; }), std::optional<int>(7));
    EXPECT_EQ(sink.entries().size(), 1u);
}

// A task blocks the thread while a task and a timer are queued and another thread waits in call().
// stop() drops all three. After it, post returns false, schedule returns 0 and call returns empty;
// a second stop does nothing.
TEST_F(SerialExecutorTest, StopDropsWaitingWorkAndRefusesNewWork) {
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> busy;
    executor.post([&busy, released] {
        busy.set_value();
        released.wait();
    });
    // Waits until the thread is inside the blocking task, so the work posted next is queued behind
    // it.
    busy.get_future().wait();
    executor.post([&] { trace.add("queued"); });
    executor.schedule(0, [&] { trace.add("timer"); });

    // Starts engaged, so an empty result afterwards shows that call answered no, rather than never
    // assigning.
    std::optional<int> waited = 0;
    std::thread caller([&] { waited = executor.call([] { return 1; }); });
    std::thread stopper([&] { executor.stop(); });
    while (!executor.isStopped()) std::this_thread::yield();
    release.set_value();
    stopper.join();
    caller.join();

    EXPECT_TRUE(trace.entries().empty());
    EXPECT_FALSE(executor.post([&] { trace.add("late"); }));
    EXPECT_EQ(executor.schedule(1, [&] { trace.add("late timer"); }), 0u);
    EXPECT_FALSE(executor.call([] { return 2; }).has_value());
    // The thread was busy until after the stop, so the waiting caller was told no.
    EXPECT_FALSE(waited.has_value());
    executor.stop();  // again: nothing
}

// A stop from inside a task does not wait for itself: the rest of the task still runs and the call
// reports success, but new work is refused afterwards.
TEST_F(SerialExecutorTest, StopCalledFromATaskEndsTheThreadAfterThatTask) {
    EXPECT_TRUE(executor.call([&] {
        executor.stop();
        trace.add("still finishing");
    }));
    EXPECT_TRUE(executor.isStopped());
    EXPECT_EQ(trace.entries(), (std::vector<std::string>{"still finishing"}));
    EXPECT_FALSE(executor.post([] {}));
}

// Listeners hear both advance and set, and set may move the clock backward (12.5 to 4). A removed
// listener is not called for the final advance to 5.
TEST(ManualClockTest, MovesOnlyWhenToldAndTellsItsListeners) {
    ManualClock clock(Date::fromSeconds(10));
    std::vector<double> seen;
    const auto key = clock.addMoveListener([&] { seen.push_back(clock.now().secondsSince1970()); });
    EXPECT_EQ(clock.now(), Date::fromSeconds(10));
    clock.advance(2.5);
    clock.set(Date::fromSeconds(4));
    clock.removeMoveListener(*key);
    clock.advance(1);
    EXPECT_EQ(seen, (std::vector<double>{12.5, 4}));
    EXPECT_EQ(clock.now(), Date::fromSeconds(5));
}

}  // namespace
}  // namespace corvane
