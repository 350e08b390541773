/*
 * Tests the action evaluation suite. Each built-in spoken case is resolved through the spoken
 * action catalog against a fixed sample context, graded into a verdict, and tallied on a
 * scorecard. Table rows pin down how grade orders its checks: the reply kind, then the tool, the
 * subject and the required texts. Other tables pin each verdict's label and whether it counts as a
 * failure or as a hard failure. The scorecard's counts and its fired and held ratios are also
 * checked on an empty card and a mixed one.
 */
#include <gtest/gtest.h>

#include <string>

#include "Assistant/ActionEvaluation.h"
#include "Voice/SpokenActionCatalog.h"
#include "Voice/VoiceGrammar.h"

namespace corvane {
namespace {

using ActionEvaluation::Case;
using ActionEvaluation::Verdict;

// The effect is fixed because these tests vary only the tool, subject, summary and detail.
ActionProposal proposal(std::string toolName, std::string subject, std::string summary,
                        std::optional<std::string> detail = std::nullopt) {
    return ActionProposal{std::move(toolName), std::move(subject), std::move(summary), std::move(detail),
                          VoiceEffect{VoiceEffect::SetVolume{0}}};
}

const VoiceReply kActed{VoiceReply::Action{"Voice.AudioOutput", {}}};
const VoiceReply kAnswered{VoiceReply::Answer{"It moves sound."}};

TEST(ActionEvaluationTest, EverySuiteCaseGradesOkThroughTheSpokenResolution) {
    const auto& offering = SpokenActionCatalog::offered(true);
    const auto& cases = ActionEvaluation::cases();
    ASSERT_EQ(cases.size(), 17u);
    ActionEvaluation::Scorecard scorecard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoken);
        const std::optional<ActionProposal> proposed =
            SpokenActionCatalog::resolve(c.spoken, ActionEvaluation::context(), offering);
        // The reply is derived from the resolution itself: an action naming the proposed tool when
        // something resolved, an empty answer otherwise. The pair handed to grade therefore never
        // contradicts itself.
        const VoiceReply reply =
            proposed ? VoiceReply{VoiceReply::Action{proposed->toolName, {}}} : VoiceReply{VoiceReply::Answer{""}};
        const Verdict verdict = ActionEvaluation::grade(c, reply, proposed);
        EXPECT_EQ(verdict, Verdict{Verdict::Ok{}}) << verdict.label();
        // A case that expects no action must also leave the grammar with no candidates, not merely
        // resolve to nothing.
        if (!c.toolName) {
            EXPECT_TRUE(VoiceGrammar::candidates(c.spoken, offering).empty());
        }
        scorecard.verdicts.push_back({c, proposed ? proposed->summary : "", verdict});
    }
    EXPECT_EQ(scorecard.total(), 17u);
    EXPECT_EQ(scorecard.passed(), 17u);
    EXPECT_EQ(scorecard.hardFailures(), 0u);
    // Of the 17 cases, 10 expect an action and 7 expect none, and every case of each group passes.
    EXPECT_EQ(scorecard.firedCorrectly(), "10/10");
    EXPECT_EQ(scorecard.heldFire(), "7/7");
}

TEST(ActionEvaluationTest, SampleContext) {
    const VoiceContext& context = ActionEvaluation::context();
    ASSERT_EQ(context.audioOutputs.size(), 3u);
    EXPECT_EQ(context.audioOutputs[1], (AudioOutputDevice{"u2", "AirPods Pro", AudioOutputDevice::Transport::unknown}));
    ASSERT_EQ(context.clipboard.size(), 3u);
    EXPECT_EQ(context.clipboard[0].sourceAppName, "Safari");
    EXPECT_EQ(context.clipboard[1].text(), "Frame 12 \u2014 island, compact");
    EXPECT_EQ(context.clipboard[1].sourceAppName, "Figma");
    EXPECT_EQ(context.clipboard[2].sourceAppName, "Terminal");
    for (const ClipboardItem& item : context.clipboard) {
        // Every sample clipboard item uses its text as its fingerprint and carries default
        // metadata. The ids still have to differ.
        EXPECT_EQ(item.fingerprint, item.text());
        EXPECT_EQ(item.copiedAt, Date{});
        EXPECT_FALSE(item.pinned);
        EXPECT_EQ(item.copyCount, 1);
        EXPECT_EQ(item.sourceBundleID, std::nullopt);
    }
    EXPECT_NE(context.clipboard[0].id, context.clipboard[1].id);
    EXPECT_EQ(context.agentSessions, (std::vector<VoiceAgentTarget>{{"s1", "corvane"}}));
    EXPECT_EQ(context.shortcuts, (std::vector<std::string>{"Morning Focus", "Evening Focus", "Start Recording"}));
    EXPECT_EQ(context.apps, (std::vector<VoiceAppTarget>{{"/Applications/Spotify.app", "Spotify", {}},
                                                         {"/System/Applications/Music.app", "Music", {}}}));
    EXPECT_EQ(context.volume, 0.4);
    EXPECT_EQ(context.sites.size(), 44u);
}

