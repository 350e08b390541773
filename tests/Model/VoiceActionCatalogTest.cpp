#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Model/VoiceActionCatalog.h"

namespace corvane {
namespace {

struct Row {
    std::string toolName;
    std::string summary;
    std::vector<std::string> parameters;
    std::optional<std::string> riskFloorReason;
    std::string exactRuleSummary;
};

const std::vector<Row>& expectedRows() {
    static const std::vector<Row> rows{
        {"Voice.Clipboard",
         "Copy something earlier again, by its text, its source app, or its position.",
         {"query", "index"},
         std::nullopt,
         "Anything copied from this app"},
        {"Voice.AudioOutput",
         "Move system sound output to a named device.",
         {"device"},
         std::nullopt,
         "Only sound moving to this device"},
        {"Voice.Agent",
         "Send a spoken instruction to a coding agent.",
         {"prompt", "session"},
         "sends a spoken instruction to a coding agent",
         "Only this exact request"},
        {"Voice.Shortcut",
         "Run one of your Shortcuts by name.",
         {"name"},
         "runs a Shortcut, and a Shortcut's steps can be changed after you allow it",
         "Only this exact Shortcut, whatever it is changed to"},
        {"Voice.Open", "Open an app or a website by name.", {"name"}, std::nullopt, "Opening this, any time"},
        {"Voice.Volume",
         "Set the system volume to a percentage.",
         {"level"},
         std::nullopt,
         "Setting the volume, any level"},
        {"Voice.Media", "Play, pause or skip what is playing.", {"command"}, std::nullopt, "Any transport control"},
    };
    return rows;
}

TEST(VoiceActionCatalogTest, SevenActionsInCatalogueOrder) {
    const auto& actions = VoiceActionCatalog::descriptions();
    ASSERT_EQ(actions.size(), expectedRows().size());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const Row& row = expectedRows()[i];
        SCOPED_TRACE(row.toolName);
        EXPECT_EQ(actions[i],
                  (VoiceAction{row.toolName, row.summary, row.parameters, row.riskFloorReason, row.exactRuleSummary}));
    }
}

TEST(VoiceActionCatalogTest, NamedDescriptionsAreTheListedOnes) {
    const VoiceAction* named[] = {&VoiceActionCatalog::clipboard(), &VoiceActionCatalog::audioOutput(),
                                  &VoiceActionCatalog::agent(),     &VoiceActionCatalog::shortcut(),
                                  &VoiceActionCatalog::open(),      &VoiceActionCatalog::volume(),
                                  &VoiceActionCatalog::media()};
    const auto& actions = VoiceActionCatalog::descriptions();
    ASSERT_EQ(actions.size(), std::size(named));
    for (std::size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(actions[i].toolName);
        EXPECT_EQ(named[i], &actions[i]);
        EXPECT_EQ(VoiceActionCatalog::action(actions[i].toolName), &actions[i]);
    }
}

TEST(VoiceActionCatalogTest, LookupsByExactToolName) {
    for (const Row& row : expectedRows()) {
        SCOPED_TRACE(row.toolName);
        const VoiceAction* action = VoiceActionCatalog::action(row.toolName);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->toolName, row.toolName);
        EXPECT_EQ(VoiceActionCatalog::riskFloorReason(row.toolName), row.riskFloorReason);
        EXPECT_EQ(VoiceActionCatalog::exactRuleSummary(row.toolName), row.exactRuleSummary);
        EXPECT_TRUE(VoiceActionCatalog::isVoiceTool(row.toolName));
    }
}

TEST(VoiceActionCatalogTest, OtherNamesFindNoAction) {
    const std::string names[] = {"voice.Clipboard",
                                 "Voice.clipboard",
                                 "VOICE.OPEN",
                                 "Voice.Clipboard ",
                                 " Voice.Open",
                                 "Voice.",
                                 "Voice.Unknown",
                                 "Clipboard",
                                 "Bash",
                                 ""};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(VoiceActionCatalog::action(name), nullptr);
        EXPECT_EQ(VoiceActionCatalog::riskFloorReason(name), std::nullopt);
        EXPECT_EQ(VoiceActionCatalog::exactRuleSummary(name), std::nullopt);
    }
}

TEST(VoiceActionCatalogTest, VoiceToolsAreNamedByTheirPrefix) {
    EXPECT_TRUE(VoiceActionCatalog::isVoiceTool("Voice.Open"));
    EXPECT_TRUE(VoiceActionCatalog::isVoiceTool("Voice.Unknown"));
    EXPECT_TRUE(VoiceActionCatalog::isVoiceTool("Voice."));
    EXPECT_FALSE(VoiceActionCatalog::isVoiceTool("voice.Open"));
    EXPECT_FALSE(VoiceActionCatalog::isVoiceTool("Voice"));
    EXPECT_FALSE(VoiceActionCatalog::isVoiceTool("XVoice.Open"));
    EXPECT_FALSE(VoiceActionCatalog::isVoiceTool("Bash"));
    EXPECT_FALSE(VoiceActionCatalog::isVoiceTool(""));
}

}  // namespace
}  // namespace corvane
