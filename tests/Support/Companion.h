// A stand-in for the companion application in tests: a real UnixSocketServer whose consumer
// thread records every envelope and answers each hook payload as the test decides.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Transport/UnixSocketServer.h"

namespace corvane::testsupport {

class Companion {
public:
    // The answer to a hook payload; nothing keeps the connection open without a word.
    using Answer = std::function<std::optional<BridgeEnvelope>(const HookPayload&)>;

    struct Call {
        std::size_t connection;
        std::vector<BridgeEnvelope> envelopes;
    };

    Companion(std::string path, Answer answer) : server_(std::move(path)), answer_(std::move(answer)) {
        server_.start();
        consumer_ = std::thread([this] { consume(); });
    }
    ~Companion() { stop(); }

    void stop() {
        server_.stop();
        if (consumer_.joinable()) consumer_.join();
    }

    // Waits until `count` connections have ended, then gives every call recorded so far.
    std::vector<Call> calls(std::size_t count) {
        std::unique_lock lock(mutex_);
        ended_.wait_for(lock, std::chrono::seconds(20), [&] { return finished_ >= count; });
        return calls_;
    }

    // Waits until `count` hook payloads have arrived, whether or not their connections ended.
    bool payloadsArrived(std::size_t count) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, std::chrono::seconds(20), [&] { return arrived_ >= count; });
    }

    // Waits until `count` connections have ended; false when they have not within 20 seconds.
    bool connectionsEnded(std::size_t count) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, std::chrono::seconds(20), [&] { return finished_ >= count; });
    }

    // The hook payloads recorded, in arrival order.
    std::vector<HookPayload> payloads(std::size_t connections) {
        std::vector<HookPayload> result;
        for (const Call& call : calls(connections)) {
            for (const BridgeEnvelope& envelope : call.envelopes) {
                if (auto* payload = std::get_if<HookPayload>(&envelope.value)) result.push_back(*payload);
            }
        }
        return result;
    }

private:
    void consume() {
        while (auto event = server_.events().next()) {
            if (auto* arrived = std::get_if<TransportEvent::Envelope>(&event->value)) {
                record(arrived->connection->id(), arrived->envelope);
                if (auto* payload = std::get_if<HookPayload>(&arrived->envelope.value)) {
                    {
                        std::lock_guard guard(mutex_);
                        ++arrived_;
                        ended_.notify_all();
                    }
                    if (auto reply = answer_(*payload)) {
                        arrived->connection->send(*reply);
                        arrived->connection->close();
                    }
                }
            } else {
                std::lock_guard guard(mutex_);
                ++finished_;
                ended_.notify_all();
            }
        }
    }

    void record(std::size_t connection, const BridgeEnvelope& envelope) {
        std::lock_guard guard(mutex_);
        for (Call& call : calls_) {
            if (call.connection == connection) {
                call.envelopes.push_back(envelope);
                return;
            }
        }
        calls_.push_back({connection, {envelope}});
    }

    UnixSocketServer server_;
    Answer answer_;
    std::thread consumer_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<Call> calls_;
    std::size_t finished_ = 0;
    std::size_t arrived_ = 0;
};

}  // namespace corvane::testsupport
