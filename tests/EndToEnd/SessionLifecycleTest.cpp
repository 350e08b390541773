// Whole agent sessions as the companion sees them: the real hook tool relays realistic Claude
// Code and Codex hook calls to a real bridge server, and every event it publishes is applied, in
// order, to one session list as the application does. The tests then read the list the user sees.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "EndToEnd/HostProcess.h"
#include "Foundation/Json.h"
#include "Foundation/ProcessRunner.h"
#include "Integrations/AgentIntegration.h"
#include "Integrations/AgentRegistry.h"
#include "Model/AgentEvent.h"
#include "Sessions/SessionState.h"
#include "Support/BridgeTestSupport.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testsupport::HostProcess;

class SessionLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write(".corvane/policy.yaml",
                     "version: 1\n"
                     "ask_timeout: 300\n"
                     "allow:\n"
                     "  - Read\n"
                     "  - Bash(git status)\n"
                     "deny:\n"
                     "  - Bash(git push *)\n");
        folder.write("code/shop/README.md", "# shop\n");
        project = folder.file("code/shop");
        host = std::make_unique<HostProcess>(std::vector<std::string>{"3600"}, environment());
        ASSERT_TRUE(host->ready());
    }

    std::vector<std::string> environment() const {
        return {"HOME=" + folder.path(), "PWD=" + project, "PATH=/usr/bin:/bin"};
    }

    // One hook call as the agent makes it, in the background.
    std::future<std::string> call(const std::string& agent, nlohmann::json hook) {
        ProcessRequest request;
        request.executable = CORVANE_HOOK_PROGRAM;
        request.arguments = {"--source", agent, "--event", hook["hook_event_name"].get<std::string>()};
        request.environment = environment();
        request.standardInput = bytesOf(Json::dump(hook, JsonOutput{}));
        request.timeoutSeconds = 120;  // a safety net only
        return std::async(std::launch::async, [request] {
            const ProcessResult result = ProcessRunner::system().run(request);
            EXPECT_EQ(result.exitStatus, 0);
            return textOf(result.standardOutput);
        });
    }
    // One hook call, waiting for it to end and for the host to publish what it reports, so that
    // the next call never overtakes it and nothing is left unread when the host stops.
    std::string run(const std::string& agent, const nlohmann::json& hook) {
        const std::string output = call(agent, hook).get();
        awaitReport(agent, hook, output);
        return output;
    }

    void awaitReport(const std::string& agent, const nlohmann::json& hook, const std::string& output) {
        const AgentIntegration& adapter = *AgentRegistry::shared().bySource.at(agent);
        const std::string sessionID = hook["session_id"].get<std::string>();
        const std::string event = hook["hook_event_name"].get<std::string>();
        if (adapter.isBlocking(event)) {
            // Answered at once, the call was settled by the policy and reported as such.
            if (output.empty()) return;
            waitFor([&](const nlohmann::json& e) {
                return e["sessionID"] == sessionID && e["kind"].contains("activity") &&
                       e["kind"]["activity"]["summary"].get<std::string>().starts_with("Auto-");
            });
            return;
        }
        // A call that does not wait is reported as its events, the last of them published last.
        const auto events = adapter.decodeEvents(bytesOf(Json::dump(hook, JsonOutput{})),
                                                 HookContext{agent, project, std::nullopt, std::nullopt, Date{}});
        if (events.empty()) return;
        const std::string last(events.back().kind.caseName());
        waitFor([&](const nlohmann::json& e) { return e["sessionID"] == sessionID && e["kind"].contains(last); });
    }

    // Claude Code's hook JSON: the keys every call carries, then the event's own.
    nlohmann::json claude(const std::string& sessionID, const std::string& event, nlohmann::json extra = {}) const {
        nlohmann::json hook{{"session_id", sessionID},
                            {"transcript_path", folder.path() + "/.claude/projects/-code-shop/" + sessionID + ".jsonl"},
                            {"cwd", project},
                            {"permission_mode", "default"},
                            {"hook_event_name", event}};
        if (extra.is_object()) hook.update(extra);
        return hook;
    }
    nlohmann::json bash(const std::string& sessionID, const std::string& event, const std::string& command,
                        const std::string& toolUseID) const {
        return claude(sessionID, event,
                      {{"tool_name", "Bash"},
                       {"tool_input", {{"command", command}, {"description", "Runs " + command}}},
                       {"tool_use_id", toolUseID}});
    }

    // Waits for a published event that matches, applying it and everything before it.
    nlohmann::json waitFor(const std::function<bool(const nlohmann::json&)>& matches) {
        while (auto event = host->event()) {
            applyEvent(*event);
            if (matches(*event)) return *event;
        }
        ADD_FAILURE() << "the host published no matching event";
        return {};
    }
    nlohmann::json waitForRequest(const std::string& sessionID) {
        return waitFor([&](const nlohmann::json& e) {
            return e["sessionID"] == sessionID && e["kind"].contains("permissionRequested");
        });
    }
    static std::string requestID(const nlohmann::json& event) {
        return event["kind"]["permissionRequested"]["_0"]["id"].get<std::string>();
    }

    // The user decides a card: the server answers the agent, and the application, which made the
    // decision, applies it to its own list (the server publishes nothing for it).
    void decide(const std::string& sessionID, const std::string& requestID, PermissionDecision decision) {
        host->command("resolve " + sessionID + " " + requestID + " " + std::string(toString(decision)));
        EXPECT_EQ(host->status(), "resolve true");
        const AgentSession& decided = session(sessionID);
        state.apply(AgentEvent{sessionID, decided.agent, decided.lastSequence, decided.lastActivity,
                               AgentEvent::Kind::PermissionResolved{requestID, decision}, std::nullopt});
    }

    // Stops the host, which publishes everything it has before it exits, and applies the rest.
    void settle() {
        host->command("stop");
        ASSERT_EQ(host->finish(), 0);
        while (auto event = host->event()) applyEvent(*event);
    }

    void applyEvent(const nlohmann::json& line) {
        state.apply(Json::decode<AgentEvent>(Json::dump(line, JsonOutput{})));
    }

    const AgentSession& session(const std::string& id) const { return state.sessions.at(id); }

    TemporaryFolder folder;
    std::string project;
    std::unique_ptr<HostProcess> host;
    SessionState state;
};

