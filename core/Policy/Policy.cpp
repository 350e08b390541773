#include "Policy/Policy.h"

#include "PermissionRequest.h"

namespace corvane {

namespace {

const PolicyRule* firstMatch(const std::vector<PolicyRule>& rules, const PermissionRequest& request,
                             PolicyRule::Use use, const PolicyRule::PathContext& context = {}) {
    const PolicyRule::MatchInput input(request, context);
    for (const PolicyRule& rule : rules) {
        if (rule.matches(input, use)) return &rule;
    }
    return nullptr;
}

}  // namespace

Policy Policy::merging(const Policy& project) const {
    Policy merged;
    merged.version = project.version ? project.version : version;
    merged.askTimeout = project.askTimeout ? project.askTimeout : askTimeout;
    merged.allow = allow;
    merged.allow.insert(merged.allow.end(), project.allow.begin(), project.allow.end());
    merged.deny = deny;
    merged.deny.insert(merged.deny.end(), project.deny.begin(), project.deny.end());
    return merged;
}

const PolicyRule* Policy::firstDenyMatch(const PermissionRequest& request,
                                         const PolicyRule::PathContext& context) const {
    return firstMatch(deny, request, PolicyRule::Use::deny, context);
}

const PolicyRule* Policy::firstAllowMatch(const PermissionRequest& request) const {
    return firstMatch(allow, request, PolicyRule::Use::allow);
}

}  // namespace corvane
