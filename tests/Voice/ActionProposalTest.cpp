/*
 * Checks three things: how an ActionProposal becomes a PermissionRequest, the text forms of
 * VoiceMediaCommand, and the names an app target can be spoken by.
 */
#include <gtest/gtest.h>

#include "Model/PermissionRequest.h"
#include "Voice/ActionProposal.h"
#include "VoiceTestSupport.h"

namespace corvane {
namespace {

TEST(ActionProposalTest, RequestCarriesTheSubjectAsTarget) {
    // The arguments are tool name, subject, summary, preview and effect. The subject becomes the
    // request's target.
    const ActionProposal proposal{"Voice.Clipboard", "Terminal", "Copy this from Terminal",
                                  "a preview far too long to quote in the summary line of the card",
                                  VoiceEffect{VoiceEffect::CopyClipboardItem{testsupport::itemID(3)}}};
    const Date at = Date::fromSeconds(1'700'000'000.5);
    const PermissionRequest request = proposal.request("voice-1", at);

    // The expected request sets only id, tool name, summary, target and time. The preview does not
    // appear, and command, activity, refusal and diff stay empty with no questions.
    PermissionRequest expected;
    expected.id = "voice-1";
    expected.toolName = "Voice.Clipboard";
    expected.summary = "Copy this from Terminal";
    expected.target = "Terminal";
    expected.createdAt = at;
    EXPECT_EQ(request, expected);
    EXPECT_EQ(request.command, std::nullopt);
    EXPECT_EQ(request.activity, std::nullopt);
    EXPECT_EQ(request.refusal, std::nullopt);
    EXPECT_EQ(request.diff, std::nullopt);
    EXPECT_TRUE(request.questions().empty());
}

TEST(ActionProposalTest, MediaCommandRawValues) {
    const struct {
        VoiceMediaCommand command;
        const char* raw;
    } cases[] = {{VoiceMediaCommand::play, "play"},
                 {VoiceMediaCommand::pause, "pause"},
                 {VoiceMediaCommand::next, "next"},
                 {VoiceMediaCommand::previous, "previous"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(toString(c.command), c.raw);
        EXPECT_EQ(fromString<VoiceMediaCommand>(c.raw), c.command);
    }
    // Parsing is exact and case-sensitive, so "Play" and "" give no command.
    EXPECT_EQ(fromString<VoiceMediaCommand>("Play"), std::nullopt);
    EXPECT_EQ(fromString<VoiceMediaCommand>(""), std::nullopt);
}

TEST(ActionProposalTest, AppSpokenNames) {
    // spokenNames lists the display name first, then the extra names in their given order.
    EXPECT_EQ((VoiceAppTarget{"/Applications/Music.app", "Music"}.spokenNames()), std::vector<std::string>{"Music"});
    EXPECT_EQ((VoiceAppTarget{"/Applications/Visual Studio Code.app", "Visual Studio Code", {"code", "vs code"}}
                   .spokenNames()),
              (std::vector<std::string>{"Visual Studio Code", "code", "vs code"}));
}

}  // namespace
}  // namespace corvane
