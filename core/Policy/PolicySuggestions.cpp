/*
 * Learns standing rules from the gate log. from() groups human decisions by exact rule text,
 * keeping groups in order of first appearance. suggestion() decides for each group whether one
 * uniform answer, seen often enough and not yet covered by the policy, earns a rule. The results
 * are then ranked by count and recency.
 */
#include "Policy/PolicySuggestions.h"

#include <algorithm>
#include <map>

#include "Model/PermissionRequest.h"
#include "Policy/GateLog.h"
#include "Policy/Policy.h"
#include "Policy/RuleGeneralizer.h"

namespace corvane {

std::string PolicySuggestion::id() const { return std::string(toString(kind)) + ":" + ruleText; }

RuleCandidate PolicySuggestion::recommended() const {
    if (candidates.size() >= 2) return candidates[1];
    if (candidates.size() == 1) return candidates[0];
    return RuleCandidate{ruleText, "", true};
}

namespace PolicySuggestions {

namespace {

// One group's suggestion, when it earns one. `records` are newest first.
std::optional<PolicySuggestion> suggestion(const std::string& ruleText, const std::vector<const GateRecord*>& records,
                                           const Policy& policy, std::size_t minimumCount) {
    const auto allowedOnce = std::count_if(records.begin(), records.end(), [](const GateRecord* record) {
        return record->outcome == GateOutcome::allowedOnce;
    });
    // Answered both ways: no habit to learn.
    if (allowedOnce != 0 && static_cast<std::size_t>(allowedOnce) != records.size()) return std::nullopt;
    // Every record agrees by now: if all were allowed once the kind is allow, and if none were,
    // the group counts as deny.
    const PolicyRuleKind kind = allowedOnce != 0 ? PolicyRuleKind::allow : PolicyRuleKind::deny;
    // The mixed check comes first: with a minimum of 2, [allowedOnce, denied] fails as mixed,
    // while [allowedOnce] alone fails on count.
    if (records.size() < minimumCount) return std::nullopt;

    std::optional<std::string> riskReason;
    for (const GateRecord* record : records) {
        if (record->riskReason) {
            riskReason = record->riskReason;
            break;
        }
    }
    // Any risk reason in the group blocks an allow suggestion; for deny, the first one found is
    // kept for display.
    if (kind == PolicyRuleKind::allow && riskReason) return std::nullopt;

    const GateRecord& newest = *records.front();
    const PermissionRequest request = newest.asRequest();
    const PolicyRule* covering =
        kind == PolicyRuleKind::allow ? policy.firstAllowMatch(request) : policy.firstDenyMatch(request);
    // The check uses the newest record's request, so an existing rule of the same kind suppresses
    // the suggestion.
    if (covering) return std::nullopt;

    Date lastSeen = newest.decidedAt;
    // The maximum is taken rather than trusting the front, so lastSeen is right even when decision
    // times are out of log order.
    for (const GateRecord* record : records) lastSeen = std::max(lastSeen, record->decidedAt);

    return PolicySuggestion{ruleText,
                            kind,
                            newest.toolName,
                            records.size(),
                            lastSeen,
                            kind == PolicyRuleKind::deny ? riskReason : std::nullopt,
                            RuleGeneralizer::candidates(request)};
}

}  // namespace

std::vector<PolicySuggestion> from(const GateLog& log, const Policy& policy, std::size_t minimumCount) {
    // Groups in the order their newest record appears in the log.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const GateRecord*>> groups;
    for (const GateRecord& record : log.records) {
        if (!isHumanDecision(record.outcome)) continue;
        // try_emplace reports whether the text is new, so order holds each group once, at its
        // first record.
        auto [entry, isNew] = groups.try_emplace(record.ruleText);
        if (isNew) order.push_back(record.ruleText);
        entry->second.push_back(&record);
    }

    std::vector<PolicySuggestion> result;
    for (const std::string& ruleText : order) {
        if (auto made = suggestion(ruleText, groups.at(ruleText), policy, minimumCount)) {
            result.push_back(std::move(*made));
        }
    }
    // The sort is stable, so ties in both count and lastSeen keep group order; for example, counts
    // 3, 5, 3 become 5, 3, 3, with the later-seen 3 first.
    std::stable_sort(result.begin(), result.end(), [](const PolicySuggestion& a, const PolicySuggestion& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.lastSeen > b.lastSeen;
    });
    return result;
}

}  // namespace PolicySuggestions
}  // namespace corvane
