#include "Policy/PolicyEngine.h"

#include "Foundation/Log.h"
#include "Foundation/Path.h"
#include "Model/PermissionRequest.h"
#include "Policy/PolicyFileGuard.h"
#include "Policy/RiskAssessor.h"

namespace corvane {

PolicyVerdict::PolicyVerdict(Case value) : value_(std::move(value)) {}

PolicyVerdict PolicyEngine::evaluate(const PermissionRequest& request, const Policy& policy,
                                     const PolicyRule::PathContext& context,
                                     const std::optional<TargetResolution>& resolution,
                                     std::optional<PolicyFileGuard::Kind> guarded) {
    const TargetResolution* resolved = resolution ? &*resolution : nullptr;
    if (const PolicyRule* rule = policy.firstDenyMatch(request, context, resolved)) {
        return PolicyVerdict::Deny{rule->text};
    }
    if (guarded) return PolicyVerdict::Ask{std::string(PolicyFileGuard::texts(*guarded).reason), true};
    if (auto risk = RiskAssessor::assess(request)) return PolicyVerdict::Ask{std::move(risk->reason)};
    if (const PolicyRule* rule = policy.firstAllowMatch(request, resolved)) return PolicyVerdict::Allow{rule->text};
    return PolicyVerdict::Ask{std::nullopt};
}

GateDecision PolicyEngine::plan(const PermissionRequest& request, const std::optional<std::string>& projectRoot,
                                const std::optional<std::string>& workingFolder) const {
    PolicyStore::LoadResult loaded = store.load(projectRoot);
    for (const std::string& problem : loaded.problems) {
        Log::policy().error("%{private}s", {Log::privateValue(problem)});
    }
    // A file that cannot be read may hold deny rules that would have beaten these allow rules.
    if (!loaded.problems.empty()) loaded.policy.allow.clear();
    const double askTimeout = loaded.policy.askTimeout.value_or(Policy::defaultAskTimeout);
    const bool knowsFolder = workingFolder && Path::isAbsolute(*workingFolder);
    const PolicyRule::PathContext context{knowsFolder ? workingFolder : projectRoot, homeFolder};
    const std::optional<TargetResolution> resolution =
        TargetResolution::of(request, loaded.policy.allow, loaded.policy.deny, context);
    const std::optional<PolicyFileGuard::Kind> guarded =
        PolicyFileGuard::guards(request, store.globalFilePath, projectRoot, context);
    return GateDecision{evaluate(request, loaded.policy, context, resolution, guarded), askTimeout};
}

}  // namespace corvane