TEST_F(SessionLifecycleTest, AClaudeSessionWithGatesEndsIdleWithNoCardLeft) {
    run("claude-code", claude("s-a", "SessionStart", {{"source", "startup"}}));
    run("claude-code", claude("s-a", "UserPromptSubmit", {{"prompt", "Fix the failing login test"}}));
    run("claude-code", claude("s-a", "PreToolUse",
                              {{"tool_name", "Read"},
                               {"tool_input", {{"file_path", project + "/README.md"}}},
                               {"tool_use_id", "toolu_read"}}));
    run("claude-code", claude("s-a", "PostToolUse",
                              {{"tool_name", "Read"},
                               {"tool_input", {{"file_path", project + "/README.md"}}},
                               {"tool_response", {{"type", "text"}}},
                               {"tool_use_id", "toolu_read"}}));

    // Two calls in parallel that both wait for the user, and a denied push beside them.
    auto tests = call("claude-code", bash("s-a", "PreToolUse", "npm test", "toolu_test"));
    const std::string first = requestID(waitForRequest("s-a"));
    auto clean = call("claude-code", bash("s-a", "PreToolUse", "rm -rf build", "toolu_clean"));
    const std::string second = requestID(waitForRequest("s-a"));
    EXPECT_NE(run("claude-code", bash("s-a", "PreToolUse", "git push origin main", "toolu_push")), "");
    EXPECT_EQ(session("s-a").status, SessionStatus::needsAttention);
    EXPECT_EQ(session("s-a").queueCounter(), "2 waiting");

    decide("s-a", first, PermissionDecision::allowOnce);
    EXPECT_EQ(Json::parse(tests.get())["hookSpecificOutput"]["permissionDecision"], "allow");
    decide("s-a", second, PermissionDecision::deny);
    EXPECT_EQ(Json::parse(clean.get())["hookSpecificOutput"]["permissionDecision"], "deny");

    nlohmann::json failed = bash("s-a", "PostToolUse", "npm test", "toolu_test");
    failed["tool_response"] = {{"stdout", ""}, {"stderr", "1 failing"}, {"interrupted", false}};
    run("claude-code", failed);
    run("claude-code",
        claude("s-a", "Notification",
               {{"message", "Claude needs your permission to use Bash"}, {"notification_type", "permission_prompt"}}));
    run("claude-code",
        claude("s-a", "Stop", {{"stop_hook_active", false}, {"last_assistant_message", "The login test passes now."}}));
    settle();

    const AgentSession& a = session("s-a");
    EXPECT_EQ(a.status, SessionStatus::idle);
    EXPECT_EQ(a.projectName, "shop");
    EXPECT_EQ(a.title, "Fix the failing login test");
    EXPECT_EQ(a.lastPrompt, "Fix the failing login test");
    EXPECT_EQ(a.lastResponse, "The login test passes now.");
    EXPECT_EQ(a.turns, 1);
    EXPECT_TRUE(a.waitingPermissions().empty());
    EXPECT_TRUE(state.shownCards().empty());
    EXPECT_EQ(state.attentionCount(), 0);
}

