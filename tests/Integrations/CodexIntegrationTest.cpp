/*
 * Checks each public behaviour of CodexIntegration against rows of inputs and expected results:
 * its identity, that it never blocks or answers a hook, which command lines count as the agent and
 * which as its shared background server, and how hook input JSON becomes AgentEvents. Every test
 * builds a fresh CodexIntegration, so no state carries over between checks. SCOPED_TRACE names the
 * row in play, so a failing expectation inside a loop points at its input.
 */
#include <gtest/gtest.h>

#include "Integrations/ClaudeCodeIntegration.h"
#include "Integrations/CodexIntegration.h"

namespace corvane {
namespace {

using Action = HookDirective::Action;

TEST(CodexIntegration, Identity) {
    const CodexIntegration codex;
    EXPECT_EQ(codex.kind(), AgentKind::codex);
    EXPECT_EQ(codex.source(), "codex");
}

// The empty optional stands for a hook with no event name. isBlocking is false for every name, and
// directiveOutput yields nullopt for every action, so no hook decision is ever written back.
TEST(CodexIntegration, NeverBlocksAndNeverReplies) {
    const CodexIntegration codex;
    for (const std::optional<std::string>& name :
         {std::optional<std::string>("PreToolUse"), std::optional<std::string>("PermissionRequest"),
          std::optional<std::string>("Stop"), std::optional<std::string>()}) {
        SCOPED_TRACE(name.value_or("(none)"));
        EXPECT_FALSE(codex.isBlocking(name));
        for (const Action action : {Action::allow, Action::deny, Action::ask, Action::deferToAgent}) {
            EXPECT_EQ(codex.directiveOutput(HookDirective{action, "because"}, name), std::nullopt);
        }
    }
}

// The rows fix the matching rule: a bare or path-qualified codex, any letter case, a
// platform-suffixed build, or codex run as a script by bun or node all match. "codex-cli",
// "codexx", another agent and the empty string do not.
TEST(CodexIntegration, MatchesTheCodexProcess) {
    const std::pair<std::string, bool> rows[] = {
        {"codex", true},
        {"/opt/bin/codex-aarch64-apple-darwin exec", true},
        {"Codex --full-auto", true},
        {"bun /x/codex", true},
        {"node /usr/local/lib/node_modules/@openai/codex/bin/codex", true},
        {"bun /x/codex-cli", false},
        {"codexx", false},
        {"claude", false},
        {"", false},
    };
    for (const auto& [command, matches] : rows) {
        SCOPED_TRACE(command);
        EXPECT_EQ(CodexIntegration().matchesProcess(command), matches);
    }
}

// The background server Codex's interactive client starts hooks from, shared by every session.
TEST(CodexIntegration, TellsTheSharedServerFromTheAgent) {
    // A shared server needs both "app-server" and "--managed-daemon" after a program that also
    // passes the process rows above. Either word alone, the words without that program, or the
    // words after codex-cli all fail. Doubled spaces between words do not matter.
    const std::pair<std::string, bool> rows[] = {
        {"codex app-server --managed-daemon", true},
        {"/usr/local/bin/codex app-server --listen stdio:// --managed-daemon", true},
        {"node /usr/local/lib/node_modules/@openai/codex/bin/codex app-server --managed-daemon", true},
        {"/opt/bin/codex-x86_64-unknown-linux-musl  app-server  --managed-daemon", true},
        {"codex app-server", false},
        {"codex --managed-daemon", false},
        {"codex", false},
        {"codex exec 'fix the build'", false},
        {"app-server --managed-daemon", false},
        {"claude app-server --managed-daemon", false},
        {"bun /x/codex-cli app-server --managed-daemon", false},
        {"", false},
    };
    for (const auto& [command, shared] : rows) {
        SCOPED_TRACE(command);
        EXPECT_EQ(CodexIntegration().isSharedServer(command), shared);
    }
    // The Claude integration never reports a shared server, even for the very command that would
    // count here.
    EXPECT_FALSE(ClaudeCodeIntegration().isSharedServer("claude app-server --managed-daemon"));
}

// One Stop input decodes into two events in order: a QuestionAnswered with empty text, then
// TurnEnded carrying last_assistant_message. Nothing holds either back.
TEST(CodexIntegration, DecodesWithoutGating) {
    const HookContext context{"codex", "/Users/a/proj", std::nullopt, 811, Date::fromMilliseconds(5000)};
    const auto events = CodexIntegration().decodeEvents(
        bytesOf(R"({"session_id":"019a","hook_event_name":"Stop","last_assistant_message":"Built."})"), context);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, AgentEvent::Kind{AgentEvent::Kind::QuestionAnswered{""}});
    EXPECT_EQ(events[1].kind, AgentEvent::Kind{AgentEvent::Kind::TurnEnded{"Built."}});
    EXPECT_EQ(events[1].agent, AgentKind::codex);
}

// Codex's own hook input: its keys beside the shared ones ("source", "model", "turn_id",
// "stop_hook_active") change nothing in what is decoded.
TEST(CodexIntegration, DecodesCodexsOwnHookInput) {
    const HookContext context{"codex", "/Users/a/proj", std::nullopt, 811, Date::fromMilliseconds(5000)};
    // Keys every input below shares; "model" and "transcript_path" sit beside the ones the decoder
    // reads.
    const std::string common =
        R"("session_id":"019a2f3c-7d1e-7a40-9c55-2b8e1f0a6d31","transcript_path":"/Users/a/.codex/sessions/2026/12/14/rollout-019a.jsonl","cwd":"/Users/a/proj","model":"gpt-5-codex",)";
    const auto started = CodexIntegration().decodeEvents(
        bytesOf("{" + common + R"("hook_event_name":"SessionStart","source":"startup"})"), context);
    ASSERT_EQ(started.size(), 2u);
    // SessionStart decodes into Metadata holding transcript_path first, then SessionStarted. The
    // project name "proj" is the last component of cwd "/Users/a/proj".
    EXPECT_EQ(started[0].kind,
              AgentEvent::Kind{AgentEvent::Kind::Metadata{"/Users/a/.codex/sessions/2026/12/14/rollout-019a.jsonl"}});
    EXPECT_EQ(started[1].kind,
              (AgentEvent::Kind{AgentEvent::Kind::SessionStarted{"proj", "/Users/a/proj", std::nullopt}}));
    EXPECT_EQ(started[1].sessionID, "019a2f3c-7d1e-7a40-9c55-2b8e1f0a6d31");
    EXPECT_EQ(started[1].agent, AgentKind::codex);

    const auto prompted = CodexIntegration().decodeEvents(
        bytesOf("{" + common + R"("hook_event_name":"UserPromptSubmit","turn_id":"t1","prompt":"  fix the login\n"})"),
        context);
    ASSERT_EQ(prompted.size(), 2u);
    // The prompt loses its surrounding whitespace: "  fix the login\n" becomes "fix the login".
    EXPECT_EQ(prompted[1].kind, AgentEvent::Kind{AgentEvent::Kind::PromptSubmitted{"fix the login"}});

    const auto stopped = CodexIntegration().decodeEvents(
        bytesOf(
            "{" + common +
            R"("hook_event_name":"Stop","turn_id":"t1","stop_hook_active":false,"last_assistant_message":"Done."})"),
        context);
    // Only the last event is pinned here, so the number of events a Stop yields stays free.
    ASSERT_FALSE(stopped.empty());
    EXPECT_EQ(stopped.back().kind, AgentEvent::Kind{AgentEvent::Kind::TurnEnded{"Done."}});
}

}  // namespace
}  // namespace corvane
