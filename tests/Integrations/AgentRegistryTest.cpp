/*
 * Checks AgentRegistry, which holds the agent adapters and finds one by its source string or by
 * its AgentKind. It also checks the AgentIntegration defaults an adapter gets when it overrides
 * only the required methods. shared() is a single registry holding the claude-code then codex
 * adapters. A registry built from a list keeps one entry per source, the later one winning, and
 * leaves null entries out. commandBaseNames, which splits a process command line into lowered base
 * names, is checked on its own.
 */
#include <gtest/gtest.h>

#include "Installers/HookInstaller.h"
#include "Integrations/AgentIntegration.h"
#include "Integrations/AgentRegistry.h"
#include "Integrations/ClaudeCodeIntegration.h"
#include "Integrations/CodexIntegration.h"

namespace corvane {
namespace {

// An adapter that keeps every default of the interface.
class PlainIntegration final : public AgentIntegration {
public:
    // Takes its identity from the constructor. It never blocks, decodes no events, gives no reply
    // and has no installer, so anything else it shows is the interface's default.
    PlainIntegration(std::string source, AgentKind kind) : source_(std::move(source)), kind_(kind) {}
    Identity identity() const override { return {kind_, source_}; }
    bool isBlocking(const std::optional<std::string>&) const override { return false; }
    std::vector<AgentEvent> decodeEvents(const Bytes&, const HookContext&) const override { return {}; }
    std::optional<Bytes> directiveOutput(const HookDirective&, const std::optional<std::string>&) const override {
        return std::nullopt;
    }
    std::unique_ptr<HookInstaller> installer() const override { return nullptr; }

private:
    std::string source_;
    AgentKind kind_;
};

// Collects the source of each entry, in the registry's order.
std::vector<std::string> sources(const std::vector<AgentRegistry::Entry>& integrations) {
    std::vector<std::string> names;
    for (const auto& integration : integrations) names.push_back(integration->source());
    return names;
}

TEST(AgentRegistry, SharedHoldsClaudeCodeThenCodex) {
    const AgentRegistry& shared = AgentRegistry::shared();
    // Each call to shared() gives the same object.
    EXPECT_EQ(&shared, &AgentRegistry::shared());
    EXPECT_EQ(sources(shared.all()), (std::vector<std::string>{"claude-code", "codex"}));
    ASSERT_NE(shared.find("claude-code"), nullptr);
    EXPECT_EQ(shared.find("claude-code")->kind(), AgentKind::claudeCode);
    ASSERT_NE(shared.find("codex"), nullptr);
    EXPECT_EQ(shared.find("codex")->kind(), AgentKind::codex);
}

TEST(AgentRegistry, LookupBySourceIsExact) {
    // Lookup by source is case-sensitive, whole-string and untrimmed, and an empty source finds
    // nothing.
    for (const char* source : {"Claude-Code", "CODEX", "", "claude", "codex "}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(AgentRegistry::shared().find(std::string_view(source)), nullptr);
    }
}

TEST(AgentRegistry, LookupByKind) {
    const AgentRegistry& shared = AgentRegistry::shared();
    EXPECT_EQ(shared.find(AgentKind::claudeCode)->source(), "claude-code");
    EXPECT_EQ(shared.find(AgentKind::codex)->source(), "codex");
    // Kinds that no adapter in the shared registry has give nullptr.
    EXPECT_EQ(shared.find(AgentKind::cursor), nullptr);
    EXPECT_EQ(shared.find(AgentKind::unknown), nullptr);
}

TEST(AgentRegistry, LaterAdapterWithTheSameSourceReplacesTheEarlier) {
    const AgentRegistry registry({std::make_shared<PlainIntegration>("cursor", AgentKind::cursor),
                                  std::make_shared<PlainIntegration>("cursor", AgentKind::unknown), nullptr});
    ASSERT_EQ(registry.all().size(), 1u);
    // The surviving entry is the later one, so its kind is unknown and a lookup by cursor finds
    // nothing.
    EXPECT_EQ(registry.find("cursor")->kind(), AgentKind::unknown);
    EXPECT_EQ(registry.find(AgentKind::cursor), nullptr);
}

TEST(AgentRegistry, EmptyRegistryFindsNothing) {
    const AgentRegistry registry({});
    EXPECT_TRUE(registry.all().empty());
    EXPECT_EQ(registry.find("claude-code"), nullptr);
    EXPECT_EQ(registry.find(AgentKind::claudeCode), nullptr);
}

TEST(AgentIntegration, DefaultProcessMatchNeverMatches) {
    const PlainIntegration plain("cursor", AgentKind::cursor);
    for (const char* command : {"cursor", "/Applications/Cursor.app/Contents/MacOS/Cursor", "claude", ""}) {
        SCOPED_TRACE(command);
        // The default matchesProcess rejects every command line, even one naming the source.
        EXPECT_FALSE(plain.matchesProcess(command));
    }
}

TEST(AgentIntegration, CommandBaseNames) {
    struct Row {
        std::string command;
        std::vector<std::string> names;
    };
    // Words are split on spaces only, so a tab stays inside a word, and runs of spaces count as
    // one. Each word keeps the text after its last '/', ignoring trailing slashes, so
    // "/opt/Claude/" gives "claude". A word of nothing but slashes stays whole. Missing words are
    // padded with "".
    const Row rows[] = {
        {"/usr/local/bin/claude --resume", {"claude", "--resume", ""}},
        {"  NODE   /opt/Claude/  x", {"node", "claude", "x"}},
        {"//", {"//", "", ""}},
        {"a/b//", {"b", "", ""}},
        {"", {"", "", ""}},
        {"tab\tseparated word", {"tab\tseparated", "word", ""}},
        // Only ASCII letters are lowered: the names matched are ASCII.
        {"ÉDIT /opt/CLAUDE.EXE ÀB", {"Édit", "claude.exe", "Àb"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        // 3 is the number of names wanted; the result always has that many.
        EXPECT_EQ(commandBaseNames(row.command, 3), row.names);
    }
}

}  // namespace
}  // namespace corvane
