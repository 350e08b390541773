// The bridge server through its real socket: hook calls per second for inputs of several sizes,
// the time from connecting to holding the directive for a request the policy allows, and, beside
// an echo server measured in the same run, how the server holds up under many clients at once.
//
// The anchor is a C-style echo server over the same kind of socket: one thread that accepts a
// connection, writes back what it reads until the call's two lines are in, and closes it.
// Clients of both are alike and minimal: they connect, write bytes encoded beforehand, read the
// answer's first line and close, so the figures compare the servers alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Bridge/BridgeServer.h"
#include "Foundation/Json.h"
#include "Model/BridgeCodec.h"
#include "ScratchFolder.h"
#include "Transport/ClientConnection.h"
#include "Transport/SocketPath.h"
#include "Transport/UnixSocketClient.h"

namespace {

using namespace corvane;
using Steady = std::chrono::steady_clock;

// A running bridge server with an allow rule for "git status" (everything else is asked); its
// events are read and dropped as the application would apply them, and it counts the requests
// it holds.
class Bridge {
public:
    Bridge() : path_(folder_.path() + "/bridge.sock") {
        std::ofstream(folder_.path() + "/policy.yaml") << "version: 1\nask_timeout: 0\nallow:\n  - Bash(git status)\n";
        server_ = std::make_unique<BridgeServer>(AgentRegistry::shared(), path_,
                                                 PolicyEngine{PolicyStore{folder_.path() + "/policy.yaml"}},
                                                 BridgeServer::longestHold);
        server_->start();
        reader_ = std::thread([this] {
            while (auto event = server_->events().next()) {
                if (const auto* asked = std::get_if<AgentEvent::Kind::PermissionRequested>(&event->kind.value)) {
                    std::lock_guard guard(lock_);
                    held_.push_back(asked->request.id);
                    changed_.notify_all();
                }
            }
        });
    }
    ~Bridge() {
        server_->stop();
        reader_.join();
    }

    static Bridge& shared() {
        static Bridge bridge;
        return bridge;
    }

    const std::string& path() const { return path_; }
    BridgeServer& server() { return *server_; }

    // Waits until `count` requests in all have been held; the id of the last of them.
    std::string waitForHeld(std::size_t count) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return held_.size() >= count; });
        return held_[count - 1];
    }

private:
    ScratchFolder folder_;
    std::string path_;
    std::unique_ptr<BridgeServer> server_;
    std::thread reader_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> held_;  // the ids of the requests held, in order
};

// The anchor: accepts, echoes up to the call's second newline, closes; one at a time.
class EchoAnchor {
public:
    EchoAnchor() : path_(folder_.path() + "/echo.sock") {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const SocketPath::Address address = SocketPath::address(path_);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address.value), address.length) != 0 ||
            ::listen(listener_, SOMAXCONN) != 0)
            throw std::runtime_error("the echo anchor cannot listen");
        thread_ = std::thread([this] { serve(); });
    }
    ~EchoAnchor() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }

    static EchoAnchor& shared() {
        static EchoAnchor anchor;
        return anchor;
    }

    const std::string& path() const { return path_; }

private:
    void serve() {
        std::vector<char> buffer(1 << 16);
        while (true) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            int newlines = 0;
            while (newlines < 2) {
                const ssize_t n = ::read(fd, buffer.data(), buffer.size());
                if (n <= 0) break;
                newlines += static_cast<int>(std::count(buffer.data(), buffer.data() + n, '\n'));
                (void)!::send(fd, buffer.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }

    ScratchFolder folder_;
    std::string path_;
    int listener_ = -1;
    std::thread thread_;
};

// One call from a minimal client: connect, write, read up to the first newline of the answer (or
// its end). False when the server could not be reached or said nothing.
bool rawCall(const std::string& path, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const SocketPath::Address address = SocketPath::address(path);
    bool answered = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.value), address.length) == 0 &&
        writeAll(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
        char chunk[256];
        while (true) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (std::memchr(chunk, '\n', static_cast<std::size_t>(n))) {
                answered = true;
                break;
            }
        }
    }
    ::close(fd);
    return answered;
}

double secondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

HookPayload payload(const std::string& eventName, bool wantsDirective, const nlohmann::json& hook) {
    HookPayload p;
    p.source = "claude-code";
    p.eventName = eventName;
    p.wantsDirective = wantsDirective;
    p.cwd = "/Users/ana/proj";
    p.agentPID = 4242;
    p.terminal = TerminalInfo{"iTerm.app", "/dev/ttys003", std::nullopt, std::nullopt};
    p.payload = bytesOf(Json::dump(hook, JsonOutput{}));
    p.receivedAt = SystemClock().now();
    return p;
}

// A prompt submission whose hook input is `size` bytes long.
HookPayload promptOfSize(std::size_t size, const std::string& sessionID = "bench") {
    nlohmann::json hook = {
        {"session_id", sessionID}, {"cwd", "/Users/ana/proj"}, {"hook_event_name", "UserPromptSubmit"}, {"prompt", ""}};
    const std::size_t frame = Json::dump(hook, JsonOutput{}).size();
    hook["prompt"] = std::string(size > frame ? size - frame : 0, 'x');
    return payload("UserPromptSubmit", false, hook);
}

HookPayload bashCall(const std::string& command, const std::string& toolUseID, const std::string& sessionID) {
    const nlohmann::json hook = {
        {"session_id", sessionID},      {"cwd", "/Users/ana/proj"},
        {"permission_mode", "default"}, {"hook_event_name", "PreToolUse"},
        {"tool_name", "Bash"},          {"tool_input", {{"command", command}, {"description", "Run a command"}}},
        {"tool_use_id", toolUseID}};
    return payload("PreToolUse", true, hook);
}

// The bytes the hook tool writes for a call: its hello and its payload.
std::string wire(const HookPayload& call) {
    return textOf(BridgeCodec::encodeLine(BridgeEnvelope(BridgeEnvelope::Hello{}))) +
           textOf(BridgeCodec::encodeLine(BridgeEnvelope(call)));
}

