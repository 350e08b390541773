// Turns the user's repeated answers in the gate log into suggested standing rules, most
// compelling first. A pure function of the log and the current policy.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Date.h"
#include "Policy/PolicyRuleKind.h"
#include "Policy/RuleCandidate.h"

namespace corvane {

struct GateLog;
struct Policy;

struct PolicySuggestion {
    std::string ruleText;  // the exact rule text shared by the group's records
    PolicyRuleKind kind = PolicyRuleKind::allow;
    std::string toolName;   // of the group's newest record
    std::size_t count = 0;  // human decisions in the group
    Date lastSeen{};
    std::optional<std::string> riskReason;  // deny suggestions only: the newest reason found
    std::vector<RuleCandidate> candidates;

    bool operator==(const PolicySuggestion&) const = default;

    // "allow:" or "deny:" followed by the rule text.
    std::string id() const;
    // The second candidate, else the only one, else the exact rule text itself.
    RuleCandidate recommended() const;
};

namespace PolicySuggestions {

inline constexpr std::size_t defaultMinimumCount = 2;

// Groups the allowed-once and denied records by rule text and suggests a rule for every group
// answered one way only, at least `minimumCount` times, that the policy does not cover yet; a
// request the risk floor flags is never suggested as an allow rule. Larger counts come first,
// then later ones; ties keep the log's order.
std::vector<PolicySuggestion> from(const GateLog& log, const Policy& policy, std::size_t minimumCount);

}  // namespace PolicySuggestions
}  // namespace corvane
