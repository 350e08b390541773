/*
 * Checks VoiceActionOutcome::resolve, which turns a policy verdict on a voice request into
 * performing, refusing or asking. When it asks, it also decides whether to offer a standing rule.
 * The last test sends real proposals through PolicyEngine::evaluate first, so allow rules and the
 * risk floor are exercised together.
 */
#include <gtest/gtest.h>

#include "Model/PermissionRequest.h"
#include "Policy/Policy.h"
#include "Policy/PolicyEngine.h"
#include "Policy/PolicyRule.h"
#include "Policy/RuleGeneralizer.h"
#include "Voice/ActionProposal.h"
#include "Voice/VoiceActionOutcome.h"

namespace corvane {
namespace {

using Outcome = VoiceActionOutcome;

// A volume proposal with no preview, made into request "v1". Its tool has no risk floor.
PermissionRequest volumeRequest() {
    const ActionProposal proposal{"Voice.Volume", "40%", "Set the volume to 40%", std::nullopt,
                                  VoiceEffect{VoiceEffect::SetVolume{0.4}}};
    return proposal.request("v1", Date::fromSeconds(10));
}

TEST(VoiceActionOutcomeTest, AllowPerformsAndDenyRefuses) {
    const PermissionRequest request = volumeRequest();
    for (bool offers : {true, false}) {
        // Allow and Deny pass their rule text through, and the offers flag changes neither.
        // Perform reports performsImmediately, while Refused and Ask do not.
        const Outcome allowed = Outcome::resolve(PolicyVerdict::Allow{"Voice.Volume"}, request, offers);
        EXPECT_EQ(allowed, (Outcome{Outcome::Perform{"Voice.Volume"}}));
        EXPECT_TRUE(allowed.performsImmediately());
        const Outcome denied = Outcome::resolve(PolicyVerdict::Deny{"Voice.Volume(100%)"}, request, offers);
        EXPECT_EQ(denied, (Outcome{Outcome::Refused{"Voice.Volume(100%)"}}));
        EXPECT_FALSE(denied.performsImmediately());
    }
}

TEST(VoiceActionOutcomeTest, AskOffersAStandingRuleOnlyWithoutRisk) {
    const PermissionRequest request = volumeRequest();
    // With offers true and no risk, the Ask carries RuleGeneralizer's recommended rule. With
    // offers false, it carries none.
    const Outcome offered = Outcome::resolve(PolicyVerdict::Ask{std::nullopt}, request, true);
    EXPECT_EQ(offered, (Outcome{Outcome::Ask{std::nullopt, RuleGeneralizer::recommended(request)}}));
    EXPECT_FALSE(offered.performsImmediately());

    EXPECT_EQ(Outcome::resolve(PolicyVerdict::Ask{std::nullopt}, request, false),
              (Outcome{Outcome::Ask{std::nullopt, std::nullopt}}));

    // A request that met the risk floor is never offered a standing rule.
    for (bool offers : {true, false}) {
        // The risk reason is copied into the Ask unchanged.
        EXPECT_EQ(Outcome::resolve(PolicyVerdict::Ask{"sends a spoken instruction to a coding agent"}, request, offers),
                  (Outcome{Outcome::Ask{"sends a spoken instruction to a coding agent", std::nullopt}}));
    }
}

TEST(VoiceActionOutcomeTest, ProposalsThroughThePolicy) {
    Policy policy;
    policy.allow = {PolicyRule::parse("Voice.Agent"), PolicyRule::parse("Voice.Volume")};
    const Date at = Date::fromSeconds(5);

    const PermissionRequest volume = volumeRequest();
    EXPECT_TRUE(Outcome::resolve(PolicyEngine::evaluate(volume, policy), volume, true).performsImmediately());

    // The agent action's risk floor holds even though an allow rule matches.
    const ActionProposal agent{"Voice.Agent", "corvane", "Ask corvane: run the tests", std::nullopt,
                               VoiceEffect{VoiceEffect::SendPrompt{"s1", "run the tests"}}};
    const PermissionRequest agentRequest = agent.request("v2", at);
    // "Voice.Agent" is on the allow list, yet the result is still an Ask with the agent's risk
    // reason and no rule offered.
    EXPECT_EQ(Outcome::resolve(PolicyEngine::evaluate(agentRequest, policy), agentRequest, true),
              (Outcome{Outcome::Ask{"sends a spoken instruction to a coding agent", std::nullopt}}));

    // No rule for the clipboard: the user is asked and may adopt a standing rule.
    const ActionProposal clip{"Voice.Clipboard", "Figma", "Copy \u201CFrame 12\u201D from Figma", std::nullopt,
                              VoiceEffect{VoiceEffect::CopyClipboardItem{}}};
    const PermissionRequest clipRequest = clip.request("v3", at);
    // The clipboard request matches no allow rule, so it is asked without risk. The offered rule's
    // summary is "Anything copied from this app".
    const Outcome asked = Outcome::resolve(PolicyEngine::evaluate(clipRequest, policy), clipRequest, true);
    ASSERT_TRUE(std::holds_alternative<Outcome::Ask>(asked.value));
    EXPECT_EQ(std::get<Outcome::Ask>(asked.value).risk, std::nullopt);
    ASSERT_TRUE(std::get<Outcome::Ask>(asked.value).always.has_value());
    EXPECT_EQ(std::get<Outcome::Ask>(asked.value).always->summary, "Anything copied from this app");
}

}  // namespace
}  // namespace corvane
