// Brings the managed entries of several installers up to date, one installer's failure never
// stopping the next.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Model/AgentKind.h"

namespace corvane {

class HookInstaller;

namespace HookUpgrade {

struct Outcome {
    AgentKind agent = AgentKind::unknown;
    std::vector<std::string> added{};      // the hook event names the upgrade added (empty after a failure)
    std::optional<std::string> failure{};  // the error's description; absent on success

    bool operator==(const Outcome&) const = default;
};

// One outcome per pair, in the same order. Never throws.
std::vector<Outcome> run(std::span<const std::pair<AgentKind, HookInstaller*>> installers);

}  // namespace HookUpgrade
}  // namespace corvane
