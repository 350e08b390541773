/*
 * Decides whether the sessions view shows. An explicit choice is kept as Chosen; otherwise the
 * hook install statuses decide.
 */
#include "Sessions/AgentsPresence.h"

#include <algorithm>

namespace corvane::AgentsPresence {

bool Basis::showsAgents() const {
    if (const auto* chosen = std::get_if<Chosen>(&value)) return chosen->shows;
    // Without a choice, only HooksInstalled shows the view.
    return std::holds_alternative<HooksInstalled>(value);
}

bool Basis::isDerived() const { return !std::holds_alternative<Chosen>(value); }

Basis basis(std::optional<bool> choice, std::span<const HookInstallStatus> hookStatuses) {
    if (choice) return Basis{Basis::Chosen{*choice}};
    // Any status other than not-installed counts. An empty span gives NoHooksInstalled, so the
    // view stays hidden.
    const bool anyHooks = std::any_of(hookStatuses.begin(), hookStatuses.end(),
                                      [](const HookInstallStatus& status) { return !status.isNotInstalled(); });
    if (anyHooks) return Basis{Basis::HooksInstalled{}};
    return Basis{Basis::NoHooksInstalled{}};
}

bool resolve(std::optional<bool> choice, std::span<const HookInstallStatus> hookStatuses) {
    return basis(choice, hookStatuses).showsAgents();
}

}  // namespace corvane::AgentsPresence
