// The permission policy as a value: two settings and the allow and deny rules, in file order.
// A project policy merges over the global one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Policy/PolicyRule.h"

namespace corvane {

class PermissionRequest;
struct TargetResolution;

struct Policy {
    // Seconds a held request waits at the head of the queue when the policy names none.
    static constexpr double defaultAskTimeout = 300;

    std::optional<std::int64_t> version;  // stored and compared, not interpreted
    std::optional<double> askTimeout;     // seconds
    std::vector<PolicyRule> allow;
    std::vector<PolicyRule> deny;
    // Deny rules an agent session keeps although no file holds them any more (see
    // SessionDenyRules): tried after `deny`, with the same meaning.
    std::vector<PolicyRule> keptDeny{};

    bool operator==(const Policy&) const = default;

    // This policy (the global one) with `project` merged over it: the project's settings win
    // where it has them, and its rules follow the global rules of the same list.
    Policy merging(const Policy& project) const;

    // The first rule of each list that covers the request, each rule used as what its list
    // makes it (see PolicyRule::Use); null when none does. Deny rules are `deny`, then
    // `keptDeny`.
    // A deny rule for a file also covers the other spellings of its path (see PathContext) and,
    // given where the file really is, that place. Given that, an allow rule must cover that
    // place too (see TargetResolution::covers).
    const PolicyRule* firstDenyMatch(const PermissionRequest& request, const PolicyRule::PathContext& context = {},
                                     const TargetResolution* resolution = nullptr) const;
    const PolicyRule* firstAllowMatch(const PermissionRequest& request,
                                      const TargetResolution* resolution = nullptr) const;
};

}  // namespace corvane
