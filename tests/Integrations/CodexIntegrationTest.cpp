#include "Integrations/CodexIntegration.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Action = HookDirective::Action;

TEST(CodexIntegration, Identity) {
    const CodexIntegration codex;
    EXPECT_EQ(codex.kind(), AgentKind::codex);
    EXPECT_EQ(codex.source(), "codex");
}

TEST(CodexIntegration, NeverBlocksAndNeverReplies) {
    const CodexIntegration codex;
    for (const std::optional<std::string>& name : {std::optional<std::string>("PreToolUse"),
                                                  std::optional<std::string>("PermissionRequest"),
                                                  std::optional<std::string>("Stop"), std::optional<std::string>()}) {
        SCOPED_TRACE(name.value_or("(none)"));
        EXPECT_FALSE(codex.isBlocking(name));
        for (const Action action : {Action::allow, Action::deny, Action::ask, Action::deferToAgent}) {
            EXPECT_EQ(codex.directiveOutput(HookDirective{action, "because"}, name), std::nullopt);
        }
    }
}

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

TEST(CodexIntegration, DecodesWithoutGating) {
    const HookContext context{"codex", "/Users/a/proj", std::nullopt, 811, Date::fromMilliseconds(5000)};
    const auto events = CodexIntegration().decodeEvents(
        bytesOf(R"({"session_id":"019a","hook_event_name":"Stop","last_assistant_message":"Built."})"), context);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, AgentEvent::Kind{AgentEvent::Kind::QuestionAnswered{""}});
    EXPECT_EQ(events[1].kind, AgentEvent::Kind{AgentEvent::Kind::TurnEnded{"Built."}});
    EXPECT_EQ(events[1].agent, AgentKind::codex);
}

}  // namespace
}  // namespace corvane
