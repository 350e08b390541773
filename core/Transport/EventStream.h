// An unbounded queue of events with one consumer and an end: producers never block on a slow
// consumer, and the consumer learns when no more events will come.
//
// Thread-safe: producers yield and finish from any threads at once; one consumer reads the
// events, with next() from its own thread or as a forwarding consumer on the producers' threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace corvane {

template <class T>
class EventStream {
public:
    EventStream() = default;
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // Queues an event, or hands it to the forwarding consumer; after finish() it is dropped.
    void yield(T event) {
        std::function<void(T)> consumer;
        {
            std::lock_guard guard(mutex_);
            if (finished_) return;
            if (!consumer_) {
                queue_.push_back(std::move(event));
                ready_.notify_one();
                return;
            }
            consumer = consumer_;
        }
        consumer(std::move(event));
    }

    // From now on hands every event to `consumer` on the producer's own thread instead of
    // queuing it (events already queued go first). The consumer runs beside itself when there
    // are several producers, and holds up the producer while it runs; set it before any
    // producer starts, so that the order of one producer's events is kept.
    void forward(std::function<void(T)> consumer) {
        std::deque<T> pending;
        {
            std::lock_guard guard(mutex_);
            consumer_ = consumer;
            pending.swap(queue_);
        }
        for (T& event : pending) consumer(std::move(event));
    }

    // Ends the stream: events already queued are still delivered, later ones are dropped.
    void finish() {
        {
            std::lock_guard guard(mutex_);
            finished_ = true;
        }
        ready_.notify_all();
    }

    // The next event, waiting for one; nothing once the stream has finished and is drained.
    std::optional<T> next() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || finished_; });
        return takeLocked();
    }

    // The next event, waiting at most `timeout`; nothing when none came in time or the stream
    // has ended.
    template <class Rep, class Period>
    std::optional<T> next(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, timeout, [&] { return !queue_.empty() || finished_; });
        return takeLocked();
    }

    // Whether finish() was called (events may still be queued).
    bool isFinished() const {
        std::lock_guard guard(mutex_);
        return finished_;
    }

private:
    std::optional<T> takeLocked() {
        if (queue_.empty()) return std::nullopt;
        std::optional<T> event(std::move(queue_.front()));
        queue_.pop_front();
        return event;
    }

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> queue_;
    std::function<void(T)> consumer_;
    bool finished_ = false;
};

}  // namespace corvane
