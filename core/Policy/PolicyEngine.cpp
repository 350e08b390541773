#include "Policy/PolicyEngine.h"

#include "Foundation/Log.h"
#include "PermissionRequest.h"
#include "Policy/RiskAssessor.h"

namespace corvane {

PolicyVerdict::PolicyVerdict(Case value) : value_(std::move(value)) {}

PolicyVerdict PolicyEngine::evaluate(const PermissionRequest& request, const Policy& policy,
                                     const PolicyRule::PathContext& context) {
    if (const PolicyRule* rule = policy.firstDenyMatch(request, context)) return PolicyVerdict::Deny{rule->text};
    if (auto risk = RiskAssessor::assess(request)) return PolicyVerdict::Ask{std::move(risk->reason)};
    if (const PolicyRule* rule = policy.firstAllowMatch(request)) return PolicyVerdict::Allow{rule->text};
    return PolicyVerdict::Ask{std::nullopt};
}

GateDecision PolicyEngine::plan(const PermissionRequest& request, const std::optional<std::string>& projectRoot) const {
    PolicyStore::LoadResult loaded = store.load(projectRoot);
    for (const std::string& problem : loaded.problems) {
        Log::policy().error("%{private}s", {Log::privateValue(problem)});
    }
    // A file that cannot be read may hold deny rules that would have beaten these allow rules.
    if (!loaded.problems.empty()) loaded.policy.allow.clear();
    const double askTimeout = loaded.policy.askTimeout.value_or(Policy::defaultAskTimeout);
    return GateDecision{evaluate(request, loaded.policy, {projectRoot, homeFolder}), askTimeout};
}

}  // namespace corvane
