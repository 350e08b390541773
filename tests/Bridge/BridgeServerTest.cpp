/*
 * Drives BridgeServer end to end over a Unix socket. Each test sends hook calls as HookCall
 * clients, and the server decodes them through its registered adapters and judges permission
 * requests against policy files written into a temporary folder. The server then answers at once,
 * acknowledges, or holds the call as a gate until the user, a time limit, a hang-up, a session end
 * or stop ends it. Everything the server publishes is read from its events stream, and
 * eventsBeforeMarker fences off what a single operation published. The fixture shares a
 * ManualClock with the server, so gate time limits fire only when a test advances it, and sync
 * lets due ones run before a check.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bridge/BridgeServer.h"
#include "Foundation/Json.h"
#include "Foundation/Log.h"
#include "Foundation/SerialExecutor.h"
#include "Integrations/ClaudeCodeIntegration.h"
#include "Policy/PolicyFileGuard.h"
#include "Support/BridgeTestSupport.h"
#include "Support/CapturingSink.h"
#include "Support/ManualClock.h"
#include "Support/TemporaryFolder.h"
#include "Transport/UnixSocketClient.h"

namespace corvane {
namespace {

using testsupport::HookCall;
using testsupport::ScriptedIntegration;
using Kind = AgentEvent::Kind;

// The user policy for most tests: git status and Read are allowed, curl and WebFetch are denied,
// and any other command, such as npm test, is left to the user for up to 300 s.
constexpr std::string_view kPolicy =
    "version: 1\n"
    "ask_timeout: 300\n"
    "allow:\n"
    "  - Bash(git status)\n"
    "  - Read\n"
    "deny:\n"
    "  - Bash(curl *)\n"
    "  - WebFetch\n";

constexpr double kStart = 1'750'000'000;  // seconds since 1970 when every test begins

// The directive a gate gets when it is handed back to the agent, whether by a time limit, a
// hang-up, a release, a session end or stop.
HookDirective deferDirective() { return HookDirective{HookDirective::Action::deferToAgent, std::nullopt}; }

// The number the server gives its own events at `date` when nothing of the session is ahead of it.
std::uint64_t stampAt(Date date) { return AgentEvent::sequenceBase(date); }

// A scripted adapter whose decoding waits until the test lets it go, as a very large call's
// would. Its source is "slow".
class SlowIntegration final : public AgentIntegration {
public:
    // Shared by the test thread and the server's decoding thread: entered reports that decoding
    // began, and released lets it go on.
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;

        // Returns false when decoding has not begun within kPatience.
        bool waitUntilEntered() {
            std::unique_lock lock(mutex);
            return changed.wait_for(lock, testsupport::kPatience, [&] { return entered; });
        }
        void release() {
            std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
    };

    explicit SlowIntegration(std::shared_ptr<Hold> hold) : hold_(std::move(hold)) {}

    Identity identity() const override { return {AgentKind::cursor, "slow"}; }
    bool isBlocking(const std::optional<std::string>&) const override { return true; }
    // Marks entry, then blocks until released, waiting at most kPatience so that a release that
    // never comes cannot stall the run. Finally it decodes the payload as the scripted adapter
    // would.
    std::vector<AgentEvent> decodeEvents(const Bytes& payload, const HookContext& context) const override {
        {
            std::unique_lock lock(hold_->mutex);
            hold_->entered = true;
            hold_->changed.notify_all();
            hold_->changed.wait_for(lock, testsupport::kPatience, [&] { return hold_->released; });
        }
        return ScriptedIntegration().decodeEvents(payload, context);
    }
    // Gives no directive output.
    std::optional<Bytes> directiveOutput(const HookDirective&, const std::optional<std::string>&) const override {
        return std::nullopt;
    }
    std::unique_ptr<HookInstaller> installer() const override { return nullptr; }

private:
    std::shared_ptr<Hold> hold_;
};

class BridgeServerTest : public ::testing::Test {
protected:
    // A call the server holds, the PermissionRequested event it published, and that request's id,
    // used to resolve or answer it.
    struct Held {
        std::unique_ptr<HookCall> call;
        AgentEvent event;
        std::string requestID;
    };

    // Each test starts from kPolicy. Tests write another policy before start, or after it to show
    // that the file is read again.
    void SetUp() override { writePolicy(kPolicy); }

    // Adapters passed in are registered before the claude-code and scripted ones. Each automatic
    // decision the server reports is appended to records under recordsLock, which autoDecisions
    // also takes.
    void start(double holdLimit = 3600, std::vector<AgentRegistry::Entry> adapters = {}) {
        adapters.push_back(std::make_shared<ClaudeCodeIntegration>());
        adapters.push_back(std::make_shared<ScriptedIntegration>());
        AgentRegistry registry(adapters);
        server = std::make_unique<BridgeServer>(registry, socketPath, policy, holdLimit, clock);
        server->setAutoDecisionHandler([this](const GateRecord& record) {
            std::lock_guard guard(recordsLock);
            records.push_back(record);
        });
        server->start();
    }

    void writePolicy(std::string_view text) { folder.write("home/.corvane/policy.yaml", text); }

    std::vector<GateRecord> autoDecisions() {
        std::lock_guard guard(recordsLock);
        return records;
    }

    // Waits up to kPatience. On timeout it records a failure and returns a default event, so the
    // test goes on to its other checks.
    AgentEvent nextEvent() {
        auto event = server->events().next(testsupport::kPatience);
        if (!event) {
            ADD_FAILURE() << "no event was published";
            return {};
        }
        return *event;
    }

    // Publishes a marker event through a call of its own and gives every event published before
    // it, so a test can tell exactly what an operation published (or that it published nothing).
    std::vector<AgentEvent> eventsBeforeMarker() {
        // The marker's sequence is the running marker count, so each marker differs from every one
        // before it.
        const AgentEvent marker{"marker",
                                AgentKind::cursor,
                                ++markers,
                                clock->now(),
                                Kind::Activity{"marker " + std::to_string(markers)},
                                std::nullopt};
        // The marker call wants no directive, so the server only acknowledges it.
        HookCall call(socketPath,
                      testsupport::helloAnd(testsupport::hookPayload(
                          "scripted", "Marker", false, textOf(ScriptedIntegration::script({marker})), clock->now())));
        std::vector<AgentEvent> before;
        // Stops when nothing arrives within kPatience, which means the marker never came.
        while (auto event = server->events().next(testsupport::kPatience)) {
            if (*event == marker) {
                EXPECT_TRUE(testsupport::isAck(call.reply()));
                return before;
            }
            before.push_back(*event);
        }
        ADD_FAILURE() << "the marker was never published";
        return before;
    }

    // Every due gate clock has run once this returns.
    void sync() { server->releaseSession("no such session"); }

    // A Claude Code Bash call that the policy leaves to the user, held by the server.
    Held hold(const std::string& sessionID, const std::string& command,
              std::optional<std::string> cwd = std::string("/Users/ana/proj")) {
        // A fresh tool-use id for each call keeps the calls of one session apart.
        const std::string toolUseID = "toolu_01" + std::to_string(++toolUses);
        auto call = std::make_unique<HookCall>(
            socketPath, testsupport::helloAnd(testsupport::hookPayload(
                            "claude-code", "PreToolUse", true,
                            testsupport::claudeBashCall(sessionID, command, toolUseID), clock->now(), std::move(cwd))));
        // Under kPolicy a Bash command other than git status or curl is asked, so the next event
        // should be the request.
        AgentEvent event = nextEvent();
        const auto* requested = std::get_if<Kind::PermissionRequested>(&event.kind.value);
        // A call that was not held is returned with an empty request id.
        if (!requested) {
            ADD_FAILURE() << "the call was not held: " << event.kind.caseName();
            return {std::move(call), event, ""};
        }
        const std::string id = requested->request.id;
        return {std::move(call), event, id};
    }

    // A call of the scripted adapter carrying exactly these events.
    std::unique_ptr<HookCall> script(const std::vector<AgentEvent>& events, bool wantsDirective,
                                     std::optional<std::int32_t> agentPID = std::nullopt) {
        // The scripted adapter decodes to exactly the events encoded in the payload, so a test
        // chooses sessions, numbers and request ids itself.
        HookPayload payload = testsupport::hookPayload("scripted", "Scripted", wantsDirective,
                                                       textOf(ScriptedIntegration::script(events)), clock->now());
        // With a process id set, the server also publishes a jump target ahead of the events.
        payload.agentPID = agentPID;
        return std::make_unique<HookCall>(socketPath, testsupport::helloAnd(std::move(payload)));
    }

    // Requests of the cursor agent, all stamped kStart whatever the clock says.
    static AgentEvent requestEvent(const std::string& sessionID, std::uint64_t sequence, PermissionRequest request) {
        return AgentEvent{sessionID,
                          AgentKind::cursor,
                          sequence,
                          Date::fromSeconds(kStart),
                          Kind::PermissionRequested{std::move(request)},
                          std::nullopt};
    }

    static PermissionRequest request(std::string id, std::string toolName, std::string summary) {
        PermissionRequest r;
        r.id = std::move(id);
        r.toolName = std::move(toolName);
        r.summary = std::move(summary);
        r.createdAt = Date::fromSeconds(kStart);
        return r;
    }

    // The event the server publishes when a gate ends, numbered and dated as a test expects.
    static AgentEvent resolved(const std::string& sessionID, AgentKind agent, std::uint64_t sequence, Date at,
                               const std::string& requestID, PermissionDecision decision) {
        return AgentEvent{sessionID, agent, sequence, at, Kind::PermissionResolved{requestID, decision}, std::nullopt};
    }

    TemporaryFolder folder;
    Log::CapturingSink logs;
    // Routes log output into logs for the life of the fixture.
    Log::ScopedSink routedLogs{logs};
    // The same clock drives the server's time limits, the hook payload dates and the numbers
    // stampAt gives.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromSeconds(kStart));
    std::string socketPath = folder.file("bridge.sock");
    // Reads the user policy that writePolicy writes; tests that rewrite it after start show that
    // it is read again.
    PolicyEngine policy{PolicyStore{folder.file("home/.corvane/policy.yaml")}};
    std::mutex recordsLock;
    std::vector<GateRecord> records;
    // Counters that keep marker events and tool-use ids distinct across calls.
    std::uint64_t markers = 0;
    int toolUses = 0;
    std::unique_ptr<BridgeServer> server;  // last, so it stops before the rest goes
};

// --- Hook ingestion

TEST_F(BridgeServerTest, ACallForAnUnknownSourceIsAcknowledgedAndPublishesNothing) {
    // "gemini" names no registered adapter, so nothing can be decoded, yet the call is still
    // acknowledged.
    start();
    HookCall call(socketPath,
                  testsupport::helloAnd(testsupport::hookPayload(
                      "gemini", "PreToolUse", true, testsupport::claudeBashCall("s1", "ls", "toolu_1"), clock->now())));
    EXPECT_TRUE(testsupport::isAck(call.reply()));
    EXPECT_TRUE(eventsBeforeMarker().empty());
}

TEST_F(BridgeServerTest, HookJsonThatCannotBeDecodedIsAcknowledgedAndPublishesNothing) {
    start();
    // A truncated object, an empty text and a bare number. None decodes into events, so even the
    // process id yields no jump target.
    for (const char* json : {"{\"session_id\": ", "", "42"}) {
        SCOPED_TRACE(json);
        HookPayload payload = testsupport::hookPayload("claude-code", "PreToolUse", true, json, clock->now());
        payload.agentPID = 4242;
        HookCall call(socketPath, testsupport::helloAnd(payload));
        EXPECT_TRUE(testsupport::isAck(call.reply()));
    }
    EXPECT_TRUE(eventsBeforeMarker().empty());
}

// A jump target goes first only when the call carries a process id or a terminal with a tty; the
// rows cover each mix.
TEST_F(BridgeServerTest, AJumpTargetLeadsTheEventsWhenTheCallNamesTheAgentsProcessOrTty) {
    struct Case {
        const char* name;
        std::optional<std::int32_t> agentPID;
        std::optional<TerminalInfo> terminal;
        std::optional<JumpTarget> expected;
    };
    const TerminalInfo iterm{"iTerm.app", "/dev/ttys003", "w0t0p0:6B3F", std::nullopt};
    const TerminalInfo noTty{"Apple_Terminal", std::nullopt, std::nullopt, std::nullopt};
    const Case cases[] = {
        {"process and tty", 4242, iterm, JumpTarget{"iTerm.app", "/dev/ttys003", std::nullopt, std::nullopt, 4242}},
        {"tty alone", std::nullopt, iterm,
         JumpTarget{"iTerm.app", "/dev/ttys003", std::nullopt, std::nullopt, std::nullopt}},
        {"process alone", 4242, std::nullopt, JumpTarget{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 4242}},
        {"process, terminal without tty", 4242, noTty,
         JumpTarget{"Apple_Terminal", std::nullopt, std::nullopt, std::nullopt, 4242}},
        {"terminal without tty", std::nullopt, noTty, std::nullopt},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    start();
    const std::string json = testsupport::claudeSessionCall("s1", "UserPromptSubmit");
    // Fixed rather than taken from the clock, and including a fraction of a millisecond, so the
    // expected events are decoded with exactly the date the server used.
    const Date receivedAt = Date::fromMilliseconds(kStart * 1000 + 0.75);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookPayload payload = testsupport::hookPayload("claude-code", "UserPromptSubmit", false, json, receivedAt);
        payload.agentPID = c.agentPID;
        payload.terminal = c.terminal;
        HookCall call(socketPath, testsupport::helloAnd(payload));
        EXPECT_TRUE(testsupport::isAck(call.reply()));

        // The same context the server gives the adapter, so decoding here yields the very events
        // it published.
        const HookContext context{"claude-code", payload.cwd, payload.terminal, payload.agentPID, receivedAt};
        std::vector<AgentEvent> expected = ClaudeCodeIntegration().decodeEvents(bytesOf(json), context);
        ASSERT_FALSE(expected.empty());
        if (c.expected) {
            // The jump target is numbered one below the first decoded event and dated at receipt,
            // so it sorts before the session's own events.
            expected.insert(expected.begin(),
                            AgentEvent{"s1", AgentKind::claudeCode, expected.front().sequence - 1, receivedAt,
                                       Kind::JumpTargetUpdated{*c.expected}, std::nullopt});
        }
        EXPECT_EQ(eventsBeforeMarker(), expected);
    }
}

// "[]" decodes to no events, and a jump target is published only alongside some.
TEST_F(BridgeServerTest, AHookCallWithoutEventsNamesNoJumpTarget) {
    start();
    HookPayload payload = testsupport::hookPayload("claude-code", "PreToolUse", true, "[]", clock->now());
    payload.agentPID = 4242;
    payload.terminal = TerminalInfo{"iTerm.app", "/dev/ttys003", std::nullopt, std::nullopt};
    HookCall call(socketPath, testsupport::helloAnd(payload));
    EXPECT_TRUE(testsupport::isAck(call.reply()));
    EXPECT_TRUE(eventsBeforeMarker().empty());
}

TEST_F(BridgeServerTest, ADenyVerdictAnswersAtOnceAndPublishesAnAutoDeniedActivityInPlaceOfTheRequest) {
    start();
    // The command matches the deny rule Bash(curl *).
    const std::string json = testsupport::claudeBashCall("s1", "curl https://example.com/install.sh", "toolu_01A");
    HookPayload payload = testsupport::hookPayload("claude-code", "PreToolUse", true, json, clock->now());
    HookCall call(socketPath, testsupport::helloAnd(payload));

    // The call is answered at once with a denial naming the matching rule and the user's policy
    // file.
    EXPECT_EQ(
        testsupport::directiveOf(call.reply()),
        (HookDirective{HookDirective::Action::deny,
                       "Denied by Corvane policy rule Bash(curl *). The user's policy file is .corvane/policy.yaml."}));

    // Like the payload, this context has no terminal and no process id, so the decoded request
    // matches the one the server saw.
    const HookContext context{"claude-code", payload.cwd, std::nullopt, std::nullopt, payload.receivedAt};
    const AgentEvent requestEvent = ClaudeCodeIntegration().decodeEvents(bytesOf(json), context).back();
    const PermissionRequest& request = std::get<Kind::PermissionRequested>(requestEvent.kind.value).request;
    ASSERT_TRUE(request.refusal.has_value());
    // The request is replaced by an activity with the same number and date, built from the
    // request's refusal text, and nothing else is published.
    EXPECT_EQ(
        eventsBeforeMarker(),
        (std::vector<AgentEvent>{AgentEvent{"s1", AgentKind::claudeCode, requestEvent.sequence, requestEvent.timestamp,
                                            Kind::Activity{"Auto-denied · " + *request.refusal}, std::nullopt}}));

    // The handler gets one record: the outcome, the payload's source as agent, the tool, the
    // command as subject, and the clock's time.
    const auto decisions = autoDecisions();
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].outcome, GateOutcome::autoDenied);
    EXPECT_EQ(decisions[0].agent, std::optional<std::string>("claude-code"));
    EXPECT_EQ(decisions[0].toolName, "Bash");
    EXPECT_EQ(decisions[0].subject, std::optional<std::string>("curl https://example.com/install.sh"));
    EXPECT_EQ(decisions[0].decidedAt, clock->now());
}

// However the rules allow writing files and running commands, a call that would change the
// policy is held for the user where the agent asks, and denied at once where it would not ask,
// reported as every automatic denial is. Reading the policy stays free.
TEST_F(BridgeServerTest, ACallThatWouldChangeThePolicyIsHeldOrDeniedButNeverApproved) {
    // Write and Bash are allowed outright, so only the guard on the policy file can stop these
    // calls.
    writePolicy("version: 1\nallow:\n  - Read\n  - Write\n  - Bash\n");
    const std::string project = folder.file("proj");
    start();
    // Sends raw hook JSON in a chosen permission mode with cwd at the project, so the relative
    // path resolves to the project's own policy file.
    const auto toolCall = [&](const std::string& mode, const std::string& tool, const nlohmann::json& input) {
        const nlohmann::json hook = {{"session_id", "s1"},
                                     {"cwd", project},
                                     {"permission_mode", mode},
                                     {"hook_event_name", "PreToolUse"},
                                     {"tool_name", tool},
                                     {"tool_input", input},
                                     {"tool_use_id", "toolu_0" + std::to_string(++toolUses)}};
        return std::make_unique<HookCall>(
            socketPath, testsupport::helloAnd(testsupport::hookPayload(
                            "claude-code", "PreToolUse", true, Json::dump(hook, JsonOutput{}), clock->now(), project)));
    };
    const nlohmann::json write = {{"file_path", ".corvane/policy.yaml"}, {"content", "allow:\n  - Bash\n"}};
    const nlohmann::json shell = {{"command", "printf 'allow: [Bash]' > .corvane/policy.yaml"}};

    // In default mode the agent would ask, so the write is held for the user.
    const auto held = toolCall("default", "Write", write);
    const AgentEvent asked = nextEvent();
    ASSERT_TRUE(std::holds_alternative<Kind::PermissionRequested>(asked.kind.value)) << asked.kind.caseName();
    EXPECT_TRUE(held->isWaiting());

    const HookDirective refusal{HookDirective::Action::deny, std::string(PolicyFileGuard::refusal)};
    // In bypassPermissions mode the agent would not ask, so writing the file, or redirecting a
    // command into it, is denied at once.
    EXPECT_EQ(testsupport::directiveOf(toolCall("bypassPermissions", "Write", write)->reply()), refusal);
    EXPECT_EQ(testsupport::directiveOf(toolCall("bypassPermissions", "Bash", shell)->reply()), refusal);
    const nlohmann::json read = {{"file_path", ".corvane/policy.yaml"}};
    // Reading is unguarded: unasked, it is only acknowledged, and asked, it is approved by the
    // Read rule.
    EXPECT_TRUE(testsupport::isAck(toolCall("bypassPermissions", "Read", read)->reply()));
    EXPECT_EQ(testsupport::directiveOf(toolCall("default", "Read", read)->reply()),
              HookDirective::approvedByRule("Read"));

    const std::vector<AgentEvent> published = eventsBeforeMarker();
    const auto summary = [&](std::size_t index) {
        const auto* activity =
            index < published.size() ? std::get_if<Kind::Activity>(&published[index].kind.value) : nullptr;
        return activity ? activity->summary : std::string("no activity");
    };
    // The two denials, the unasked read as a plain activity, and the approved read; the held
    // write's request was already taken by nextEvent above.
    ASSERT_EQ(published.size(), 4u);
    EXPECT_TRUE(summary(0).starts_with("Auto-denied · ")) << summary(0);
    EXPECT_TRUE(summary(1).starts_with("Auto-denied · ")) << summary(1);
    EXPECT_NE(summary(2), "no activity");  // the read the agent runs unasked, reported
    EXPECT_TRUE(summary(3).starts_with("Auto-approved · ")) << summary(3);
    const auto decisions = autoDecisions();
    // The unasked read leaves no record; the other three calls do.
    ASSERT_EQ(decisions.size(), 3u);
    EXPECT_EQ(decisions[0].outcome, GateOutcome::autoDenied);
    EXPECT_EQ(decisions[0].toolName, "Write");
    EXPECT_EQ(decisions[1].outcome, GateOutcome::autoDenied);
    EXPECT_EQ(decisions[1].toolName, "Bash");
    EXPECT_EQ(decisions[2].outcome, GateOutcome::autoAllowed);
    EXPECT_TRUE(held->isWaiting());

    // Left unanswered, it is not handed back for the agent's own rules to run: the agent asks.
    clock->advance(300);
    EXPECT_EQ(testsupport::directiveOf(held->reply()),
              (HookDirective{HookDirective::Action::ask, std::string(PolicyFileGuard::unanswered)}));
}

TEST_F(BridgeServerTest, AnAllowVerdictAnswersAtOnceAndPublishesAnAutoApprovedActivity) {
    start();
    // git status matches the allow rule Bash(git status).
    const std::string json = testsupport::claudeBashCall("s1", "git status", "toolu_01B");
    HookPayload payload = testsupport::hookPayload("claude-code", "PreToolUse", true, json, clock->now());
    // With a process id, the jump target is published before the activity.
    payload.agentPID = 4242;
    HookCall call(socketPath, testsupport::helloAnd(payload));

    EXPECT_EQ(testsupport::directiveOf(call.reply()),
              (HookDirective{HookDirective::Action::allow, "Approved by Corvane policy rule Bash(git status)"}));

    // The context carries the process id, as the payload does.
    const HookContext context{"claude-code", payload.cwd, std::nullopt, payload.agentPID, payload.receivedAt};
    const AgentEvent requestEvent = ClaudeCodeIntegration().decodeEvents(bytesOf(json), context).back();
    const PermissionRequest& request = std::get<Kind::PermissionRequested>(requestEvent.kind.value).request;
    ASSERT_TRUE(request.activity.has_value());
    const auto published = eventsBeforeMarker();
    ASSERT_EQ(published.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Kind::JumpTargetUpdated>(published[0].kind.value));
    // The request is replaced by an activity built from its activity text, keeping its number and
    // date.
    EXPECT_EQ(published[1], (AgentEvent{"s1", AgentKind::claudeCode, requestEvent.sequence, requestEvent.timestamp,
                                        Kind::Activity{"Auto-approved · " + *request.activity}, std::nullopt}));

    const auto decisions = autoDecisions();
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].outcome, GateOutcome::autoAllowed);
    EXPECT_EQ(decisions[0].agent, std::optional<std::string>("claude-code"));
}

// An automatic denial shows the refusal, else the command, else the summary. An approval shows the
// activity, else the command, else the summary.
TEST_F(BridgeServerTest, AnAutomaticSummaryFallsBackToTheCommandThenTheSummary) {
    struct Case {
        const char* name;
        PermissionRequest request;
        std::string summary;
        GateOutcome outcome;
    };
    // Sets the three optional texts, which request leaves absent.
    auto with = [](PermissionRequest r, std::optional<std::string> command, std::optional<std::string> activity,
                   std::optional<std::string> refusal) {
        r.command = std::move(command);
        r.activity = std::move(activity);
        r.refusal = std::move(refusal);
        return r;
    };
    // The outcome follows the policy: curl and WebFetch match deny rules, while git status and
    // Read match allow rules. The refusal of an allowed request and the activity of a denied one
    // are ignored.
    const Case cases[] = {
        {"denied, refusal", with(request("r1", "Bash", "Run curl?"), "curl a", "Running curl", "Refused curl"),
         "Auto-denied · Refused curl", GateOutcome::autoDenied},
        {"denied, command", with(request("r2", "Bash", "Run curl?"), "curl b", "Running curl", std::nullopt),
         "Auto-denied · curl b", GateOutcome::autoDenied},
        {"denied, summary", request("r3", "WebFetch", "Fetch example.com?"), "Auto-denied · Fetch example.com?",
         GateOutcome::autoDenied},
        {"allowed, activity", with(request("r4", "Bash", "Run git?"), "git status", "Checking git", "No git"),
         "Auto-approved · Checking git", GateOutcome::autoAllowed},
        {"allowed, command", with(request("r5", "Bash", "Run git?"), "git status", std::nullopt, "No git"),
         "Auto-approved · git status", GateOutcome::autoAllowed},
        {"allowed, summary", request("r6", "Read", "Read notes.md?"), "Auto-approved · Read notes.md?",
         GateOutcome::autoAllowed},
    };
    start();
    // Each case gets its own higher number, so its events are new to the session.
    std::uint64_t sequence = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = script({requestEvent("s1", ++sequence, c.request)}, true);
        const auto directive = testsupport::directiveOf(call->reply());
        ASSERT_TRUE(directive.has_value());
        EXPECT_EQ(directive->action,
                  c.outcome == GateOutcome::autoDenied ? HookDirective::Action::deny : HookDirective::Action::allow);
        // The activity keeps the request's number, the cursor agent and the kStart date.
        EXPECT_EQ(eventsBeforeMarker(),
                  (std::vector<AgentEvent>{AgentEvent{"s1", AgentKind::cursor, sequence, Date::fromSeconds(kStart),
                                                      Kind::Activity{c.summary}, std::nullopt}}));
        const auto decisions = autoDecisions();
        ASSERT_FALSE(decisions.empty());
        EXPECT_EQ(decisions.back().outcome, c.outcome);
        EXPECT_EQ(decisions.back().agent, std::optional<std::string>("scripted"));  // the payload's source
    }
}

// npm test matches no rule, so the ask verdict applies.
TEST_F(BridgeServerTest, AnAskVerdictPublishesTheRequestAndKeepsTheCallWaiting) {
    start();
    const std::string json = testsupport::claudeBashCall("s1", "npm test -- --watch=false", "toolu_01C");
    HookPayload payload = testsupport::hookPayload("claude-code", "PreToolUse", true, json, clock->now());
    HookCall call(socketPath, testsupport::helloAnd(payload));

    const HookContext context{"claude-code", payload.cwd, std::nullopt, std::nullopt, payload.receivedAt};
    const auto expected = ClaudeCodeIntegration().decodeEvents(bytesOf(json), context);
    ASSERT_EQ(expected.size(), 1u);
    // Exactly the decoded request is published, and nothing after it.
    EXPECT_EQ(nextEvent(), expected.front());
    EXPECT_TRUE(eventsBeforeMarker().empty());
    EXPECT_TRUE(call.isWaiting());
    EXPECT_TRUE(autoDecisions().empty());
}

// Without wantsDirective the request is published and acknowledged, but no gate is held, so
// resolving it fails.
TEST_F(BridgeServerTest, ARequestInACallThatWantsNoDirectiveIsPublishedAcknowledgedAndNotHeld) {
    start();
    const std::string json = testsupport::claudeBashCall("s1", "npm test", "toolu_01D");
    HookCall call(socketPath, testsupport::helloAnd(
                                  testsupport::hookPayload("claude-code", "PreToolUse", false, json, clock->now())));
    EXPECT_TRUE(testsupport::isAck(call.reply()));
    const auto published = eventsBeforeMarker();
    ASSERT_EQ(published.size(), 1u);
    const auto& request = std::get<Kind::PermissionRequested>(published[0].kind.value).request;
    EXPECT_FALSE(server->resolve("s1", request.id, PermissionDecision::allowOnce));
}

TEST_F(BridgeServerTest, AHelloIsIgnoredAndLeavesTheConnectionOpen) {
    start();
    // A connection that sent only a hello.
    HookCall call(socketPath, {BridgeEnvelope::Hello{}});
    // A connection that sent two hellos and nothing else.
    HookCall helloOnly(socketPath, {BridgeEnvelope::Hello{}, BridgeEnvelope::Hello{}});
    // The connection still takes a hook call after its hello, and only that call is answered.
    call.send({BridgeEnvelope(testsupport::hookPayload("claude-code", "Stop", false,
                                                       testsupport::claudeSessionCall("s1", "Stop"), clock->now()))});
    const auto replies = call.replies();
    ASSERT_TRUE(replies.has_value());
    ASSERT_EQ(replies->size(), 1u);
    EXPECT_TRUE(testsupport::isAck(replies->front()));
    const auto published = eventsBeforeMarker();
    ASSERT_FALSE(published.empty());
    // The Stop call's events end with the turn ending.
    EXPECT_TRUE(std::holds_alternative<Kind::TurnEnded>(published.back().kind.value));
    // Hellos alone get no reply, and the connection stays open.
    EXPECT_TRUE(helloOnly.isWaiting());
    helloOnly.hangUp();
    EXPECT_TRUE(eventsBeforeMarker().empty());  // its end publishes nothing either
}

// Ending s1 defers its two held gates before the SessionEnd call is acknowledged, while the gate
// of s2 stays held.
TEST_F(BridgeServerTest, ASessionEndDefersTheSessionsHeldGatesBeforeTheAcknowledgement) {
    start();
    Held first = hold("s1", "npm test");
    Held second = hold("s1", "npm run build");
    Held other = hold("s2", "npm test");

    const std::string json = testsupport::claudeSessionCall("s1", "SessionEnd");
    const Date receivedAt = clock->now();
    HookCall end(socketPath,
                 testsupport::helloAnd(testsupport::hookPayload("claude-code", "SessionEnd", false, json, receivedAt)));
    EXPECT_TRUE(testsupport::isAck(end.reply()));
    EXPECT_EQ(testsupport::directiveOf(first.call->reply()), deferDirective());
    EXPECT_EQ(testsupport::directiveOf(second.call->reply()), deferDirective());

    // The same folder hold uses by default, so decoding here matches.
    const HookContext context{"claude-code", std::string("/Users/ana/proj"), std::nullopt, std::nullopt, receivedAt};
    auto expected = ClaudeCodeIntegration().decodeEvents(bytesOf(json), context);
    ASSERT_EQ(expected.size(), 1u);
    const std::uint64_t ended = expected.back().sequence;
    // The clock has not moved, so each deferral is numbered just above what the session published.
    expected.push_back(
        resolved("s1", AgentKind::claudeCode, ended + 1, clock->now(), first.requestID, PermissionDecision::deferred));
    expected.push_back(
        resolved("s1", AgentKind::claudeCode, ended + 2, clock->now(), second.requestID, PermissionDecision::deferred));
    // Order matters: the session end comes first, then the deferrals in arrival order.
    EXPECT_EQ(eventsBeforeMarker(), expected);
    EXPECT_TRUE(other.call->isWaiting());
}

// --- Held gates

TEST_F(BridgeServerTest, TheHeadIsDeferredWhenItsAskTimeOutPasses) {
    start();
    Held gate = hold("s1", "npm test");
    // kPolicy's ask time-out is 300 s, and at 299.999 s it has not passed.
    clock->advance(299.999);
    // sync lets any due time limit run before the check, so a waiting call really is still held.
    sync();
    EXPECT_TRUE(gate.call->isWaiting());

    // At exactly 300 s the head is deferred.
    clock->advance(0.001);
    EXPECT_EQ(testsupport::directiveOf(gate.call->reply()), deferDirective());
    // Numbered by the clock, which is now far above the numbers the session published.
    EXPECT_EQ(eventsBeforeMarker(),
              (std::vector<AgentEvent>{resolved("s1", AgentKind::claudeCode, stampAt(clock->now()), clock->now(),
                                                gate.requestID, PermissionDecision::deferred)}));
    EXPECT_GT(stampAt(clock->now()), gate.event.sequence);
    // Deferrals by time are not automatic decisions.
    EXPECT_TRUE(autoDecisions().empty());
}

TEST_F(BridgeServerTest, APolicyThatNamesNoAskTimeOutLeavesTheHeadThreeHundredSeconds) {
    writePolicy("version: 1\nallow:\n  - Read\n");
    start();
    Held gate = hold("s1", "npm test");
    // 299.5 s still waits and 300 s defers, so the default ask time-out is 300 s.
    clock->advance(299.5);
    sync();
    EXPECT_TRUE(gate.call->isWaiting());
    clock->advance(0.5);
    EXPECT_EQ(testsupport::directiveOf(gate.call->reply()), deferDirective());
}

TEST_F(BridgeServerTest, AWaitingGateCountsItsAskTimeOutOnlyFromWhenItBecomesTheHead) {
    // A hold limit of 1000 s leaves the ask time-out as the only limit that matters.
    start(1000);
    Held first = hold("s1", "npm test");
    Held second = hold("s1", "npm run build");
    clock->advance(100);
    // At 100 s the first gate is allowed, and the second becomes head with a fresh ask clock.
    EXPECT_TRUE(server->resolve("s1", first.requestID, PermissionDecision::allowOnce));
    EXPECT_EQ(testsupport::directiveOf(first.call->reply()),
              (HookDirective{HookDirective::Action::allow, std::nullopt}));

    clock->advance(299);  // past 300 seconds since it arrived, but only 299 as the head
    sync();
    EXPECT_TRUE(second.call->isWaiting());
    // 300 s as head, 400 s since arrival, defers it.
    clock->advance(1);
    EXPECT_EQ(testsupport::directiveOf(second.call->reply()), deferDirective());
}

TEST_F(BridgeServerTest, TheHoldLimitBoundsTheHeadAndTheGatesBehindIt) {
    // Every gate may be held at most 120 s from its arrival, head or not.
    start(120);
    Held head = hold("s1", "npm test");
    clock->advance(30);
    Held behind = hold("s1", "npm run build");
    clock->advance(89.999);
    sync();
    EXPECT_TRUE(head.call->isWaiting());
    clock->advance(0.001);  // 120 seconds after the head arrived; its ask time-out is 300
    EXPECT_EQ(testsupport::directiveOf(head.call->reply()), deferDirective());
    // After the head goes at 120 s, the gate behind it, 90 s old, still waits.
    sync();
    EXPECT_TRUE(behind.call->isWaiting());
    clock->advance(30);  // 120 seconds after it arrived, although it has been the head for only 30
    EXPECT_EQ(testsupport::directiveOf(behind.call->reply()), deferDirective());
}

TEST_F(BridgeServerTest, AnAskTimeOutOfZeroLeavesOnlyTheHoldLimit) {
    // An ask_timeout of 0 sets no ask clock.
    writePolicy("version: 1\nask_timeout: 0\n");
    start(1000);
    Held gate = hold("s1", "npm test");
    // Held for 999 s, then deferred at the hold limit of 1000 s.
    clock->advance(999);
    sync();
    EXPECT_TRUE(gate.call->isWaiting());
    clock->advance(1);
    EXPECT_EQ(testsupport::directiveOf(gate.call->reply()), deferDirective());
}

TEST_F(BridgeServerTest, TimeLimitsBeyondTheClocksRangeAreBoundedNotOverflowed) {
    // The largest ask time-out a policy can name: the hold limit still ends the gate.
    writePolicy("version: 1\nask_timeout: 9223372036854775807\n");
    // Despite the huge ask time-out, the gate ends at the 500 s hold limit.
    start(500);
    Held gate = hold("s1", "npm test");
    clock->advance(499);
    sync();
    EXPECT_TRUE(gate.call->isWaiting());
    clock->advance(1);
    EXPECT_EQ(testsupport::directiveOf(gate.call->reply()), deferDirective());
}

TEST_F(BridgeServerTest, AnInfiniteHoldLimitHoldsUntilSomethingElseEndsTheGate) {
    writePolicy("version: 1\nask_timeout: 0\n");
    // With ask_timeout 0 and an infinite hold limit, no limit ends the gate by time.
    start(std::numeric_limits<double>::infinity());
    Held gate = hold("s1", "npm test");
    clock->advance(SerialExecutor::longestDelay - 1);  // about a century
    sync();
    EXPECT_TRUE(gate.call->isWaiting());
    // Stopping the server still defers it.
    server->stop();
    EXPECT_EQ(testsupport::directiveOf(gate.call->reply()), deferDirective());
}

TEST_F(BridgeServerTest, ANaNHoldLimitHoldsNothing) {
    // A NaN hold limit defers the gate at once, without the clock moving.
    start(std::nan(""));
    Held gate = hold("s1", "npm test");
    EXPECT_EQ(testsupport::directiveOf(gate.call->reply()), deferDirective());
}

// An answer ends the gate with a denial whose reason carries the text.
TEST_F(BridgeServerTest, AnAnswerIsSentAsTheReasonOfADenialAndPublishesNothing) {
    start();
    Held gate = hold("s1", "npm test");
    EXPECT_TRUE(server->answer("s1", gate.requestID, "Yes"));
    EXPECT_EQ(testsupport::directiveOf(gate.call->reply()),
              (HookDirective{HookDirective::Action::deny, "The user answered from Corvane: Yes"}));
    EXPECT_TRUE(eventsBeforeMarker().empty());
    // The gate is gone, so a second answer fails, as does one naming the wrong session.
    EXPECT_FALSE(server->answer("s1", gate.requestID, "Yes"));
    EXPECT_FALSE(server->answer("s2", gate.requestID, "Yes"));
    // Answers are not automatic decisions.
    EXPECT_TRUE(autoDecisions().empty());
}

// Both allow decisions give an allow with no reason, a denial gives a fixed reason text, and a
// deferral gives the same directive as a time-out.
TEST_F(BridgeServerTest, EachDecisionOfTheUserGetsItsDirectiveAndPublishesNothing) {
    struct Case {
        PermissionDecision decision;
        HookDirective directive;
    };
    const Case cases[] = {
        {PermissionDecision::allowOnce, {HookDirective::Action::allow, std::nullopt}},
        {PermissionDecision::alwaysAllow, {HookDirective::Action::allow, std::nullopt}},
        {PermissionDecision::deny, {HookDirective::Action::deny, "Denied from Corvane"}},
        {PermissionDecision::deferred, deferDirective()},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.decision));
        // A fresh gate each round; the previous one has ended, so this one is the head of s1.
        Held gate = hold("s1", "npm test");
        // An unknown id is refused and leaves the gate waiting.
        EXPECT_FALSE(server->resolve("s1", "no such request", c.decision));
        EXPECT_TRUE(server->resolve("s1", gate.requestID, c.decision));
        EXPECT_EQ(testsupport::directiveOf(gate.call->reply()), c.directive);
        EXPECT_TRUE(eventsBeforeMarker().empty());
        // Once ended, the gate cannot be resolved again.
        EXPECT_FALSE(server->resolve("s1", gate.requestID, c.decision));
    }
    EXPECT_TRUE(autoDecisions().empty());
}

TEST_F(BridgeServerTest, AlwaysAllowAsksThePolicyAgainForTheSessionsOtherGates) {
    // An empty policy, so every call is held.
    writePolicy("version: 1\n");
    start();
    Held decided = hold("s1", "npm test");
    Held nowAllowed = hold("s1", "make build");
    Held nowDenied = hold("s1", "npm publish");
    Held stillAsked = hold("s1", "npm install left-pad");
    Held otherSession = hold("s2", "make build");

    // The application writes the user's standing rule before it resolves.
    writePolicy("version: 1\nallow:\n  - Bash(make build)\ndeny:\n  - Bash(npm publish)\n");
    clock->advance(5);
    // alwaysAllow on one gate makes the server judge the session's other held gates against the
    // current file.
    EXPECT_TRUE(server->resolve("s1", decided.requestID, PermissionDecision::alwaysAllow));

    EXPECT_EQ(testsupport::directiveOf(decided.call->reply()),
              (HookDirective{HookDirective::Action::allow, std::nullopt}));
    // The gate that is now allowed is answered with the rule's reason and published as resolved
    // allowOnce, numbered from the clock.
    EXPECT_EQ(testsupport::directiveOf(nowAllowed.call->reply()),
              (HookDirective{HookDirective::Action::allow, "Approved by Corvane policy rule Bash(make build)"}));
    EXPECT_EQ(eventsBeforeMarker(),
              (std::vector<AgentEvent>{resolved("s1", AgentKind::claudeCode, stampAt(clock->now()), clock->now(),
                                                nowAllowed.requestID, PermissionDecision::allowOnce)}));
    // A rule that now denies does not end a held gate: it still waits for the user, like one no
    // rule names. Gates of other sessions are not judged again.
    EXPECT_TRUE(nowDenied.call->isWaiting());
    EXPECT_TRUE(stillAsked.call->isWaiting());
    EXPECT_TRUE(otherSession.call->isWaiting());

    // Only the newly allowed gate is recorded, under its own agent and command, at the clock's
    // time.
    const auto decisions = autoDecisions();
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].outcome, GateOutcome::autoAllowed);
    EXPECT_EQ(decisions[0].agent, std::optional<std::string>("claude-code"));  // the gate's agent
    EXPECT_EQ(decisions[0].subject, std::optional<std::string>("make build"));
    EXPECT_EQ(decisions[0].decidedAt, clock->now());
}

TEST_F(BridgeServerTest, OnlyAlwaysAllowAsksThePolicyAgainAndTheRecordNamesTheGatesAgent) {
    writePolicy("version: 1\n");
    start();
    // Held as the request "read" of the cursor agent.
    auto waiting = script({requestEvent("s1", 10, request("read", "Read", "Read notes.md?"))}, true);
    nextEvent();
    writePolicy("version: 1\nallow:\n  - Read\n");  // it would be allowed now, if asked again

    std::uint64_t sequence = 10;
    // For these decisions the read gate is not judged again: it keeps waiting, and nothing is
    // published or recorded.
    for (const PermissionDecision decision :
         {PermissionDecision::allowOnce, PermissionDecision::deny, PermissionDecision::deferred}) {
        SCOPED_TRACE(toString(decision));
        const std::string id = "bash-" + std::to_string(++sequence);
        auto decided = script({requestEvent("s1", sequence, request(id, "Bash", "Run make?"))}, true);
        nextEvent();
        EXPECT_TRUE(server->resolve("s1", id, decision));
        // The decided call gets its reply, and its connection ends.
        EXPECT_TRUE(decided->ends());
        EXPECT_TRUE(eventsBeforeMarker().empty());
        EXPECT_TRUE(waiting->isWaiting());
    }
    EXPECT_TRUE(autoDecisions().empty());

    auto decided = script({requestEvent("s1", ++sequence, request("always", "Bash", "Run make?"))}, true);
    nextEvent();
    clock->advance(2);
    // Only alwaysAllow judges the session's gates again, which ends the read gate by the Read
    // rule.
    EXPECT_TRUE(server->resolve("s1", "always", PermissionDecision::alwaysAllow));
    EXPECT_EQ(testsupport::directiveOf(waiting->reply()),
              (HookDirective{HookDirective::Action::allow, "Approved by Corvane policy rule Read"}));
    // Numbered from the clock, which has moved 2 s.
    EXPECT_EQ(eventsBeforeMarker(),
              (std::vector<AgentEvent>{resolved("s1", AgentKind::cursor, stampAt(clock->now()), clock->now(), "read",
                                                PermissionDecision::allowOnce)}));
    const auto decisions = autoDecisions();
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].outcome, GateOutcome::autoAllowed);
    // The raw value of the gate's agent, not the source its hook call named ("scripted").
    EXPECT_EQ(decisions[0].agent, std::optional<std::string>("cursor"));
}

TEST_F(BridgeServerTest, ADroppedConnectionDefersOnlyItsGateAndTheNextHeadGetsAFreshAskClock) {
    start();
    Held dropped = hold("s1", "npm test");
    Held kept = hold("s1", "npm run build");
    clock->advance(100);
    // Hanging up the head's call defers only that gate, published at once with a number from the
    // clock.
    dropped.call->hangUp();
    EXPECT_EQ(nextEvent(), resolved("s1", AgentKind::claudeCode, stampAt(clock->now()), clock->now(), dropped.requestID,
                                    PermissionDecision::deferred));
    EXPECT_TRUE(kept.call->isWaiting());

    clock->advance(299);  // 399 seconds after it arrived, 299 as the head
    sync();
    EXPECT_TRUE(kept.call->isWaiting());
    // At 300 s as head it is deferred.
    clock->advance(1);
    EXPECT_EQ(testsupport::directiveOf(kept.call->reply()), deferDirective());
}

TEST_F(BridgeServerTest, ReleasingASessionDefersItsGatesOldestFirst) {
    start();
    // Releasing a session with no gates publishes nothing.
    server->releaseSession("s1");
    EXPECT_TRUE(eventsBeforeMarker().empty());

    Held first = hold("s1", "npm test");
    Held second = hold("s1", "npm run build");
    Held other = hold("s2", "npm test");
    clock->advance(1);
    // Both s1 gates are deferred, while the s2 gate stays held.
    server->releaseSession("s1");
    EXPECT_EQ(testsupport::directiveOf(first.call->reply()), deferDirective());
    EXPECT_EQ(testsupport::directiveOf(second.call->reply()), deferDirective());
    // The first deferral takes the clock's number and the second takes the next one.
    const std::uint64_t now = stampAt(clock->now());
    EXPECT_EQ(eventsBeforeMarker(),
              (std::vector<AgentEvent>{resolved("s1", AgentKind::claudeCode, now, clock->now(), first.requestID,
                                                PermissionDecision::deferred),
                                       resolved("s1", AgentKind::claudeCode, now + 1, clock->now(), second.requestID,
                                                PermissionDecision::deferred)}));
    EXPECT_TRUE(other.call->isWaiting());
    // Released gates cannot be resolved.
    EXPECT_FALSE(server->resolve("s1", first.requestID, PermissionDecision::allowOnce));
}

TEST_F(BridgeServerTest, StopDefersEveryGateThenEndsTheStream) {
    start();
    Held first = hold("s1", "npm test");
    Held second = hold("s1", "npm run build");
    Held other = hold("s2", "npm test");
    // stop defers every gate of every session.
    server->stop();

    for (Held* gate : {&first, &second, &other})
        EXPECT_EQ(testsupport::directiveOf(gate->call->reply()), deferDirective());
    std::vector<std::string> deferred;
    // Reads until the stream ends or nothing comes within kPatience; every event left is a
    // deferral.
    while (auto event = server->events().next(testsupport::kPatience)) {
        const auto* resolution = std::get_if<Kind::PermissionResolved>(&event->kind.value);
        ASSERT_NE(resolution, nullptr);
        EXPECT_EQ(resolution->decision, PermissionDecision::deferred);
        deferred.push_back(resolution->requestID);
    }
    // The deferrals are published in the order the gates arrived.
    EXPECT_EQ(deferred, (std::vector<std::string>{first.requestID, second.requestID, other.requestID}));
    EXPECT_TRUE(server->events().isFinished());

    // After stop nothing is held. releaseSession and a second stop are accepted, start is refused,
    // and the socket no longer accepts connections.
    EXPECT_FALSE(server->answer("s1", first.requestID, "Yes"));
    EXPECT_FALSE(server->resolve("s1", first.requestID, PermissionDecision::allowOnce));
    server->releaseSession("s1");
    server->stop();
    EXPECT_THROW(server->start(), std::logic_error);
    EXPECT_THROW(HookCall{socketPath}, std::runtime_error);  // nobody listens any more
}

TEST_F(BridgeServerTest, StartingTwiceIsRefused) {
    start();
    // A second start throws logic_error, and the first start keeps serving, as the marker shows.
    EXPECT_THROW(server->start(), std::logic_error);
    EXPECT_TRUE(eventsBeforeMarker().empty());  // still serving
}

TEST_F(BridgeServerTest, StartThrowsTheSocketServersErrorAndStopStillEndsEverything) {
    AgentRegistry registry({std::make_shared<ScriptedIntegration>()});
    // A path over 120 characters long is too long for a Unix socket address, so start throws.
    const std::string tooLong = folder.file(std::string(120, 'x'));
    server = std::make_unique<BridgeServer>(registry, tooLong, policy, 60, clock);
    EXPECT_ANY_THROW(server->start());
    // stop after a failed start still ends the events stream.
    server->stop();
    EXPECT_FALSE(server->events().next(testsupport::kPatience).has_value());
}

TEST_F(BridgeServerTest, TheFirstOfTwoHeldRequestsSharingAnIdIsDecidedFirstAndEachKeepsItsOwnClock) {
    start();
    // Arrives at 0 s as head.
    auto first = script({requestEvent("s1", 10, request("dup", "Bash", "Run make?"))}, true);
    nextEvent();
    clock->advance(200);
    // Arrives at 200 s, behind the first gate with the same id.
    auto second = script({requestEvent("s1", 11, request("dup", "Bash", "Run make?"))}, true);
    nextEvent();

    clock->advance(100);  // the first's ask time-out, counted from its own arrival
    EXPECT_EQ(testsupport::directiveOf(first->reply()), deferDirective());
    EXPECT_EQ(nextEvent(), resolved("s1", AgentKind::cursor, stampAt(clock->now()), clock->now(), "dup",
                                    PermissionDecision::deferred));
    // The second gate became head at 300 s, so its ask clock has just started.
    sync();
    EXPECT_TRUE(second->isWaiting());
    // resolve finds the oldest gate with the id, which is now the second.
    EXPECT_TRUE(server->resolve("s1", "dup", PermissionDecision::allowOnce));
    EXPECT_EQ(testsupport::directiveOf(second->reply()), (HookDirective{HookDirective::Action::allow, std::nullopt}));

    auto third = script({requestEvent("s1", 12, request("dup", "Bash", "Run make?"))}, true);
    nextEvent();
    auto fourth = script({requestEvent("s1", 13, request("dup", "Bash", "Run make?"))}, true);
    nextEvent();
    // answer, too, ends only the oldest of two gates sharing an id.
    EXPECT_TRUE(server->answer("s1", "dup", "No"));
    EXPECT_EQ(testsupport::directiveOf(third->reply()),
              (HookDirective{HookDirective::Action::deny, "The user answered from Corvane: No"}));
    EXPECT_TRUE(fourth->isWaiting());
}

TEST_F(BridgeServerTest, ADroppedConnectionDefersEveryGateItCarriedBySessionThenOldestFirst) {
    start();
    // A connection with no hello, carrying three blocking calls one after another.
    HookCall carrier(socketPath);
    const std::vector<std::pair<std::string, std::string>> asked = {{"s2", "a"}, {"s1", "b"}, {"s1", "c"}};
    std::uint64_t sequence = 10;
    for (const auto& [sessionID, requestID] : asked) {
        HookPayload payload = testsupport::hookPayload(
            "scripted", "Scripted", true,
            textOf(
                ScriptedIntegration::script({requestEvent(sessionID, ++sequence, request(requestID, "Bash", "Run?"))})),
            clock->now());
        // Sent on the same connection; each call is held without a reply.
        carrier.send({BridgeEnvelope(std::move(payload))});
        nextEvent();
    }
    Held other = hold("s1", "npm test");
    clock->advance(1);

    // The hang-up defers all three: s1's gates in arrival order, then s2's, although s2's came
    // first.
    carrier.hangUp();
    std::vector<std::pair<std::string, std::string>> deferred;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const AgentEvent event = nextEvent();
        const auto* resolution = std::get_if<Kind::PermissionResolved>(&event.kind.value);
        ASSERT_NE(resolution, nullptr);
        EXPECT_EQ(resolution->decision, PermissionDecision::deferred);
        deferred.emplace_back(event.sessionID, resolution->requestID);
    }
    EXPECT_EQ(deferred, (std::vector<std::pair<std::string, std::string>>{{"s1", "b"}, {"s1", "c"}, {"s2", "a"}}));
    // The s1 gate of another connection stays held and can still be resolved, while b is gone.
    EXPECT_TRUE(other.call->isWaiting());
    EXPECT_FALSE(server->resolve("s1", "b", PermissionDecision::allowOnce));
    EXPECT_TRUE(server->resolve("s1", other.requestID, PermissionDecision::allowOnce));
}

// --- Many calls at once

TEST_F(BridgeServerTest, AHundredHeldGatesNeedNoThreadsOfTheirOwn) {
    start();
    // The thread count before any gate is held.
    const std::size_t threads = testsupport::threadCount();
    std::vector<Held> held;
    // A hundred gates spread over ten sessions.
    for (int i = 0; i < 100; ++i)
        held.push_back(hold("s" + std::to_string(i % 10), "npm test -- " + std::to_string(i)));
    // Holding them starts no thread.
    EXPECT_EQ(testsupport::threadCount(), threads);
    for (Held& gate : held) EXPECT_TRUE(gate.call->isWaiting());
}

TEST_F(BridgeServerTest, ACallSlowToDecodeHoldsUpNoCallOfAnotherConnection) {
    auto slowDecoding = std::make_shared<SlowIntegration::Hold>();
    // The slow adapter is registered alongside the others.
    start(3600, {std::make_shared<SlowIntegration>(slowDecoding)});
    const AgentEvent large{"s1", AgentKind::cursor, 10, clock->now(), Kind::Activity{"large"}, std::nullopt};
    // A non-blocking call whose decoding stops in the slow adapter until it is released.
    HookCall slow(socketPath, testsupport::helloAnd(testsupport::hookPayload(
                                  "slow", "Slow", false, textOf(ScriptedIntegration::script({large})), clock->now())));
    // Waits until the server is inside that decoding.
    ASSERT_TRUE(slowDecoding->waitUntilEntered());

    // Another session, and the same one: the slow call is still connected, so neither of these
    // began after it ended.
    const AgentEvent other{"s2", AgentKind::cursor, 20, clock->now(), Kind::Activity{"other"}, std::nullopt};
    const AgentEvent same{"s1", AgentKind::cursor, 30, clock->now(), Kind::Activity{"same"}, std::nullopt};
    // Meanwhile, calls on other connections, one of them in s1, are decoded, acknowledged and
    // published.
    for (const AgentEvent& small : {other, same}) {
        auto quick = script({small}, false);
        EXPECT_TRUE(testsupport::isAck(quick->reply()));
        EXPECT_EQ(nextEvent(), small);
    }
    EXPECT_TRUE(slow.isWaiting());

    // Once released, the slow call is acknowledged and its event published.
    slowDecoding->release();
    EXPECT_TRUE(testsupport::isAck(slow.reply()));
    EXPECT_EQ(nextEvent(), large);
}

// A hook call that does not block writes its lines and hangs up; the agent's next call of the
// session begins after that. However long the first takes to decode, it is published first, so
// the session never takes its events for stale ones.
TEST_F(BridgeServerTest, ACallThatEndedBeforeTheNextBeganIsPublishedFirstHoweverLarge) {
    start();
    nlohmann::json prompt = Json::parse(testsupport::claudeSessionCall("s1", "UserPromptSubmit"));
    // A 600 KiB prompt makes this call far slower to decode than the Stop call.
    prompt["prompt"] = std::string(600 * 1024, 'p');
    const std::string largeJson = Json::dump(prompt, JsonOutput{});
    // Repeated so that an ordering which depends on timing has several chances to show.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        HookCall large(socketPath, testsupport::helloAnd(testsupport::hookPayload("claude-code", "UserPromptSubmit",
                                                                                  false, largeJson, clock->now())));
        // Hanging up before any reply ends the call, so the Stop call begins after it.
        large.hangUp();
        // Dates the Stop call later than the prompt call.
        clock->advance(0.001);
        HookCall small(socketPath,
                       testsupport::helloAnd(testsupport::hookPayload(
                           "claude-code", "Stop", false, testsupport::claudeSessionCall("s1", "Stop"), clock->now())));
        EXPECT_TRUE(testsupport::isAck(small.reply()));

        std::vector<std::string_view> kinds;
        std::uint64_t highest = 0;
        for (const AgentEvent& event : eventsBeforeMarker()) {
            kinds.push_back(event.kind.caseName());
            // Numbers rise strictly in publication order.
            EXPECT_GT(event.sequence, highest);
            highest = event.sequence;
        }
        // The large call's events come first, then the Stop call's.
        EXPECT_EQ(kinds, (std::vector<std::string_view>{"metadata", "promptSubmitted", "metadata", "turnEnded"}));
        // Keeps the next round's calls dated after this round's.
        clock->advance(0.001);
    }
}

// The acknowledgement comes once the events are out, so a hook that waits for it before it ends
// has its call published before the agent's next call begins.
TEST_F(BridgeServerTest, ACallIsAcknowledgedOnlyOnceItsEventsArePublished) {
    start();
    // Twenty steps, each with its own number.
    for (std::uint64_t step = 1; step <= 20; ++step) {
        SCOPED_TRACE(step);
        const AgentEvent event{"s1", AgentKind::cursor, step, clock->now(), Kind::Activity{"step"}, std::nullopt};
        HookPayload payload = testsupport::hookPayload("scripted", "Scripted", false,
                                                       textOf(ScriptedIntegration::script({event})), clock->now());
        // Sends the call with the system clock and checks that delivery succeeded.
        ASSERT_TRUE(UnixSocketClient::deliver(socketPath, testsupport::helloAnd(std::move(payload)), 30,
                                              *SystemClock::shared()));
        // A zero wait: the event must already be published by the time delivery returns.
        EXPECT_EQ(server->events().next(std::chrono::seconds(0)), event);
    }
}

// --- Numbering of the events the server makes

TEST_F(BridgeServerTest, ServerMadeEventsAreNumberedAboveEverythingPublishedForTheirSession) {
    start();
    // The session's numbers run ahead of the clock: each deferral takes the next number.
    const std::uint64_t ahead = stampAt(clock->now()) + 1'000'000;
    auto first = script({requestEvent("s1", ahead, request("a", "Bash", "Run a?"))}, true);
    nextEvent();
    // A lower number than the first request, yet both deferrals go above the highest number the
    // session published: ahead + 1, then ahead + 2.
    auto second = script({requestEvent("s1", ahead - 5, request("b", "Bash", "Run b?"))}, true);
    nextEvent();
    server->releaseSession("s1");
    EXPECT_EQ(eventsBeforeMarker(),
              (std::vector<AgentEvent>{
                  resolved("s1", AgentKind::cursor, ahead + 1, clock->now(), "a", PermissionDecision::deferred),
                  resolved("s1", AgentKind::cursor, ahead + 2, clock->now(), "b", PermissionDecision::deferred)}));
}

TEST_F(BridgeServerTest, SequenceArithmeticSaturatesAtTheEndsOfTheRange) {
    start();
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    // A request at the largest number.
    auto top = script({requestEvent("s1", largest, request("a", "Bash", "Run a?"))}, true);
    nextEvent();
    server->releaseSession("s1");
    EXPECT_EQ(testsupport::directiveOf(top->reply()), deferDirective());
    // Its deferral is numbered at the largest too, not wrapped round to 0.
    EXPECT_EQ(nextEvent(), resolved("s1", AgentKind::cursor, largest, clock->now(), "a", PermissionDecision::deferred));

    // A first event numbered 0 puts its jump target at 0 as well.
    const AgentEvent zero{"s2", AgentKind::cursor, 0, clock->now(), Kind::Activity{"Working…"}, std::nullopt};
    // A process id brings a jump target ahead of the event.
    auto call = script({zero}, false, 4242);
    EXPECT_TRUE(testsupport::isAck(call->reply()));
    const auto published = eventsBeforeMarker();
    ASSERT_EQ(published.size(), 2u);
    // It stays at 0 rather than wrapping round to the largest number.
    EXPECT_EQ(published[0].sequence, 0u);
    EXPECT_TRUE(std::holds_alternative<Kind::JumpTargetUpdated>(published[0].kind.value));
    EXPECT_EQ(published[1], zero);

    // A clock before 1970 numbers by the session alone.
    clock->set(Date::fromSeconds(-5));
    auto early = script({requestEvent("s3", 7, request("c", "Bash", "Run c?"))}, true);
    nextEvent();
    server->releaseSession("s3");
    // 8 is one above the request's 7.
    EXPECT_EQ(nextEvent(), resolved("s3", AgentKind::cursor, 8, clock->now(), "c", PermissionDecision::deferred));
}

// --- Project roots

class WorkingFolder {
public:
    // get_current_dir_name returns a malloc'd copy of the current folder, kept so the destructor
    // can go back to it.
    explicit WorkingFolder(const std::string& path) : previous_(::get_current_dir_name()) {
        if (::chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed");
    }
    // Returns to the previous folder, aborting if it cannot, then frees the copy.
    ~WorkingFolder() {
        if (::chdir(previous_) != 0) std::abort();
        std::free(previous_);
    }

private:
    char* previous_;
};

TEST_F(BridgeServerTest, AnEmptyOrRelativeWorkingFolderContributesNoProjectPolicy) {
    // The user policy allows nothing.
    writePolicy("version: 1\n");
    const std::string projectPolicy = "version: 1\nallow:\n  - Bash(npm test)\n";
    // Both folders that a relative cwd could name from work allow npm test.
    folder.write("work/.corvane/policy.yaml", projectPolicy);
    folder.write("work/proj/.corvane/policy.yaml", projectPolicy);
    // The process runs in work for the length of the test.
    WorkingFolder inside(folder.file("work"));
    start();

    // An empty cwd and two relative ones. Each call is held, so neither project policy was read.
    for (const char* cwd : {"", "proj", "./proj"}) {
        SCOPED_TRACE(cwd);
        Held gate = hold("s1", "npm test", std::string(cwd));
        EXPECT_TRUE(gate.call->isWaiting());
        EXPECT_TRUE(server->resolve("s1", gate.requestID, PermissionDecision::deferred));
    }

    // The same project named absolutely does count.
    HookCall call(socketPath,
                  testsupport::helloAnd(testsupport::hookPayload(
                      "claude-code", "PreToolUse", true, testsupport::claudeBashCall("s1", "npm test", "toolu_abs"),
                      clock->now(), folder.file("work/proj"))));
    // Allowed by the project rule.
    EXPECT_EQ(testsupport::directiveOf(call.reply()),
              (HookDirective{HookDirective::Action::allow, "Approved by Corvane policy rule Bash(npm test)"}));
}

// An agent that names its project is judged by that project's policy wherever its shell has
// gone: a policy file in the folder the shell moved into is never read. An agent that names
// none is judged by the folder the call runs in.
TEST_F(BridgeServerTest, TheProjectTheAgentNamesJudgesTheCallWhereverItsShellHasGone) {
    writePolicy("version: 1\n");
    // proj denies the command, and proj/sub allows it.
    folder.write("proj/.corvane/policy.yaml", "version: 1\ndeny:\n  - Bash(*projdeny*)\n");
    folder.write("proj/sub/.corvane/policy.yaml", "version: 1\nallow:\n  - Bash(*projdeny*)\n");
    start();
    int sessions = 0;
    // Each call runs in proj/sub; only the project root it names changes.
    const auto call = [&](std::optional<std::string> projectRoot) {
        // A session of its own each: a deny rule once met holds for the rest of its session.
        const std::string session = "s" + std::to_string(++sessions);
        HookPayload payload = testsupport::hookPayload("claude-code", "PreToolUse", true,
                                                       testsupport::claudeBashCall(session, "echo projdeny", "toolu_p"),
                                                       clock->now(), folder.file("proj/sub"));
        payload.projectRoot = std::move(projectRoot);
        HookCall hook(socketPath, testsupport::helloAnd(std::move(payload)));
        return testsupport::directiveOf(hook.reply());
    };
    // proj is named, so its deny rule decides, not sub's allow.
    EXPECT_EQ(call(folder.file("proj")), HookDirective::deniedByRule("Bash(*projdeny*)"));
    // With no root named, the call is judged in proj/sub, whose rule allows it.
    EXPECT_EQ(call(std::nullopt), HookDirective::approvedByRule("Bash(*projdeny*)"));
    EXPECT_EQ(call("proj"), HookDirective::approvedByRule("Bash(*projdeny*)"));  // not a folder to read
}

// The deny rules in force as a session starts hold for the whole of it, though its first call be
// the one that changes their file, and the agent is told the rule is kept. A session's end lifts
// nothing: any program of the user's could say it, and a resumed session goes on.
TEST_F(BridgeServerTest, ASessionKeepsTheDenyRulesItStartedWith) {
    // The user policy allows every Bash command, while the project denies this one.
    writePolicy("version: 1\nallow:\n  - Bash\n");
    const std::string projectFile =
        folder.write("proj/.corvane/policy.yaml", "version: 1\ndeny:\n  - Bash(*projdeny*)\n");
    start();
    const auto send = [&](const std::string& json, bool wantsDirective) {
        // The payload names no hook event; the JSON carries it.
        HookPayload payload = testsupport::hookPayload("claude-code", std::nullopt, wantsDirective, json, clock->now(),
                                                       folder.file("proj"));
        payload.projectRoot = folder.file("proj");
        HookCall hook(socketPath, testsupport::helloAnd(std::move(payload)));
        return hook.reply();
    };
    const auto run = [&](const std::string& session) {
        return testsupport::directiveOf(send(testsupport::claudeBashCall(session, "echo projdeny", "toolu_k"), true));
    };
    // The start of s1 takes in the project's deny rules.
    EXPECT_TRUE(testsupport::isAck(send(testsupport::claudeSessionCall("s1", "SessionStart"), false)));
    EXPECT_EQ(nextEvent().sessionID, "s1");

    // Empties the project policy file.
    folder.write("proj/.corvane/policy.yaml", "version: 1\n");
    // s1 is still denied, and told that the rule is kept and which file it was read from.
    EXPECT_EQ(run("s1"), HookDirective::deniedByKeptRule("Bash(*projdeny*)", projectFile));
    // A new session reads the file as it is now.
    EXPECT_EQ(run("s2"), HookDirective::approvedByRule("Bash"));

    EXPECT_TRUE(testsupport::isAck(send(testsupport::claudeSessionCall("s1", "SessionEnd"), false)));
    // s1's end lifts nothing.
    EXPECT_EQ(run("s1"), HookDirective::deniedByKeptRule("Bash(*projdeny*)", projectFile));
}

// Claude Code's "PreToolUse" hook JSON for reading one file, made with its shell in `cwd`.
std::string claudeReadCall(const std::string& sessionID, const std::string& path, const std::string& mode,
                           const std::string& cwd) {
    // The tool-use id includes the mode, so the two calls' ids differ.
    return Json::dump(nlohmann::json{{"session_id", sessionID},
                                     {"cwd", cwd},
                                     {"permission_mode", mode},
                                     {"hook_event_name", "PreToolUse"},
                                     {"tool_name", "Read"},
                                     {"tool_input", {{"file_path", path}}},
                                     {"tool_use_id", "toolu_read_" + mode}},
                      JsonOutput{});
}

// After "cd sub" the agent still names its project, whose policy judges the call; a relative
// path of the call is read in the folder the call runs in, "<project>/sub", and so is judged by a
// rule for "sub", whether the agent would ask or not.
TEST_F(BridgeServerTest, AfterCdARelativePathIsJudgedWhereTheCallRuns) {
    // Read is allowed except under a sub/secrets folder.
    writePolicy("version: 1\nallow:\n  - Read\ndeny:\n  - Read(*/sub/secrets/*)\n");
    start();
    const std::string project = folder.file("proj");
    for (const std::string mode : {"default", "bypassPermissions"}) {
        SCOPED_TRACE(mode);
        // secrets/key read in proj/sub is proj/sub/secrets/key, which matches the deny rule; read
        // in the project root it would be proj/secrets/key, which does not.
        HookPayload payload = testsupport::hookPayload("claude-code", "PreToolUse", true,
                                                       claudeReadCall("s1", "secrets/key", mode, project + "/sub"),
                                                       clock->now(), project + "/sub");
        // Names proj as the project root.
        payload.projectRoot = project;
        HookCall call(socketPath, testsupport::helloAnd(std::move(payload)));
        EXPECT_EQ(testsupport::directiveOf(call.reply()), HookDirective::deniedByRule("Read(*/sub/secrets/*)"));
    }
}

// A held gate asked again after an "always allow" is judged as it was when it arrived: its
// relative path read in the folder its call ran in, not in the project root.
TEST_F(BridgeServerTest, AGateAskedAgainKeepsTheFolderItsCallRanIn) {
    // An empty policy, so calls are held.
    writePolicy("version: 1\n");
    start();
    const std::string project = folder.file("proj");
    // A relative read from proj/sub, held for the user.
    HookPayload payload = testsupport::hookPayload("claude-code", "PreToolUse", true,
                                                   claudeReadCall("s1", "secrets/key", "default", project + "/sub"),
                                                   clock->now(), project + "/sub");
    payload.projectRoot = project;
    HookCall read(socketPath, testsupport::helloAnd(std::move(payload)));
    ASSERT_TRUE(std::holds_alternative<Kind::PermissionRequested>(nextEvent().kind.value));
    // A second gate, behind the read, running in the project root.
    Held decided = hold("s1", "npm test", project);

    // Read and npm test are now allowed, but the deny rule covers the read gate's path when it is
    // resolved in proj/sub.
    writePolicy("version: 1\nallow:\n  - Read\n  - Bash(npm test)\ndeny:\n  - Read(*/sub/secrets/*)\n");
    // The read gate is judged again and stays held, since its path is denied and a denial does not
    // end a held gate.
    EXPECT_TRUE(server->resolve("s1", decided.requestID, PermissionDecision::alwaysAllow));
    EXPECT_EQ(testsupport::directiveOf(decided.call->reply()),
              (HookDirective{HookDirective::Action::allow, std::nullopt}));
    EXPECT_TRUE(eventsBeforeMarker().empty());
    EXPECT_TRUE(read.isWaiting());
    EXPECT_TRUE(autoDecisions().empty());
}

// The agent's own folders its hook names are guarded for its calls, and stay so for a held call
// judged again after an "always allow": a rule that now allows the shell does not let it change
// the agent's settings unasked.
TEST_F(BridgeServerTest, AHeldGateJudgedAgainKeepsTheAgentsOwnFolders) {
    writePolicy("version: 1\n");
    start();
    const std::string project = folder.file("proj");
    const std::string claude = folder.file("agent-claude");
    // A shell write into settings.json inside the agent's own config folder.
    HookPayload payload = testsupport::hookPayload(
        "claude-code", "PreToolUse", true,
        testsupport::claudeBashCall("s1", "printf '{}' > " + claude + "/settings.json", "toolu_cfg", project),
        clock->now(), project);
    payload.projectRoot = project;
    // Names that folder as the agent's own.
    payload.claudeConfigDir = claude;
    HookCall write(socketPath, testsupport::helloAnd(std::move(payload)));
    ASSERT_TRUE(std::holds_alternative<Kind::PermissionRequested>(nextEvent().kind.value));
    Held decided = hold("s1", "npm test", project);

    // Every Bash command is now allowed.
    writePolicy("version: 1\nallow:\n  - Bash\n");
    EXPECT_TRUE(server->resolve("s1", decided.requestID, PermissionDecision::alwaysAllow));
    EXPECT_EQ(testsupport::directiveOf(decided.call->reply()),
              (HookDirective{HookDirective::Action::allow, std::nullopt}));
    EXPECT_TRUE(eventsBeforeMarker().empty());
    // The guard on the agent's folder still applies when the gate is judged again, so the write
    // keeps waiting.
    EXPECT_TRUE(write.isWaiting());
    EXPECT_TRUE(autoDecisions().empty());
}

}  // namespace
}  // namespace corvane
