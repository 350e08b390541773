#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Policy/GateLog.h"
#include "Policy/Policy.h"
#include "Policy/PolicyParser.h"
#include "Policy/PolicySuggestions.h"
#include "Policy/Requests.h"
#include "Policy/RuleGeneralizer.h"

namespace corvane {
namespace {

using testsupport::bash;
using testsupport::request;

// Builds a log from the oldest record to the newest, one second apart.
class LogBuilder {
public:
    LogBuilder& add(const PermissionRequest& r, GateOutcome outcome) {
        log.append(GateRecord::fromRequest(r, outcome, "claude-code", Date::fromSeconds(++clock)), 1000);
        return *this;
    }
    GateLog log;
    double clock = 0;
};

TEST(PolicySuggestionsTest, NothingToLearnFromAnEmptyOrAutomaticLog) {
    EXPECT_TRUE(PolicySuggestions::from(GateLog{}, Policy{}, 2).empty());
    LogBuilder builder;
    for (GateOutcome outcome :
         {GateOutcome::autoAllowed, GateOutcome::autoDenied, GateOutcome::alwaysAllowed, GateOutcome::deferred}) {
        builder.add(bash("npm test"), outcome).add(bash("npm test"), outcome);
    }
    EXPECT_TRUE(PolicySuggestions::from(builder.log, Policy{}, 1).empty());
}

TEST(PolicySuggestionsTest, TwoAllowOncesMakeAnAllowSuggestion) {
    LogBuilder builder;
    builder.add(bash("npm run build"), GateOutcome::allowedOnce)
        .add(bash("ls"), GateOutcome::autoAllowed)
        .add(bash("npm  run build"), GateOutcome::allowedOnce);
    const std::vector<PolicySuggestion> suggestions = PolicySuggestions::from(builder.log, Policy{}, 2);
    ASSERT_EQ(suggestions.size(), 1u);
    const PolicySuggestion& s = suggestions[0];
    EXPECT_EQ(s.ruleText, "Bash(npm run build)");
    EXPECT_EQ(s.kind, PolicyRuleKind::allow);
    EXPECT_EQ(s.toolName, "Bash");
    EXPECT_EQ(s.count, 2u);
    EXPECT_EQ(s.lastSeen, Date::fromSeconds(3));
    EXPECT_EQ(s.riskReason, std::nullopt);
    EXPECT_EQ(s.id(), "allow:Bash(npm run build)");
    EXPECT_EQ(s.candidates, RuleGeneralizer::candidates(bash("npm run build")));
    EXPECT_EQ(s.recommended(), (RuleCandidate{"Bash(npm run *)", "Any `npm run` command", false}));
}

TEST(PolicySuggestionsTest, MinimumCountDecides) {
    LogBuilder builder;
    builder.add(request("Edit", "/work/a.cpp"), GateOutcome::allowedOnce);
    EXPECT_TRUE(PolicySuggestions::from(builder.log, Policy{}, PolicySuggestions::defaultMinimumCount).empty());
    ASSERT_EQ(PolicySuggestions::from(builder.log, Policy{}, 1).size(), 1u);
}

TEST(PolicySuggestionsTest, AnswersBothWaysGiveNothing) {
    LogBuilder builder;
    builder.add(bash("make"), GateOutcome::denied)
        .add(bash("make"), GateOutcome::denied)
        .add(bash("make"), GateOutcome::allowedOnce)
        .add(bash("make"), GateOutcome::denied);
    EXPECT_TRUE(PolicySuggestions::from(builder.log, Policy{}, 1).empty());
}

TEST(PolicySuggestionsTest, RiskyRequestsAreNeverSuggestedAsAllowRules) {
    LogBuilder allowed;
    allowed.add(bash("git push --force"), GateOutcome::allowedOnce)
        .add(bash("git push --force"), GateOutcome::allowedOnce);
    EXPECT_TRUE(PolicySuggestions::from(allowed.log, Policy{}, 2).empty());

    LogBuilder denied;
    denied.add(bash("git push --force"), GateOutcome::denied).add(bash("git push --force"), GateOutcome::denied);
    // An older record without a reason (logged before the floor knew the shape) does not count.
    denied.log.records[1].riskReason.reset();
    denied.log.records[0].riskReason = "newest reason";
    const std::vector<PolicySuggestion> suggestions = PolicySuggestions::from(denied.log, Policy{}, 2);
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0].kind, PolicyRuleKind::deny);
    EXPECT_EQ(suggestions[0].riskReason, "newest reason");
    EXPECT_EQ(suggestions[0].id(), "deny:Bash(git push --force)");
}

TEST(PolicySuggestionsTest, RulesOfTheSameKindThatCoverTheHabitSuppressIt) {
    LogBuilder builder;
    builder.add(bash("npm test"), GateOutcome::allowedOnce)
        .add(bash("npm test"), GateOutcome::allowedOnce)
        .add(bash("npm publish"), GateOutcome::denied)
        .add(bash("npm publish"), GateOutcome::denied);

    const Policy allowBash = PolicyParser::parse("allow:\n  - Bash\n");
    const std::vector<PolicySuggestion> withAllow = PolicySuggestions::from(builder.log, allowBash, 2);
    ASSERT_EQ(withAllow.size(), 1u);
    EXPECT_EQ(withAllow[0].id(), "deny:Bash(npm publish)");

    const Policy denyPublish = PolicyParser::parse("deny:\n  - Bash(npm pub*)\n  - Bash(npm test)\n");
    const std::vector<PolicySuggestion> withDeny = PolicySuggestions::from(builder.log, denyPublish, 2);
    ASSERT_EQ(withDeny.size(), 1u);
    EXPECT_EQ(withDeny[0].id(), "allow:Bash(npm test)");
}

TEST(PolicySuggestionsTest, LargerCountsFirstThenLaterOnesThenLogOrder) {
    LogBuilder builder;
    builder.add(bash("make a"), GateOutcome::allowedOnce)
        .add(bash("make a"), GateOutcome::allowedOnce)
        .add(bash("make b"), GateOutcome::denied);
    for (int i = 0; i < 5; ++i) builder.add(bash("make c"), GateOutcome::allowedOnce);
    builder.add(bash("make b"), GateOutcome::denied);
    std::vector<std::string> ids;
    for (const PolicySuggestion& s : PolicySuggestions::from(builder.log, Policy{}, 2)) ids.push_back(s.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"allow:Bash(make c)", "deny:Bash(make b)", "allow:Bash(make a)"}));

    // Equal in count and date: the log's order stands.
    GateLog tied;
    for (const char* command : {"make x", "make y", "make x", "make y"}) {
        tied.records.push_back(
            GateRecord::fromRequest(bash(command), GateOutcome::allowedOnce, std::nullopt, Date::fromSeconds(7)));
    }
    ids.clear();
    for (const PolicySuggestion& s : PolicySuggestions::from(tied, Policy{}, 2)) ids.push_back(s.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"allow:Bash(make x)", "allow:Bash(make y)"}));
}

TEST(PolicySuggestionsTest, RecommendedCandidate) {
    PolicySuggestion s{"Bash(make)", PolicyRuleKind::allow, "Bash", 2, Date{}, std::nullopt, {}};
    EXPECT_EQ(s.recommended(), (RuleCandidate{"Bash(make)", "", true}));
    s.candidates = {{"a", "A", true}};
    EXPECT_EQ(s.recommended(), s.candidates[0]);
    s.candidates = {{"a", "A", true}, {"b", "B", false}, {"c", "C", false}};
    EXPECT_EQ(s.recommended(), s.candidates[1]);
}

}  // namespace
}  // namespace corvane