// `clients` threads each make `calls` calls in a row; the wall time of the whole round, and the
// calls that got no answer.
struct Round {
    double seconds = 0;
    long unanswered = 0;
};
Round round(const std::string& path, const std::string& bytes, int clients, int calls) {
    std::atomic<long> unanswered{0};
    std::vector<std::thread> threads;
    const auto start = Steady::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            for (int i = 0; i < calls; ++i) {
                if (!rawCall(path, bytes)) ++unanswered;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    return {secondsSince(start), unanswered.load()};
}

// Clients that make non-blocking 1 KB calls in a row until stopped.
class Load {
public:
    Load(const std::string& path, int clients) : bytes_(wire(promptOfSize(1024, "load"))) {
        for (int c = 0; c < clients; ++c) {
            threads_.emplace_back([this, path] {
                while (!stop_) {
                    if (rawCall(path, bytes_)) ++calls_;
                }
            });
        }
        start_ = Steady::now();
    }
    ~Load() {
        stop_ = true;
        for (auto& thread : threads_) thread.join();
    }
    double callsPerSecond() const { return static_cast<double>(calls_.load()) / secondsSince(start_); }

private:
    const std::string bytes_;
    std::atomic<bool> stop_{false};
    std::atomic<long> calls_{0};
    Steady::time_point start_;
    std::vector<std::thread> threads_;
};

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// A prompt submission whose hook input is `size` bytes long; the call is answered with an
// acknowledgement, which the client waits for.
void HookCallsThroughTheSocket(benchmark::State& state) {
    Bridge& bridge = Bridge::shared();
    const auto size = static_cast<std::size_t>(state.range(0));
    HookPayload call = promptOfSize(size);
    if (BridgeCodec::encodeLine(BridgeEnvelope(call)).size() - 1 > BridgeCodec::maxLineBytes) {
        state.SetLabel("over the line limit once Base64-encoded: the server drops the call unanswered");
    }
    for (auto _ : state) {
        call.receivedAt = SystemClock().now();
        auto answer = UnixSocketClient::send(bridge.path(), {BridgeEnvelope::Hello{}, call}, true, 30);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(call.payload.size()));
}
BENCHMARK(HookCallsThroughTheSocket)->Arg(1024)->Arg(100 * 1024)->Arg(760 * 1024)->Arg(1024 * 1024)->UseRealTime();

// From connecting to holding the directive, for a Bash call the policy allows; the policy file
// is read afresh each time, as it is for every request.
void AllowedRequestLatency(benchmark::State& state) {
    Bridge& bridge = Bridge::shared();
    HookPayload call = bashCall("git status", "toolu_01BENCH", "bench");
    for (auto _ : state) {
        call.receivedAt = SystemClock().now();
        const auto directive = UnixSocketClient::send(bridge.path(), {BridgeEnvelope::Hello{}, call}, true, 30);
        if (!directive || directive->action != HookDirective::Action::allow) {
            state.SkipWithError("the request was not allowed");
            break;
        }
    }
}
BENCHMARK(AllowedRequestLatency)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Non-blocking 1 KB calls from `clients` clients at once, to the bridge and to the echo anchor
// in alternating rounds. The time reported is the bridge's per round; bridge_per_s and
// echo_per_s are calls per second, and ratio is the bridge's share of the anchor's.
void NonBlockingCallsBesideAnEchoServer(benchmark::State& state) {
    constexpr int kCallsPerRound = 4000;
    Bridge& bridge = Bridge::shared();
    EchoAnchor& anchor = EchoAnchor::shared();
    const int clients = static_cast<int>(state.range(0));
    const int calls = kCallsPerRound / clients;
    const std::string bytes = wire(promptOfSize(1024));
    double bridgeSeconds = 0;
    double echoSeconds = 0;
    long unanswered = 0;
    for (auto _ : state) {
        const Round echoRound = round(anchor.path(), bytes, clients, calls);
        const Round bridgeRound = round(bridge.path(), bytes, clients, calls);
        echoSeconds += echoRound.seconds;
        bridgeSeconds += bridgeRound.seconds;
        unanswered += echoRound.unanswered + bridgeRound.unanswered;
        state.SetIterationTime(bridgeRound.seconds);
    }
    if (unanswered > 0) state.SkipWithError("a call got no answer");
    const double total = static_cast<double>(calls) * clients * static_cast<double>(state.iterations());
    state.counters["bridge_per_s"] = total / bridgeSeconds;
    state.counters["echo_per_s"] = total / echoSeconds;
    state.counters["ratio"] = echoSeconds / bridgeSeconds;
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(NonBlockingCallsBesideAnEchoServer)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// An allowed request, from connecting to holding its directive, while eight clients make
// non-blocking 1 KB calls without pause. p50_us and p99_us are over every request measured;
// load_per_s is what the eight clients got through meanwhile.
void AllowedRequestUnderLoad(benchmark::State& state) {
    constexpr int kRequests = 2000;
    Bridge& bridge = Bridge::shared();
    const std::string request = wire(bashCall("git status", "toolu_01LOAD", "measured"));
    std::vector<double> latencies;
    double loadPerSecond = 0;
    for (auto _ : state) {
        const Load load(bridge.path(), 8);
        for (int i = 0; i < kRequests; ++i) {
            const auto start = Steady::now();
            if (!rawCall(bridge.path(), request)) state.SkipWithError("the request got no answer");
            latencies.push_back(secondsSince(start));
        }
        loadPerSecond = load.callsPerSecond();
        state.SetIterationTime(percentile(latencies, 0.99));
    }
    state.counters["p50_us"] = percentile(latencies, 0.5) * 1e6;
    state.counters["p99_us"] = percentile(latencies, 0.99) * 1e6;
    state.counters["load_per_s"] = loadPerSecond;
}
BENCHMARK(AllowedRequestUnderLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Small calls made one after another for as long as a call of about 900 KB on the wire (hook
// input of 675 KB) is being written, decoded and answered, then as many small calls alone. In
// each round the slowest small call beside the large one is compared with the slowest alone;
// delay_ms is the median of those differences over the rounds and worst_delay_ms the largest.
void SmallCallsBesideALargeOne(benchmark::State& state) {
    constexpr int kRounds = 40;
    Bridge& bridge = Bridge::shared();
    const std::string large = wire(promptOfSize(675 * 1024, "large"));
    const std::string small = wire(promptOfSize(1024, "small"));
    const auto timedSmallCall = [&] {
        const auto start = Steady::now();
        if (!rawCall(bridge.path(), small)) state.SkipWithError("a small call got no answer");
        return secondsSince(start);
    };
    std::vector<double> delays;
    std::vector<double> smallBeside;
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            std::atomic<bool> largeAnswered{false};
            bool largeHeard = false;
            std::thread largeCall([&] {
                largeHeard = rawCall(bridge.path(), large);
                largeAnswered = true;
            });
            double slowestBeside = 0;
            int calls = 0;
            do {
                const double seconds = timedSmallCall();
                smallBeside.push_back(seconds);
                slowestBeside = std::max(slowestBeside, seconds);
                ++calls;
            } while (!largeAnswered);
            largeCall.join();
            if (!largeHeard) state.SkipWithError("the large call got no answer");
            double slowestAlone = 0;
            for (int k = 0; k < calls; ++k) slowestAlone = std::max(slowestAlone, timedSmallCall());
            delays.push_back(slowestBeside - slowestAlone);
        }
        state.SetIterationTime(percentile(smallBeside, 0.5));
    }
    state.counters["small_beside_us"] = percentile(smallBeside, 0.5) * 1e6;
    state.counters["delay_ms"] = percentile(delays, 0.5) * 1e3;
    state.counters["worst_delay_ms"] = percentile(delays, 1.0) * 1e3;
}
BENCHMARK(SmallCallsBesideALargeOne)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Held requests of one session settled from the head, one after another: each release makes
// the next one the head and starts its clock. The time is per request; it stays flat as the
// queue grows when nothing walks the queue.
void SettlingAQueueFromItsHead(benchmark::State& state) {
    const auto length = static_cast<int>(state.range(0));
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < static_cast<rlim_t>(2 * length + 64)) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(2 * length + 64));
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    Bridge bridge;
    std::size_t held = 0;
    int session = 0;
    for (auto _ : state) {
        const std::string sessionID = "queue-" + std::to_string(++session);
        std::vector<int> waiting;
        std::vector<std::string> ids;
        for (int i = 0; i < length; ++i) {
            const std::string bytes = wire(bashCall("npm test", "toolu_" + std::to_string(i), sessionID));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const SocketPath::Address address = SocketPath::address(bridge.path());
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.value), address.length) != 0 ||
                !writeAll(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
                state.SkipWithError("cannot reach the bridge");
            }
            waiting.push_back(fd);
            ids.push_back(bridge.waitForHeld(++held));  // one at a time: the first is the head
        }
        const auto start = Steady::now();
        for (int i = 0; i < length; ++i) {
            if (!bridge.server().resolve(sessionID, ids[static_cast<std::size_t>(i)], PermissionDecision::allowOnce)) {
                state.SkipWithError("a request was not held");
            }
        }
        state.SetIterationTime(secondsSince(start) / length);
        for (const int fd : waiting) ::close(fd);
    }
}
BENCHMARK(SettlingAQueueFromItsHead)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