TEST_F(SessionLifecycleTest, TwoSessionsInOneProjectKeepTheirOwnCardsAndEndingOneDefersOnlyItsGate) {
    run("claude-code", claude("s-a", "SessionStart", {{"source", "startup"}}));
    run("claude-code", claude("s-b", "SessionStart", {{"source", "startup"}}));
    run("claude-code", claude("s-a", "UserPromptSubmit", {{"prompt", "Add a cart badge"}}));
    run("claude-code", claude("s-b", "UserPromptSubmit", {{"prompt", "/review the checkout flow"}}));

    auto heldA = call("claude-code", bash("s-a", "PreToolUse", "npm run build", "toolu_a1"));
    const std::string cardA = requestID(waitForRequest("s-a"));
    auto heldB = call("claude-code", bash("s-b", "PreToolUse", "npm run lint", "toolu_b1"));
    const std::string cardB = requestID(waitForRequest("s-b"));
    EXPECT_EQ(state.attentionCount(), 2);

    // The user quits the second agent while its card is up: its hook is told to defer.
    run("claude-code", claude("s-b", "SessionEnd", {{"reason", "prompt_input_exit"}}));
    EXPECT_EQ(heldB.get(), "");
    host->command("resolve s-b " + cardB + " allowOnce");
    EXPECT_EQ(host->status(), "resolve false");
    decide("s-a", cardA, PermissionDecision::allowOnce);
    EXPECT_NE(heldA.get(), "");
    run("claude-code", claude("s-a", "Stop", {{"stop_hook_active", false}, {"last_assistant_message", "Done."}}));
    settle();

    EXPECT_EQ(session("s-a").status, SessionStatus::idle);
    EXPECT_EQ(session("s-a").title, "Add a cart badge");
    EXPECT_EQ(session("s-b").status, SessionStatus::done);
    EXPECT_EQ(session("s-b").title, "/review the checkout flow");
    EXPECT_TRUE(state.shownCards().empty());
    EXPECT_EQ(state.attentionCount(), 0);
    EXPECT_FALSE(state.focusedGate().has_value());
}

