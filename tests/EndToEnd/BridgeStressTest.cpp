// A burst: a hundred held gates while five hundred calls that do not wait arrive at once, then
// every gate settled every way there is. Nothing may be lost, reordered within a session, or
// left behind (threads, descriptors).
#include <gtest/gtest.h>

#include <condition_variable>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Bridge/BridgeServer.h"
#include "Support/BridgeTestSupport.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testsupport::HookCall;
using testsupport::ScriptedIntegration;
using Kind = AgentEvent::Kind;

// Ten sessions of ten gates each make the hundred held gates. Fifty callers of ten calls each make
// the five hundred calls that do not wait, and each call carries two events, so callers publish
// 1,000 events.
constexpr int kGateSessions = 10;
constexpr int kGatesPerSession = 10;
constexpr int kCallerSessions = 50;
constexpr int kCallsPerCaller = 10;

// Collects the server's events on a thread of its own until the stream ends.
class Collector {
public:
    // The thread is declared last among the members, and members are built in declaration order,
    // so the lock, condition and vectors already exist when the thread starts using them.
    explicit Collector(BridgeServer& server)
        : server_(server), thread_([this, &server] {
              // The loop ends only when next() yields nothing, which happens once the server
              // stops, so a join before stop() would block.
              while (auto event = server.events().next()) {
                  std::lock_guard guard(lock_);
                  // Only permission requests are counted, which is what lets the test know when
                  // every gate is held.
                  if (std::holds_alternative<Kind::PermissionRequested>(event->kind.value)) ++requests_;
                  events_.push_back(std::move(*event));
                  changed_.notify_all();
              }
          }) {}
    // A test that gave up early still ends the stream, so the thread can be joined.
    ~Collector() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // Returns false when the patience runs out before count requests have been seen.
    bool waitForRequests(int count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, testsupport::kPatience, [&] { return requests_ >= count; });
    }
    // Must follow server.stop(): the join waits for the stream to end. The events are read without
    // the lock because the writer thread has ended.
    std::vector<AgentEvent> finish() {
        thread_.join();
        return events_;
    }

private:
    BridgeServer& server_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<AgentEvent> events_;
    int requests_ = 0;
    std::thread thread_;
};

std::string gateSession(int s) { return "gates-" + std::to_string(s); }
std::string gateID(int s, int g) { return "req-" + std::to_string(s) + "-" + std::to_string(g); }
std::string callerSession(int c) { return "calls-" + std::to_string(c); }

// Gate calls pass true and read a directive back; caller calls pass false and read an
// acknowledgement.
HookPayload scripted(const std::vector<AgentEvent>& events, bool wantsDirective) {
    return testsupport::hookPayload("scripted", "Scripted", wantsDirective, textOf(ScriptedIntegration::script(events)),
                                    SystemClock().now());
}

