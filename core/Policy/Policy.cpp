/*
 * Merges a global policy with a project policy and finds the first deny or allow rule that covers
 * a request. One helper walks a rule list in file order and returns a pointer into that list. With
 * no target resolution a rule only has to match. With one, an allow rule must also be covered by
 * it, and a deny rule counts when it matches or when the resolution leads into it.
 */
#include "Policy/Policy.h"

#include "Model/PermissionRequest.h"
#include "Policy/TargetResolution.h"

namespace corvane {

namespace {

const PolicyRule* firstMatch(const std::vector<PolicyRule>& rules, const PermissionRequest& request,
                             PolicyRule::Use use, const PolicyRule::PathContext& context,
                             const TargetResolution* resolution) {
    const PolicyRule::MatchInput input(request, context);
    for (const PolicyRule& rule : rules) {
        const bool matched = rule.matches(input, use);
        // With no resolution, allow and deny rules are picked the same way.
        if (!resolution) {
            if (matched) return &rule;
        } else if (use == PolicyRule::Use::allow) {
            if (matched && resolution->covers(rule)) return &rule;
        } else if (matched || resolution->leadsInto(rule)) {
            return &rule;
        }
    }
    return nullptr;
}

}  // namespace

Policy Policy::merging(const Policy& project) const {
    Policy merged;
    // The test is for presence, not value, so a project that sets askTimeout to 0 still overrides
    // the global setting.
    merged.version = project.version ? project.version : version;
    merged.askTimeout = project.askTimeout ? project.askTimeout : askTimeout;
    merged.allow = allow;
    // Global rules come before project rules, so a matching global rule is found first.
    merged.allow.insert(merged.allow.end(), project.allow.begin(), project.allow.end());
    merged.deny = deny;
    merged.deny.insert(merged.deny.end(), project.deny.begin(), project.deny.end());
    merged.keptDeny = keptDeny;
    merged.keptDeny.insert(merged.keptDeny.end(), project.keptDeny.begin(), project.keptDeny.end());
    return merged;
}

const PolicyRule* Policy::firstDenyMatch(const PermissionRequest& request, const PolicyRule::PathContext& context,
                                         const TargetResolution* resolution) const {
    if (const PolicyRule* rule = firstMatch(deny, request, PolicyRule::Use::deny, context, resolution)) return rule;
    return firstMatch(keptDeny, request, PolicyRule::Use::deny, context, resolution);
}

const PolicyRule* Policy::firstAllowMatch(const PermissionRequest& request, const TargetResolution* resolution) const {
    return firstMatch(allow, request, PolicyRule::Use::allow, {}, resolution);
}

}  // namespace corvane