TEST_F(SessionLifecycleTest, ClearingAndResumingKeepEachSessionWhereItBelongs) {
    run("claude-code", claude("s-old", "SessionStart", {{"source", "startup"}}));
    run("claude-code", claude("s-old", "UserPromptSubmit", {{"prompt", "Explain the pricing module"}}));
    run("claude-code",
        claude("s-old", "Stop", {{"stop_hook_active", false}, {"last_assistant_message", "It sums line items."}}));
    // "/clear": the old session ends and a new one starts in the same agent.
    run("claude-code", claude("s-old", "SessionEnd", {{"reason", "clear"}}));
    run("claude-code", claude("s-new", "SessionStart", {{"source", "clear"}}));
    run("claude-code", claude("s-new", "UserPromptSubmit", {{"prompt", "Now write tests for it"}}));
    run("claude-code", claude("s-new", "PreCompact", {{"trigger", "auto"}, {"custom_instructions", ""}}));
    run("claude-code", claude("s-new", "SessionStart", {{"source", "compact"}}));
    run("claude-code", claude("s-new", "Stop", {{"stop_hook_active", false}}));
    run("claude-code", claude("s-new", "SessionEnd", {{"reason", "logout"}}));
    // Later the first session is resumed.
    run("claude-code", claude("s-old", "SessionStart", {{"source", "resume"}}));
    settle();

    const AgentSession& old = session("s-old");
    EXPECT_EQ(old.status, SessionStatus::idle);
    EXPECT_EQ(old.title, "Explain the pricing module");
    EXPECT_EQ(old.lastResponse, "It sums line items.");
    EXPECT_EQ(old.turns, 1);
    const AgentSession& fresh = session("s-new");
    EXPECT_EQ(fresh.status, SessionStatus::done);
    EXPECT_EQ(fresh.title, "Now write tests for it");
    EXPECT_EQ(fresh.turns, 1);
    EXPECT_EQ(state.ordered().front().id, "s-old");
}

TEST_F(SessionLifecycleTest, ACodexSessionAsksInItsTerminalAndEndsItsTurnIdle) {
    const auto codex = [&](const std::string& event, nlohmann::json extra) {
        nlohmann::json hook{{"session_id", "c-1"},
                            {"transcript_path", folder.path() + "/.codex/sessions/rollout-c-1.jsonl"},
                            {"cwd", project},
                            {"hook_event_name", event},
                            {"model", "gpt-5-codex"}};
        hook.update(extra);
        return run("codex", hook);
    };
    codex("SessionStart", {{"source", "startup"}});
    codex("UserPromptSubmit", {{"prompt", "Bump the version"}});
    const nlohmann::json shell{
        {"tool_name", "Bash"}, {"tool_input", {{"command", "cargo test"}}}, {"tool_use_id", "call_1"}};
    EXPECT_EQ(codex("PreToolUse", shell), "");
    EXPECT_EQ(session("c-1").status, SessionStatus::waitingQuestion);
    EXPECT_EQ(session("c-1").pendingQuestion, "Approve in terminal · cargo test");
    nlohmann::json finished = shell;
    finished["tool_response"] = "test result: ok";
    codex("PostToolUse", finished);
    // The next call is refused in the terminal: no post-tool call comes, the turn still ends.
    codex("PreToolUse", {{"tool_name", "Bash"}, {"tool_input", {{"command", "git push"}}}, {"tool_use_id", "call_2"}});
    codex("Stop", {{"last_assistant_message", "Version bumped to 1.2.0."}});
    settle();

    const AgentSession& c = session("c-1");
    EXPECT_EQ(c.agent, AgentKind::codex);
    EXPECT_EQ(c.status, SessionStatus::idle);
    EXPECT_FALSE(c.pendingQuestion.has_value());
    EXPECT_EQ(c.title, "Bump the version");
    EXPECT_EQ(c.lastResponse, "Version bumped to 1.2.0.");
    EXPECT_EQ(state.attentionCount(), 0);
}

}  // namespace
}  // namespace corvane