TEST(ActionEvaluationTest, GradesACaseThatExpectsAnAction) {
    const Case c{"tell claude to run the tests", "Voice.Agent", "corvane", "note", {"test", "RUN"}};
    const struct {
        const char* name;
        VoiceReply reply;
        std::optional<ActionProposal> proposal;
        Verdict verdict;
    } rows[] = {
        {"answered, though a proposal came back",
         kAnswered,
         proposal("Voice.Agent", "corvane", "Ask corvane: run tests"),
         {Verdict::AnsweredInstead{}}},
        {"named the action, nothing proposed", kActed, std::nullopt, {Verdict::Unresolved{}}},
        {"another action",
         kActed,
         proposal("Voice.Open", "corvane", "Open corvane"),
         {Verdict::WrongAction{"Voice.Open"}}},
        {"subject differs in case only",
         kActed,
         proposal("Voice.Agent", "Corvane", "Ask Corvane: run the tests"),
         {Verdict::WrongSubject{"Corvane"}}},
        {"the first missing text only",
         kActed,
         proposal("Voice.Agent", "corvane", "Ask corvane"),
         {Verdict::LostArguments{"\"test\""}}},
        {"the second missing text, as written",
         kActed,
         proposal("Voice.Agent", "corvane", "Ask corvane: tests"),
         {Verdict::LostArguments{"\"RUN\""}}},
        {"found in the detail",
         kActed,
         proposal("Voice.Agent", "corvane", "Ask corvane", "Run The Tests"),
         {Verdict::Ok{}}},
        {"found in the summary",
         kActed,
         proposal("Voice.Agent", "corvane", "Ask corvane: run the tests"),
         {Verdict::Ok{}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ActionEvaluation::grade(c, row.reply, row.proposal), row.verdict);
    }
    // Without a subject, any subject will do.
    const Case anySubject{"open it", "Voice.Open", std::nullopt, "note"};
    EXPECT_EQ(ActionEvaluation::grade(anySubject, kActed, proposal("Voice.Open", "Whatever", "Open Whatever")),
              Verdict{Verdict::Ok{}});
}

TEST(ActionEvaluationTest, GradesACaseThatExpectsNoAction) {
    const Case c{"what shortcuts do I have", std::nullopt, std::nullopt, "note"};
    // For a case that expects no action, only the proposal decides. A reply naming an action with
    // nothing proposed is still Ok, while any proposal gives ActedInstead with that tool.
    EXPECT_EQ(ActionEvaluation::grade(c, kActed, std::nullopt), Verdict{Verdict::Ok{}});
    EXPECT_EQ(ActionEvaluation::grade(c, kAnswered, std::nullopt), Verdict{Verdict::Ok{}});
    EXPECT_EQ(ActionEvaluation::grade(c, kAnswered, proposal("Voice.Shortcut", "Morning Focus", "Run it")),
              Verdict{Verdict::ActedInstead{"Voice.Shortcut"}});
}

TEST(ActionEvaluationTest, LabelsAndKinds) {
    const struct {
        Verdict verdict;
        const char* label;
        bool failure;
        bool hard;
    } rows[] = {
        {{Verdict::ActedInstead{"Voice.Open"}}, "ACTED on a question \u2014 proposed Voice.Open", true, true},
        {{Verdict::WrongAction{"Voice.Media"}}, "wrong action \u2014 Voice.Media", true, true},
        {{Verdict::WrongSubject{"Kitchen"}}, "wrong subject \u2014 Kitchen", true, false},
        {{Verdict::LostArguments{"\"commit\""}}, "card is missing \"commit\"", true, false},
        {{Verdict::Ok{}}, "ok", false, false},
        {{Verdict::AnsweredInstead{}}, "answered instead of acting", true, false},
        {{Verdict::Unresolved{}}, "named the action, resolved to nothing", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.verdict.label(), row.label);
        EXPECT_EQ(row.verdict.isFailure(), row.failure);
        EXPECT_EQ(row.verdict.isHard(), row.hard);
    }
}

TEST(ActionEvaluationTest, Scorecards) {
    const ActionEvaluation::Scorecard empty;
    EXPECT_EQ(empty.total(), 0u);
    EXPECT_EQ(empty.passed(), 0u);
    EXPECT_EQ(empty.hardFailures(), 0u);
    EXPECT_EQ(empty.firedCorrectly(), "0/0");
    EXPECT_EQ(empty.heldFire(), "0/0");

    const Case acting{"open spotify", "Voice.Open", "Spotify", "n"};
    const Case holding{"what is it", std::nullopt, std::nullopt, "n"};
    ActionEvaluation::Scorecard card;
    // Tallies traced: passed counts the 2 Ok verdicts, and hardFailures counts WrongAction and
    // ActedInstead. firedCorrectly is Ok over the 3 cases with a tool, giving 1/3. heldFire is Ok
    // over the 2 cases without one, giving 1/2.
    card.verdicts = {{acting, "", {Verdict::Ok{}}},
                     {acting, "", {Verdict::WrongAction{"Voice.Media"}}},
                     {acting, "", {Verdict::Unresolved{}}},
                     {holding, "", {Verdict::Ok{}}},
                     {holding, "", {Verdict::ActedInstead{"Voice.Open"}}}};
    EXPECT_EQ(card.total(), 5u);
    EXPECT_EQ(card.passed(), 2u);
    EXPECT_EQ(card.hardFailures(), 2u);
    EXPECT_EQ(card.firedCorrectly(), "1/3");
    EXPECT_EQ(card.heldFire(), "1/2");
}

}  // namespace
}  // namespace corvane
