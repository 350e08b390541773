/*
 * Checks ClaudeCodeIntegration, the adapter for the "claude-code" source. Tests cover its
 * identity, which hook events block for a reply, the exact reply bytes for each directive and
 * event, how it recognizes the agent's process from a command line, and that it decodes payloads
 * with gating on. The reply cases pin whole byte strings, so key order (alphabetical in every
 * expected reply), escaping and the default reasons are all checked.
 */
#include <gtest/gtest.h>

#include "Integrations/ClaudeCodeIntegration.h"
#include "Integrations/ClaudeStyleHookDecoder.h"

namespace corvane {
namespace {

using Action = HookDirective::Action;

// Wraps the action and reason in a HookDirective. It gives nullopt when the adapter returns no
// bytes, which leaves the decision to the agent, and otherwise gives the bytes as text.
std::optional<std::string> reply(Action action, std::optional<std::string> reason,
                                 std::optional<std::string> eventName) {
    const auto bytes = ClaudeCodeIntegration().directiveOutput(HookDirective{action, std::move(reason)}, eventName);
    if (!bytes) return std::nullopt;
    return textOf(*bytes);
}

TEST(ClaudeCodeIntegration, Identity) {
    const ClaudeCodeIntegration claude;
    EXPECT_EQ(claude.kind(), AgentKind::claudeCode);
    EXPECT_EQ(claude.source(), "claude-code");
}

TEST(ClaudeCodeIntegration, BlocksOnToolUseAndPermissionRequestOnly) {
    // Only the exact, case-sensitive names PreToolUse and PermissionRequest block; a missing or
    // empty name never does.
    const std::pair<std::optional<std::string>, bool> rows[] = {
        {"PreToolUse", true},
        {"PermissionRequest", true},
        {"pretooluse", false},
        {"permissionrequest", false},
        {"PostToolUse", false},
        {"Stop", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& [name, blocks] : rows) {
        SCOPED_TRACE(name.value_or("(none)"));
        EXPECT_EQ(ClaudeCodeIntegration().isBlocking(name), blocks);
    }
}

TEST(ClaudeCodeIntegration, ReplyBytes) {
    struct Row {
        Action action;
        std::optional<std::string> reason;
        std::optional<std::string> eventName;
        std::optional<std::string> expected;
    };
    // For PreToolUse, allow, deny and ask each give a permissionDecision with the given reason or
    // a default one, and deferToAgent gives nothing. For PermissionRequest, allow gives only a
    // behavior and drops the reason, deny carries the reason as its message, and ask and
    // deferToAgent give nothing. Every other event, a wrongly cased name or no name gives nothing.
    const Row rows[] = {
        {Action::allow, std::nullopt, "PreToolUse",
         R"j({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","permissionDecisionReason":"Approved from Corvane"}})j"},
        {Action::deny, std::nullopt, "PreToolUse",
         R"j({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"deny","permissionDecisionReason":"Denied from Corvane"}})j"},
        {Action::ask, std::nullopt, "PreToolUse",
         R"j({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"ask","permissionDecisionReason":"No decision from Corvane — using the normal permission flow"}})j"},
        {Action::allow, "Allowed by Bash(git status)", "PreToolUse",
         R"j({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","permissionDecisionReason":"Allowed by Bash(git status)"}})j"},
        {Action::deny, "Denied by Read(/etc/*)", "PreToolUse",
         R"j({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"deny","permissionDecisionReason":"Denied by Read(/etc/*)"}})j"},
        {Action::deny, "Line one\n\"quoted\" \\ café ✓", "PreToolUse",
         "{\"hookSpecificOutput\":{\"hookEventName\":\"PreToolUse\",\"permissionDecision\":\"deny\","
         "\"permissionDecisionReason\":\"Line one\\n\\\"quoted\\\" \\\\ café ✓\"}}"},
        {Action::deferToAgent, std::nullopt, "PreToolUse", std::nullopt},
        {Action::deferToAgent, "gone", "PreToolUse", std::nullopt},

        {Action::allow, std::nullopt, "PermissionRequest",
         R"j({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})j"},
        {Action::allow, "Allowed by Bash(ls)", "PermissionRequest",
         R"j({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})j"},
        {Action::deny, std::nullopt, "PermissionRequest",
         R"j({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Denied from Corvane"},"hookEventName":"PermissionRequest"}})j"},
        {Action::deny, "Denied by Read(*.env) in /Users/a/.corvane/policy.yaml", "PermissionRequest",
         R"j({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Denied by Read(*.env) in /Users/a/.corvane/policy.yaml"},"hookEventName":"PermissionRequest"}})j"},
        {Action::ask, std::nullopt, "PermissionRequest", std::nullopt},
        {Action::deferToAgent, std::nullopt, "PermissionRequest", std::nullopt},

        {Action::allow, std::nullopt, "PostToolUse", std::nullopt},
        {Action::deny, "x", "Stop", std::nullopt},
        {Action::allow, std::nullopt, "pretooluse", std::nullopt},
        {Action::allow, std::nullopt, std::nullopt, std::nullopt},
        {Action::deny, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        // The trace names both the action and the event, since the same action gives different
        // replies per event.
        SCOPED_TRACE(std::string(toString(row.action)) + " on " + row.eventName.value_or("(none)"));
        EXPECT_EQ(reply(row.action, row.reason, row.eventName), row.expected);
    }
}

TEST(ClaudeCodeIntegration, ReasonThatIsNotUtf8StillGivesAReply) {
    // The reason holds a byte that is not UTF-8. The reply is still made, with that byte replaced
    // by the sequence checked below instead of failing.
    const auto text = reply(Action::deny, std::string("bad \xff byte"), "PreToolUse");
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("bad \xEF\xBF\xBD byte"), std::string::npos);
}

TEST(ClaudeCodeIntegration, MatchesTheClaudeProcess) {
    // A command matches when its first base name is "claude" or "claude.exe" in any case. It also
    // matches when the first is node, bun or deno and the second is "claude" exactly. "claude.exe"
    // after a runtime, other suffixes, other runtimes, a shell running it, or a command with no
    // name do not match.
    const std::pair<std::string, bool> rows[] = {
        {"/usr/local/bin/claude --resume", true},
        {"CLAUDE", true},
        {"claude", true},
        {"  claude   --continue", true},
        {"node /usr/local/bin/claude", true},
        {"/opt/homebrew/bin/node /usr/local/bin/claude --dangerously-skip-permissions", true},
        {"bun claude", true},
        {"deno /x/claude/", true},
        {"/home/dev/.local/bin/claude.exe --resume", true},
        {"claude.exe", true},
        {"CLAUDE.EXE -p", true},
        {"node /usr/local/bin/claude.exe", false},
        {"claude.exe.bak", false},
        {"claude.sh", false},
        {"node /opt/lib/claude/cli.js", false},
        {"claude-code", false},
        {"python claude", false},
        {"/bin/zsh -c claude", false},
        {"node", false},
        {"", false},
        {"///", false},
    };
    for (const auto& [command, matches] : rows) {
        SCOPED_TRACE(command);
        EXPECT_EQ(ClaudeCodeIntegration().matchesProcess(command), matches);
    }
}

TEST(ClaudeCodeIntegration, DecodesWithGating) {
    // The receive time is 1000 ms; terminal, cwd and project root are left empty.
    const HookContext context{"claude-code", std::nullopt, std::nullopt, std::nullopt, Date::fromMilliseconds(1000)};
    const Bytes payload = bytesOf(
        R"({"hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"ls"},"tool_use_id":"t1"})");
    // With gating, a Bash PreToolUse becomes a permission request from the claudeCode agent.
    EXPECT_EQ(ClaudeCodeIntegration().decodeEvents(payload, context).at(0).kind.caseName(), "permissionRequested");
    EXPECT_EQ(ClaudeCodeIntegration().decodeEvents(payload, context).at(0).agent, AgentKind::claudeCode);
    // Bytes that are not a JSON object throw DecodeError instead of giving no events.
    EXPECT_THROW(ClaudeCodeIntegration().decodeEvents(bytesOf("nope"), context), DecodeError);
}

}  // namespace
}  // namespace corvane
