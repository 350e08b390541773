// How fast the session list follows the agents: the reducer over a long event stream, the
// display line of a very long reply, and the session store with large pending diffs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "Sessions/SessionRegistry.h"
#include "Sessions/SessionState.h"

namespace corvane {
namespace {

using K = AgentEvent::Kind;

// Reserves the full size first, so the loop appends without reallocating; a count of zero gives an
// empty string.
std::string repeated(std::string_view chunk, std::size_t count) {
    std::string out;
    out.reserve(chunk.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += chunk;
    return out;
}

// A Bash gate with its command fields set and no diff or file, stamped with one fixed date so
// every gate in the stream carries the same time.
PermissionRequest bashRequest(std::string id) {
    return PermissionRequest(std::move(id), "Bash", "Run npm test", "Running npm test", "Didn't run npm test",
                             "npm test", std::nullopt, std::nullopt, std::nullopt, Date{1718000000000});
}

// An Edit gate carrying a diff and file path but no command fields; the diff passed in sets how
// large each stored gate is.
PermissionRequest editRequest(std::string id, std::string diff) {
    return PermissionRequest(std::move(id), "Edit", "Edit src/session/store.ts", std::nullopt, std::nullopt,
                             std::nullopt, std::move(diff), "src/session/store.ts", std::nullopt,
                             Date{1718000000000.5});
}

// A turn of one session: a prompt, activity, a gate and its decision, the reply.
K turnStep(std::size_t step, std::size_t turn) {
    // The gate id comes from the turn number, so both requests of one turn and their decisions
    // share ids: turn 3 uses "toolu_3" and "toolu_3b".
    const std::string request = "toolu_" + std::to_string(turn);
    // Steps 2 and 3 raise two gates and steps 4 and 5 settle them in the same order, so by the
    // reply at step 7 no gate of that turn is left open.
    switch (step % 8) {
        case 0: return K::PromptSubmitted{"fix the failing test in src/session/store.test.ts and rerun the suite"};
        case 1: return K::Activity{"Reading src/session/store.ts"};
        case 2: return K::PermissionRequested{bashRequest(request)};
        case 3: return K::PermissionRequested{bashRequest(request + "b")};
        case 4: return K::PermissionResolved{request, PermissionDecision::allowOnce};
        case 5: return K::PermissionResolved{request + "b", PermissionDecision::deny};
        case 6: return K::Activity{"Running npm test"};
        default:
            return K::TurnEnded{
                "## Done\n\nThe store now flushes before the redirect.\n\n- 214 tests pass\n- no lint "
                "warnings\n\n```ts\nawait store.flush();\n```\n"};
    }
}

// Sessions are interleaved round-robin: event i goes to session i % sessions at step i / sessions,
// so with 50 sessions event 120 is step 2 of session 20.
std::vector<AgentEvent> eventStream(std::size_t count, std::size_t sessions) {
    std::vector<AgentEvent> events;
    events.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t session = i % sessions;
        const std::size_t step = i / sessions;
        // Sequence and date both rise with i, so every event is later than the one before it; the
        // turn is step / 8, so step 10 is case 2 of turn 1.
        AgentEvent event{"session-" + std::to_string(session), AgentKind::claudeCode, 1718000000000 + i,
                         Date{1718000000000.0 + static_cast<double>(i)}, turnStep(step, step / 8)};
        // Each session's first event is replaced by SessionStarted, so its step-0 prompt is never
        // sent; the tty suffix repeats every ten sessions.
        if (step == 0) {
            event.kind = K::SessionStarted{"corvane", "/Users/dev/src/corvane",
                                           TerminalInfo{"iTerm.app", "/dev/ttys0" + std::to_string(session % 10)}};
        }
        events.push_back(std::move(event));
    }
    return events;
}

void BM_ApplyEvents(benchmark::State& state) {
    // Built once outside the timed loop: 100,000 events over 50 sessions gives each session 2,000
    // steps, that is 250 turns.
    const std::vector<AgentEvent> events = eventStream(100000, 50);
    for (auto _ : state) {
        // A fresh state each iteration, so every run replays the whole stream from empty.
        SessionState sessions;
        for (const AgentEvent& event : events) sessions.apply(event);
        benchmark::DoNotOptimize(sessions);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * events.size()));
}
BENCHMARK(BM_ApplyEvents)->Unit(benchmark::kMillisecond);

// With codeFirst, forty code blocks come before any prose; otherwise the reply opens with a
// heading.
std::string longReply(bool codeFirst) {
    const std::string prose =
        "## Changes\n\nThe reducer now keeps the queue in order, and the store writes **atomically**.\n\n"
        "| File | Change |\n|---|---|\n| store.ts | flush first |\n\n- item one\n- item two\n\n";
    const std::string code = "```ts\n" + repeated("export const value = compute(input); // keep going\n", 20) + "```\n";
    std::string reply = codeFirst ? repeated(code, 40) : std::string();
    while (reply.size() < 200 * 1024) reply += prose + code;
    return reply;
}

// One session's gates: N requests queue behind the card, then the user settles them from the head.
// Each request costs the same however long the queue is.
void BM_QueueAndSettleGates(benchmark::State& state) {
    // Range(64, 4096) with multiplier 4 runs queues of 64, 256, 1024 and 4096 gates.
    const auto count = static_cast<std::uint64_t>(state.range(0));
    std::vector<AgentEvent> requests;
    std::vector<AgentEvent> resolutions;
    for (std::uint64_t i = 0; i < count; ++i) {
        PermissionRequest request = editRequest("toolu_" + std::to_string(i), "+ x\n");
        // The decisions are built in the same order as the requests and with the same ids; they
        // carry sequence 0, while the requests carry 1000 + i.
        resolutions.push_back(AgentEvent{"s", AgentKind::claudeCode, 0, Date{},
                                         K::PermissionResolved{request.id, PermissionDecision::allowOnce},
                                         std::nullopt});
        requests.push_back(
            AgentEvent{"s", AgentKind::claudeCode, 1000 + i, Date{}, K::PermissionRequested{request}, std::nullopt});
    }
    for (auto _ : state) {
        SessionState sessions;
        for (const AgentEvent& event : requests) sessions.apply(event);
        for (const AgentEvent& event : resolutions) sessions.apply(event);
        benchmark::DoNotOptimize(sessions);
    }
    // Together with Complexity() on the registration, this lets the library fit the time against
    // the queue length.
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_QueueAndSettleGates)->RangeMultiplier(4)->Range(64, 4096)->Complexity()->Unit(benchmark::kMillisecond);

void BM_DisplayLineOfLongReply(benchmark::State& state) {
    // A range of 0 builds the prose-first reply and 1 the code-first one; bytes are counted
    // against the full reply length.
    const std::string reply = longReply(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(SessionState::displayLine(reply, SessionState::lineLimit));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}
// 0: prose first (the usual reply); 1: 80 KB of code before the first prose line.
BENCHMARK(BM_DisplayLineOfLongReply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Only the prose-first reply, so it can be set beside the matching displayLine case.
void BM_OneLineOfLongReply(benchmark::State& state) {
    const std::string reply = longReply(false);
    for (auto _ : state) benchmark::DoNotOptimize(SessionState::oneLine(reply, SessionState::lineLimit));
}
BENCHMARK(BM_OneLineOfLongReply)->Unit(benchmark::kMicrosecond);

SessionState storeWithLargeDiffs() {
    // Each of the 200 sessions holds two such diffs, one pending and one queued: about 400 diffs,
    // roughly 22 MB of diff text.
    const std::string diff = repeated("+    const session = registry.load() ?? SessionState();\n", 1000);  // ~55 KB
    SessionState state;
    for (int i = 0; i < 200; ++i) {
        AgentSession s{.id = "session-" + std::to_string(i),
                       .agent = AgentKind::claudeCode,
                       .projectName = "corvane",
                       .cwd = "/Users/dev/src/corvane",
                       .status = SessionStatus::needsAttention,
                       .lastSummary = "Edit src/session/store.ts · 1 more after this",
                       .lastPrompt = "refactor the session store",
                       .lastActivity = Date{1718000000000.0 + i},
                       .lastSequence = 1718000000001};
        s.pendingPermission = editRequest("toolu_" + std::to_string(i), diff);
        s.queuedPermissions = std::vector{editRequest("toolu_q" + std::to_string(i), diff)};
        // The ids are distinct, so emplace always inserts.
        state.sessions.emplace(s.id, std::move(s));
    }
    return state;
}

void BM_SaveStore(benchmark::State& state) {
    const SessionState sessions = storeWithLargeDiffs();
    // Destroyed when the function returns, which removes the saved file after the measurement.
    const ScratchFolder store;
    const SessionRegistry registry{store.path() + "/sessions.json"};
    // Each iteration rewrites the same file, and the byte count uses the size left by the last
    // save.
    for (auto _ : state) registry.save(sessions);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(registry.filePath)));
}
BENCHMARK(BM_SaveStore)->Unit(benchmark::kMillisecond);

void BM_LoadStore(benchmark::State& state) {
    const ScratchFolder store;
    const SessionRegistry registry{store.path() + "/sessions.json"};
    // Written once before timing, so the loop measures only reading and parsing.
    registry.save(storeWithLargeDiffs());
    for (auto _ : state) {
        auto loaded = registry.load();
        // Marks the run as failed if the saved file cannot be read back.
        if (!loaded) state.SkipWithError("the store did not load");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(registry.filePath)));
}
BENCHMARK(BM_LoadStore)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
