/*
 * Turns a permission request into a verdict and gives the verdict a printable text. evaluate
 * decides in a fixed order: deny rules first, then the policy-file guard, then the risk
 * assessment, then allow rules, and otherwise a plain ask. plan loads the policy for the project
 * and session and logs any load problems. It then picks the folder that relative paths resolve
 * against and resolves the request's target against every allow and deny rule. Finally it checks
 * the guard and pairs evaluate's verdict with the ask timeout.
 */
#include "Policy/PolicyEngine.h"

#include <ostream>

#include "Foundation/Log.h"
#include "Foundation/Overloaded.h"
#include "Foundation/Path.h"
#include "Model/PermissionRequest.h"
#include "Policy/PolicyFileGuard.h"
#include "Policy/RiskAssessor.h"

namespace corvane {

PolicyVerdict::PolicyVerdict(Case value) : value_(std::move(value)) {}

std::string PolicyVerdict::description() const {
    return std::visit(Overloaded{
                          [](const Allow& allow) { return "allow " + allow.rule; },
                          [](const Deny& deny) {
                              // A kept rule with no origin prints as "deny R (kept from )".
                              return "deny " + deny.rule + (deny.keptFrom ? " (kept from " + *deny.keptFrom + ")" : "");
                          },
                          [](const Ask& ask) {
                              std::string text = "ask";
                              // The guard adds "guarded: " before the text, and an ask with
                              // neither guard nor risk prints as plain "ask".
                              if (ask.guarded || ask.risk) {
                                  text += std::string(" (") + (ask.guarded ? "guarded: " : "") + ask.risk.value_or("") +
                                          ")";
                              }
                              return text;
                          },
                      },
                      value_);
}

std::ostream& operator<<(std::ostream& stream, const PolicyVerdict& verdict) { return stream << verdict.description(); }

PolicyVerdict PolicyEngine::evaluate(const PermissionRequest& request, const Policy& policy,
                                     const PolicyRule::PathContext& context,
                                     const std::optional<TargetResolution>& resolution,
                                     std::optional<PolicyFileGuard::Kind> guarded) {
    const TargetResolution* resolved = resolution ? &*resolution : nullptr;
    if (const PolicyRule* rule = policy.firstDenyMatch(request, context, resolved)) {
        // firstDenyMatch returns a pointer into deny or keptDeny, so the rule's address tells
        // which list it came from. This only holds while the same policy object is passed through
        // unchanged.
        const bool kept = !policy.keptDeny.empty() && rule >= policy.keptDeny.data() &&
                          rule < policy.keptDeny.data() + policy.keptDeny.size();
        std::optional<std::string> keptFrom;
        if (kept) keptFrom = rule->origin ? rule->origin->file : std::string();
        return PolicyVerdict::Deny{rule->text, std::move(keptFrom)};
    }
    // A guarded file is asked about even when an allow rule matches, but a matching deny rule
    // still wins.
    if (guarded) return PolicyVerdict::Ask{std::string(PolicyFileGuard::texts(*guarded).reason), true};
    // A risk found by the assessor also comes before allow rules, so a risky request is never
    // allowed by rule.
    if (auto risk = RiskAssessor::assess(request)) return PolicyVerdict::Ask{std::move(risk->reason)};
    if (const PolicyRule* rule = policy.firstAllowMatch(request, resolved)) return PolicyVerdict::Allow{rule->text};
    return PolicyVerdict::Ask{std::nullopt};
}

GateDecision PolicyEngine::plan(const PermissionRequest& request, const std::optional<std::string>& projectRoot,
                                const std::optional<std::string>& workingFolder,
                                const std::optional<std::string>& session,
                                const Locations::AgentFolderValues& agentFolders) const {
    PolicyStore::LoadResult loaded = store.load(projectRoot, session);
    for (const std::string& problem : loaded.problems) {
        Log::policy().error("%{private}s", {Log::privateValue(problem)});
    }
    // A file that cannot be read may hold deny rules that would have beaten these allow rules.
    if (!loaded.problems.empty()) loaded.policy.allow.clear();
    const double askTimeout = loaded.policy.askTimeout.value_or(Policy::defaultAskTimeout);
    // A working folder that is missing or relative falls back to the project root for relative
    // paths.
    const bool knowsFolder = workingFolder && Path::isAbsolute(*workingFolder);
    const PolicyRule::PathContext context{knowsFolder ? workingFolder : projectRoot, homeFolder};
    // The resolution sees kept deny rules as well, so they cover resolved targets just as file
    // rules do.
    std::vector<PolicyRule> deny = loaded.policy.deny;
    deny.insert(deny.end(), loaded.policy.keptDeny.begin(), loaded.policy.keptDeny.end());
    const std::optional<TargetResolution> resolution =
        TargetResolution::of(request, loaded.policy.allow, deny, context, projectRoot);
    const std::optional<PolicyFileGuard::Kind> guarded =
        PolicyFileGuard::guards(request, store.globalFilePath, projectRoot, context, Environment::process(),
                                FileInterface::real(), agentFolders);
    // With no askTimeout in any file, a held request waits 300 seconds.
    return GateDecision{evaluate(request, loaded.policy, context, resolution, guarded), askTimeout};
}

}  // namespace corvane