TEST(BridgeStressTest, HoldsAHundredGatesWhileFiveHundredCallsArriveThenSettlesThemAll) {
    const std::size_t threadsBefore = testsupport::threadCount();
    const std::size_t descriptorsBefore = testsupport::descriptorCount();
    {
        TemporaryFolder folder;
        folder.write("policy.yaml", "version: 1\nask_timeout: 0\n");  // every gate waits for this test
        BridgeServer server(AgentRegistry({std::make_shared<ScriptedIntegration>()}), folder.file("bridge.sock"),
                            PolicyEngine{PolicyStore{folder.file("policy.yaml")}}, BridgeServer::longestHold);
        server.start();
        Collector collector(server);

        // Everyone starts at once.
        std::latch go(kGateSessions + kCallerSessions);
        std::vector<std::vector<std::unique_ptr<HookCall>>> gateCalls(kGateSessions);
        std::vector<std::thread> clients;
        for (int s = 0; s < kGateSessions; ++s) {
            clients.emplace_back([&, s] {
                go.arrive_and_wait();
                for (int g = 0; g < kGatesPerSession; ++g) {
                    PermissionRequest request;
                    request.id = gateID(s, g);
                    request.toolName = "Bash";
                    request.summary = "Run npm test?";
                    request.command = "npm test -- " + std::to_string(g);
                    // Gate requests are numbered 1000 to 1009 in their session, so a resolution
                    // must be numbered above those to pass the final check.
                    const AgentEvent asked{gateSession(s),
                                           AgentKind::cursor,
                                           static_cast<std::uint64_t>(1000 + g),
                                           SystemClock().now(),
                                           Kind::PermissionRequested{request},
                                           std::nullopt};
                    // Each call is kept alive in gateCalls so that its reply can be read after the
                    // gate is settled.
                    gateCalls[s].push_back(std::make_unique<HookCall>(folder.file("bridge.sock"),
                                                                      testsupport::helloAnd(scripted({asked}, true))));
                }
            });
        }
        // Each slot is written only by its own caller's thread, so no lock is needed.
        std::vector<int> acknowledged(kCallerSessions, 0);
        for (int c = 0; c < kCallerSessions; ++c) {
            clients.emplace_back([&, c] {
                go.arrive_and_wait();
                for (std::uint64_t i = 0; i < kCallsPerCaller; ++i) {
                    std::vector<AgentEvent> events;
                    for (std::uint64_t k = 1; k <= 2; ++k) {
                        // Call i carries sequences 2i+1 and 2i+2. For example, i = 3 gives 7 and
                        // 8, so the ten calls cover 1 to 20.
                        events.push_back(AgentEvent{callerSession(c), AgentKind::cursor, 2 * i + k, SystemClock().now(),
                                                    Kind::Activity{"step " + std::to_string(2 * i + k)}, std::nullopt});
                    }
                    HookCall call(folder.file("bridge.sock"), testsupport::helloAnd(scripted(events, false)));
                    // The reply is awaited before the next call is made, so a caller's calls reach
                    // the server one after another.
                    if (testsupport::isAck(call.reply())) ++acknowledged[c];
                }
            });
        }
        for (auto& client : clients) client.join();
        // The vector is emptied so it can hold the settling threads.
        clients.clear();
        // Nothing is settled until all 100 requests have been published, so every gate is held at
        // the same moment.
        ASSERT_TRUE(collector.waitForRequests(kGateSessions * kGatesPerSession));
        for (int c = 0; c < kCallerSessions; ++c) EXPECT_EQ(acknowledged[c], kCallsPerCaller) << callerSession(c);

        // Settle every gate, one session per thread: each way in turn, the rest by releasing the
        // session, and the last session's by stopping the server.
        for (int s = 0; s + 1 < kGateSessions; ++s) {
            clients.emplace_back([&, s] {
                for (int g = 0; g < kGatesPerSession; ++g) {
                    // Gates 0, 4 and 8 are allowed; gates 1, 5 and 9 are denied; gates 2 and 6 are
                    // answered. Gates 3 and 7 match no case and stay held until the session is
                    // released.
                    switch (g % 4) {
                        case 0:
                            EXPECT_TRUE(server.resolve(gateSession(s), gateID(s, g), PermissionDecision::allowOnce));
                            break;
                        case 1:
                            EXPECT_TRUE(server.resolve(gateSession(s), gateID(s, g), PermissionDecision::deny));
                            break;
                        case 2: EXPECT_TRUE(server.answer(gateSession(s), gateID(s, g), "Yes")); break;
                        default: break;
                    }
                }
                server.releaseSession(gateSession(s));
            });
        }
        for (auto& client : clients) client.join();
        // Stopping settles the ten gates of the last session, which are all checked as deferrals
        // below.
        server.stop();

        int deferrals = 0;
        for (int s = 0; s < kGateSessions; ++s) {
            for (int g = 0; g < kGatesPerSession; ++g) {
                SCOPED_TRACE(gateID(s, g));
                const auto directive = testsupport::directiveOf(gateCalls[s][g]->reply());
                ASSERT_TRUE(directive.has_value());
                // Every gate of the last session is treated as way 3, matching how it was settled.
                const int way = s + 1 == kGateSessions ? 3 : g % 4;
                switch (way) {
                    case 0: EXPECT_EQ(*directive, (HookDirective{HookDirective::Action::allow, std::nullopt})); break;
                    case 1:
                        EXPECT_EQ(*directive, (HookDirective{HookDirective::Action::deny, "Denied from Corvane"}));
                        break;
                    case 2:
                        EXPECT_EQ(*directive,
                                  (HookDirective{HookDirective::Action::deny, "The user answered from Corvane: Yes"}));
                        break;
                    // This counts two gates for each of nine sessions plus ten from the last
                    // session, which makes 28.
                    default: EXPECT_EQ(directive->action, HookDirective::Action::deferToAgent); ++deferrals;
                }
            }
        }

        // Every event arrived, each session's in the order it was sent, and every number the server
        // made sorts after what its session had published before.
        const std::vector<AgentEvent> events = collector.finish();
        // With 28 deferrals this expects 1,000 + 100 + 28 = 1,128 events, so each deferral adds
        // exactly one event and the other settlements add none.
        EXPECT_EQ(events.size(), static_cast<std::size_t>(kCallerSessions * kCallsPerCaller * 2 +
                                                          kGateSessions * kGatesPerSession + deferrals));
        std::map<std::string, std::vector<const AgentEvent*>> bySession;
        for (const AgentEvent& event : events) bySession[event.sessionID].push_back(&event);
        for (int c = 0; c < kCallerSessions; ++c) {
            const auto& published = bySession[callerSession(c)];
            ASSERT_EQ(published.size(), static_cast<std::size_t>(kCallsPerCaller * 2)) << callerSession(c);
            // Arrival order must equal sending order, so the i-th event of a caller must carry
            // sequence i + 1.
            for (std::size_t i = 0; i < published.size(); ++i)
                EXPECT_EQ(published[i]->sequence, i + 1) << callerSession(c);
        }
        for (int s = 0; s < kGateSessions; ++s) {
            std::uint64_t highest = 0;
            int asked = 0;
            for (const AgentEvent* event : bySession[gateSession(s)]) {
                // A resolution must be numbered above every event its session published before it.
                // Every other event in a gate session is counted as a request.
                if (std::holds_alternative<Kind::PermissionResolved>(event->kind.value)) {
                    EXPECT_GT(event->sequence, highest) << gateSession(s);
                } else {
                    ++asked;
                }
                // highest is taken over all events, so requests numbered 1000 and up raise the bar
                // for the resolutions that follow.
                highest = std::max(highest, event->sequence);
            }
            EXPECT_EQ(asked, kGatesPerSession) << gateSession(s);
        }
    }

    // The server's threads and descriptors are gone once it is (its threads end a moment after
    // they let go of it).
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kPatience;
    // The counts are polled until they return to their earlier values, or until the patience runs
    // out, because the server's threads finish shortly after it is destroyed.
    while ((testsupport::threadCount() != threadsBefore || testsupport::descriptorCount() != descriptorsBefore) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(testsupport::threadCount(), threadsBefore);
    EXPECT_EQ(testsupport::descriptorCount(), descriptorsBefore);
}

}  // namespace
}  // namespace corvane
