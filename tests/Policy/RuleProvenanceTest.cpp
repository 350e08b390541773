#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Policy/GateLog.h"
#include "Policy/Requests.h"
#include "Policy/RuleProvenance.h"

namespace corvane {
namespace {

using testsupport::bash;

GateRecord record(const std::string& command, GateOutcome outcome, double seconds) {
    return GateRecord::fromRequest(bash(command), outcome, "claude-code", Date::fromSeconds(seconds));
}

TEST(RuleProvenanceTest, EmptyLogKnowsNoRule) {
    EXPECT_TRUE(RuleProvenance::index(GateLog{}).empty());
    EXPECT_EQ(RuleProvenance::unrecorded, (RuleProvenance{0, std::nullopt}));
    EXPECT_TRUE(RuleProvenance::unrecorded.hasNeverMatched());
}

TEST(RuleProvenanceTest, CountsAutomaticDecisionsAndFindsTheEarliestAlwaysAllow) {
    const GateLog log{{
        record("make", GateOutcome::autoAllowed, 90),
        record("npm test", GateOutcome::alwaysAllowed, 80),
        record("make", GateOutcome::autoDenied, 70),
        record("npm test", GateOutcome::alwaysAllowed, 10),
        record("make", GateOutcome::autoAllowed, 60),
        record("npm test", GateOutcome::alwaysAllowed, 50),
        record("make", GateOutcome::autoAllowed, 40),
        record("ls", GateOutcome::allowedOnce, 30),
        record("ls", GateOutcome::denied, 20),
        record("ls", GateOutcome::deferred, 15),
        record("make *", GateOutcome::autoAllowed, 5),
    }};
    const std::map<std::string, RuleProvenance> expected{
        {"Bash(make)", {4, std::nullopt}},
        {"Bash(npm test)", {0, Date::fromSeconds(10)}},
        {"Bash(make \\*)", {1, std::nullopt}},
    };
    const std::map<std::string, RuleProvenance> index = RuleProvenance::index(log);
    EXPECT_EQ(index, expected);
    EXPECT_TRUE(index.at("Bash(npm test)").hasNeverMatched());
    EXPECT_FALSE(index.at("Bash(make)").hasNeverMatched());
}

}  // namespace
}  // namespace corvane
