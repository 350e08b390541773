#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Model/VoiceActionCatalog.h"

namespace corvane {
namespace {

struct Row {
    std::string toolName;
    std::optional<std::string> riskFloorReason;
    std::string exactRuleSummary;
};

const std::vector<Row>& expectedRows() {
    static const std::vector<Row> rows{
        {"Voice.Clipboard", std::nullopt, "Anything copied from this app"},
        {"Voice.AudioOutput", std::nullopt, "Only sound moving to this device"},
        {"Voice.Agent", "sends a spoken instruction to a coding agent", "Only this exact request"},
        {"Voice.Shortcut", "runs a Shortcut, and a Shortcut's steps can be changed after you allow it",
         "Only this exact Shortcut, whatever it is changed to"},
        {"Voice.Open", std::nullopt, "Opening this, any time"},
        {"Voice.Volume", std::nullopt, "Setting the volume, any level"},
        {"Voice.Media", std::nullopt, "Any transport control"},
    };
    return rows;
}

TEST(VoiceActionCatalogTest, SevenActionsInCatalogueOrder) {
    const auto& actions = VoiceActionCatalog::all();
    ASSERT_EQ(actions.size(), expectedRows().size());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const Row& row = expectedRows()[i];
        SCOPED_TRACE(row.toolName);
        EXPECT_EQ(actions[i], (VoiceAction{row.toolName, row.riskFloorReason, row.exactRuleSummary}));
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
