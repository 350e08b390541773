#include <gtest/gtest.h>

#include "Integrations/AgentIntegration.h"
#include "Integrations/AgentRegistry.h"
#include "Relay/AgentRelay.h"
#include "Relay/AgentRelayRegistry.h"
#include "Relay/CodexRelay.h"

namespace corvane {
namespace {

// The hook tool reaches the agents through their relays alone; each must be the relay part of
// the adapter the companion holds for the same source, or the tool and the companion would
// disagree about which calls wait and what the agent is told.
TEST(AgentRelayRegistry, SharedHoldsTheRelaysOfTheSharedAdapters) {
    const AgentRelayRegistry& relays = AgentRelayRegistry::shared();
    EXPECT_EQ(&relays, &AgentRelayRegistry::shared());
    const std::vector<std::optional<std::string>> events = {std::nullopt,       "PreToolUse",   "PermissionRequest",
                                                            "PostToolUse",      "SessionStart", "Stop",
                                                            "UserPromptSubmit", "preToolUse",   ""};
    const std::vector<std::string> commands = {
        "claude",
        "/usr/local/bin/claude --resume",
        "node /usr/local/bin/claude",
        "/home/dev/.local/bin/claude.exe",
        "codex exec 'fix the build'",
        "codex-x86_64-unknown-linux-musl",
        "/usr/local/bin/codex app-server --managed-daemon",
        "bun codex",
        "/bin/sh -c claude",
        "",
    };
    const std::vector<HookDirective> directives = {
        {HookDirective::Action::allow, std::nullopt},
        {HookDirective::Action::deny, "Never on Fridays"},
        {HookDirective::Action::ask, std::nullopt},
        {HookDirective::Action::deferToAgent, std::nullopt},
    };
    const std::vector<AgentRegistry::Entry> adapters = AgentRegistry::shared().all();
    ASSERT_FALSE(adapters.empty());
    for (const AgentRegistry::Entry& adapter : adapters) {
        SCOPED_TRACE(adapter->source());
        const AgentRelayRegistry::Entry relay = relays.find(adapter->source());
        ASSERT_NE(relay, nullptr);
        EXPECT_EQ(relay->source(), adapter->source());
        EXPECT_EQ(relay->kind(), adapter->kind());
        for (const auto& event : events) {
            EXPECT_EQ(relay->isBlocking(event), adapter->isBlocking(event)) << event.value_or("(none)");
            for (const HookDirective& directive : directives) {
                EXPECT_EQ(relay->directiveOutput(directive, event), adapter->directiveOutput(directive, event));
            }
        }
        for (const std::string& command : commands) {
            EXPECT_EQ(relay->matchesProcess(command), adapter->matchesProcess(command)) << command;
            EXPECT_EQ(relay->isSharedServer(command), adapter->isSharedServer(command)) << command;
        }
    }
    EXPECT_EQ(relays.find("cursor"), nullptr);
    EXPECT_EQ(relays.find("Claude-Code"), nullptr);
}

// A relay that keeps every default of the interface.
class PlainRelay final : public AgentRelay {
public:
    PlainRelay(std::string source, AgentKind kind) : source_(std::move(source)), kind_(kind) {}
    Identity identity() const override { return {kind_, source_}; }

private:
    std::string source_;
    AgentKind kind_;
};

TEST(AgentRelayRegistry, LaterRelayWithTheSameSourceReplacesTheEarlier) {
    const AgentRelayRegistry registry({std::make_shared<PlainRelay>("cursor", AgentKind::cursor),
                                       std::make_shared<const CodexRelay>(),
                                       std::make_shared<PlainRelay>("cursor", AgentKind::unknown), nullptr});
    ASSERT_NE(registry.find("cursor"), nullptr);
    EXPECT_EQ(registry.find("cursor")->kind(), AgentKind::unknown);
    EXPECT_EQ(registry.find("codex")->kind(), AgentKind::codex);
    EXPECT_EQ(registry.find("claude-code"), nullptr);
    EXPECT_EQ(AgentRelayRegistry({}).find("codex"), nullptr);
}

TEST(AgentRelay, DefaultsRecogniseNoProcessAndNeitherWaitNorReply) {
    const PlainRelay plain("cursor", AgentKind::cursor);
    for (const char* event : {"PreToolUse", "PermissionRequest", "Stop"}) {
        SCOPED_TRACE(event);
        EXPECT_FALSE(plain.isBlocking(event));
        EXPECT_EQ(plain.directiveOutput(HookDirective{HookDirective::Action::deny, "no"}, event), std::nullopt);
    }
    for (const char* command : {"cursor", "claude", "codex app-server --managed-daemon", ""}) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(plain.matchesProcess(command));
        EXPECT_FALSE(plain.isSharedServer(command));
    }
    const MapEnvironment environment{{"CLAUDE_PROJECT_DIR", "/home/dev/shop"}, {"CLAUDE_PID", "4242"}};
    EXPECT_EQ(plain.projectRoot(environment), std::nullopt);
    EXPECT_EQ(plain.processID(environment), std::nullopt);
}

// Claude Code names its project folder and its own process in every hook's environment; only a
// whole positive process id within 32 bits is taken.
TEST(AgentRelay, ClaudeCodeNamesItsProjectAndItsProcess) {
    const auto claude = AgentRelayRegistry::shared().find("claude-code");
    EXPECT_EQ(claude->projectRoot(MapEnvironment{{"CLAUDE_PROJECT_DIR", "/home/dev/shop"}}), "/home/dev/shop");
    EXPECT_EQ(claude->projectRoot(MapEnvironment{{"CLAUDE_PROJECT_DIR", ""}}), std::nullopt);
    EXPECT_EQ(claude->projectRoot(MapEnvironment{}), std::nullopt);
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> ids = {
        {"4242", 4242},
        {"1", 1},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"42 ", std::nullopt},
        {"4x", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& [text, expected] : ids) {
        SCOPED_TRACE(text);
        EXPECT_EQ(claude->processID(MapEnvironment{{"CLAUDE_PID", text}}), expected);
    }
    EXPECT_EQ(claude->processID(MapEnvironment{}), std::nullopt);
}

}  // namespace
}  // namespace corvane
