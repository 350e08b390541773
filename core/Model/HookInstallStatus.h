// An installer's verdict on the agent configuration file it manages, read by the sessions
// code, onboarding and the diagnostics report.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace corvane {

struct HookInstallStatus {
    // The file holds the system's managed entries.
    struct Installed {
        bool operator==(const Installed&) const = default;
    };
    // It does not, or the file cannot be read.
    struct NotInstalled {
        bool operator==(const NotInstalled&) const = default;
    };
    // The file holds something that blocks a clean install.
    struct Conflict {
        std::string description{};
        bool operator==(const Conflict&) const = default;
    };

    using Value = std::variant<Installed, NotInstalled, Conflict>;
    Value value{NotInstalled{}};

    HookInstallStatus() = default;
    // Any case converts to a status: `HookInstallStatus status = HookInstallStatus::Installed{};`
    template <class Case>
    requires std::constructible_from<Value, Case&&> &&
        (!std::same_as<std::remove_cvref_t<Case>, HookInstallStatus>)HookInstallStatus(Case&& c)
        : value(std::forward<Case>(c)) {}

    bool isInstalled() const { return std::holds_alternative<Installed>(value); }
    bool isNotInstalled() const { return std::holds_alternative<NotInstalled>(value); }
    // The conflict's description, for a conflict only.
    std::optional<std::string> conflict() const {
        if (const auto* c = std::get_if<Conflict>(&value)) return c->description;
        return std::nullopt;
    }

    bool operator==(const HookInstallStatus&) const = default;
};

}  // namespace corvane
