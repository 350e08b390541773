/*
 * Checks that VoiceAgentAction::propose turns a prompt argument and the context's agent sessions
 * into an ActionProposal that sends the prompt either to an existing session or to a new one. It
 * also checks that VoiceGrammar pulls the prompt out of spoken commands. Each case compares the
 * whole proposal, so subject, summary, detail and effect are all pinned at once. An expected
 * std::nullopt means the action declines to propose anything.
 */
#include <gtest/gtest.h>

#include <string>

#include "Voice/VoiceAgentAction.h"
#include "Voice/VoiceGrammar.h"
#include "VoiceTestSupport.h"

namespace corvane {
namespace {

using Sessions = std::vector<VoiceAgentTarget>;

// Takes the sessions by value and moves them in, so each case gets a fresh context in which only
// agentSessions is set and every other field stays default.
VoiceContext withSessions(Sessions sessions) {
    VoiceContext context;
    context.agentSessions = std::move(sessions);
    return context;
}

// Two sessions, so a session name is needed to choose one. The case named 'Web' selects s2 through
// its title 'web client', whatever the capitals.
const Sessions kTwo{{"s1", "api server"}, {"s2", "web client"}};

// With one session, it is chosen without a name. With no sessions, SendPrompt carries no id, which
// means a new session. With several sessions, a matching name is required. A name that matches
// nothing declines, even when there are no sessions at all. The prompt is trimmed, so '  run the
// tests\n' becomes 'run the tests'. A prompt made only of white space declines. A session name
// with no letters counts as absent. Invalid UTF-8 shows up as U+FFFD in both the summary and the
// sent prompt.
TEST(VoiceAgentActionTest, Targets) {
    const struct {
        const char* name;
        VoiceArguments arguments;
        Sessions sessions;
        std::optional<ActionProposal> proposal;
    } cases[] = {
        {"the only session",
         {{"prompt", "  run the tests\n"}},
         {{"s1", "api server"}},
         ActionProposal{"Voice.Agent", "api server", "Ask api server: run the tests", std::nullopt,
                        VoiceEffect{VoiceEffect::SendPrompt{"s1", "run the tests"}}}},
        {"no session: a new one",
         {{"prompt", "run the tests"}},
         {},
         ActionProposal{"Voice.Agent", "new session", "Start a new session: run the tests", std::nullopt,
                        VoiceEffect{VoiceEffect::SendPrompt{std::nullopt, "run the tests"}}}},
        {"a named session among several",
         {{"prompt", "deploy"}, {"session", "Web"}},
         kTwo,
         ActionProposal{"Voice.Agent", "web client", "Ask web client: deploy", std::nullopt,
                        VoiceEffect{VoiceEffect::SendPrompt{"s2", "deploy"}}}},
        {"several sessions and no name", {{"prompt", "deploy"}}, kTwo, std::nullopt},
        {"a name that matches none of several", {{"prompt", "deploy"}, {"session", "mobile"}}, kTwo, std::nullopt},
        {"a name that matches none, with no sessions", {{"prompt", "deploy"}, {"session", "mobile"}}, {}, std::nullopt},
        {"a blank name counts as none",
         {{"prompt", "deploy"}, {"session", " - "}},
         {{"s1", "api server"}},
         ActionProposal{"Voice.Agent", "api server", "Ask api server: deploy", std::nullopt,
                        VoiceEffect{VoiceEffect::SendPrompt{"s1", "deploy"}}}},
        {"a prompt of spaces", {{"prompt", " \t\n "}}, {{"s1", "api server"}}, std::nullopt},
        {"no prompt", {}, {}, std::nullopt},
        {"invalid UTF-8 is replaced",
         {{"prompt", "fix \xFF"}},
         {},
         ActionProposal{"Voice.Agent", "new session", "Start a new session: fix \uFFFD", std::nullopt,
                        VoiceEffect{VoiceEffect::SendPrompt{std::nullopt, "fix \uFFFD"}}}},
    };
    // SCOPED_TRACE tags any failure with the case name, since all rows share one EXPECT_EQ.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceAgentAction::propose(c.arguments, withSessions(c.sessions)), c.proposal);
    }
}

// The summary quotes the prompt inline only up to 48 characters. Forty-eight 'p' characters stay
// in the summary with no detail. Adding 'é' makes 49 characters, so the prompt moves into detail
// and the summary shortens to 'Ask api server', or to 'Start a new session' when there are no
// sessions.
TEST(VoiceAgentActionTest, LongPromptsBecomeTheDetail) {
    const std::string fortyEight(48, 'p');
    const std::string fortyNine = std::string(48, 'p') + "é";
    auto proposal = VoiceAgentAction::propose({{"prompt", fortyEight}}, withSessions({{"s1", "api server"}}));
    ASSERT_TRUE(proposal.has_value());
    EXPECT_EQ(proposal->summary, "Ask api server: " + fortyEight);
    EXPECT_EQ(proposal->detail, std::nullopt);

    proposal = VoiceAgentAction::propose({{"prompt", fortyNine}}, withSessions({{"s1", "api server"}}));
    ASSERT_TRUE(proposal.has_value());
    EXPECT_EQ(proposal->summary, "Ask api server");
    EXPECT_EQ(proposal->detail, fortyNine);

    proposal = VoiceAgentAction::propose({{"prompt", fortyNine}}, withSessions({}));
    ASSERT_TRUE(proposal.has_value());
    EXPECT_EQ(proposal->summary, "Start a new session");
    EXPECT_EQ(proposal->detail, fortyNine);
}

// With only this action offered, 'tell … to' in English and 'dile a … que' in Spanish both capture
// what follows as the prompt. The spoken verb is recorded under _verb. 'tell me a joke' yields no
// candidate.
TEST(VoiceAgentActionTest, Triggers) {
    const std::vector<VoiceActionType> offering{VoiceActionType::of<VoiceAgentAction>()};
    using Candidate = VoiceGrammar::Candidate;
    EXPECT_EQ(VoiceGrammar::candidates("tell claude to run the tests", offering),
              (std::vector<Candidate>{{"Voice.Agent", {{"prompt", "run the tests"}, {"_verb", "tell"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("dile a codex que arregle el test", offering),
              (std::vector<Candidate>{{"Voice.Agent", {{"prompt", "arregle el test"}, {"_verb", "dile"}}}}));
    EXPECT_EQ(VoiceGrammar::candidates("tell me a joke", offering), std::vector<Candidate>{});
}

}  // namespace
}  // namespace corvane
