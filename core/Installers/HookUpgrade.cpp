/*
 * Runs each installer's upgrade in turn. A null installer or any thrown error becomes that agent's
 * failure text, so the installers after it still run and every pair gets one outcome.
 */
#include "Installers/HookUpgrade.h"

#include <exception>

#include "Installers/HookInstaller.h"

namespace corvane::HookUpgrade {

std::vector<Outcome> run(std::span<const std::pair<AgentKind, HookInstaller*>> installers) {
    std::vector<Outcome> outcomes;
    outcomes.reserve(installers.size());
    for (const auto& [agent, installer] : installers) {
        Outcome outcome{agent, {}, std::nullopt};
        try {
            if (installer == nullptr) {
                outcome.failure = "No installer";
            } else {
                outcome.added = installer->upgrade();
            }
        } catch (const std::exception& error) {
            // Keeps the rule that a failed outcome lists no added events.
            outcome.added.clear();
            outcome.failure = error.what();
        } catch (...) {
            outcome.added.clear();
            outcome.failure = "Unknown error";
        }
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

}  // namespace corvane::HookUpgrade
