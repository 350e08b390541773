// Whether the companion shows its view of agent sessions: the user's explicit choice wins;
// without one, the view is shown exactly when hooks are set up for at least one agent.
#pragma once

#include <optional>
#include <span>
#include <variant>

#include "Model/HookInstallStatus.h"

namespace corvane::AgentsPresence {

// The ground of the decision, so that the application can tell a choice from a default.
struct Basis {
    struct Chosen {
        bool shows = false;
        bool operator==(const Chosen&) const = default;
    };
    struct HooksInstalled {
        bool operator==(const HooksInstalled&) const = default;
    };
    struct NoHooksInstalled {
        bool operator==(const NoHooksInstalled&) const = default;
    };

    std::variant<Chosen, HooksInstalled, NoHooksInstalled> value{NoHooksInstalled{}};

    bool showsAgents() const;
    // True when no choice was made and the hooks decided.
    bool isDerived() const;

    bool operator==(const Basis&) const = default;
};

// A conflicting configuration counts as hooks present.
Basis basis(std::optional<bool> choice, std::span<const HookInstallStatus> hookStatuses);
bool resolve(std::optional<bool> choice, std::span<const HookInstallStatus> hookStatuses);

}  // namespace corvane::AgentsPresence
