// What the companion knows about its own health, as the application samples it: versions, the
// machine, system permissions, agent hooks, the updater, widgets and secure keyboard input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Model/HookInstallStatus.h"

namespace corvane {

struct DiagnosticsReport {
    enum class PermissionState { allowed, notAllowed, notAsked, restricted, asksOnFirstUse };
    enum class HookState { installed, notInstalled, conflict };

    // How updates are checked.
    class UpdaterState {
    public:
        struct Configured {
            bool automaticChecks = false;
            bool operator==(const Configured&) const = default;
        };
        // A build that runs from source carries no updater.
        struct NotBundled {
            bool operator==(const NotBundled&) const = default;
        };
        // A build whose updater has no configuration.
        struct NotConfigured {
            bool operator==(const NotConfigured&) const = default;
        };
        using Case = std::variant<Configured, NotBundled, NotConfigured>;

        UpdaterState(Case value)
            : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor): a case is a state
        template <class C>
        requires std::is_constructible_v<Case, C> &&(!std::is_same_v<std::decay_t<C>, Case>)UpdaterState(C value)
            : UpdaterState(Case(std::move(value))) {}  // NOLINT(google-explicit-constructor)

        const Case& value() const { return value_; }
        // "configured, automatic checks on", "not applicable (running from source)", …
        std::string label() const;

        bool operator==(const UpdaterState&) const = default;

    private:
        Case value_;
    };

    // Whether another application holds secure keyboard input, which hides key chords.
    class SecureInputState {
    public:
        struct On {
            std::optional<std::string> holder;  // the holding application; absent when unknown
            bool operator==(const On&) const = default;
        };
        struct Off {
            bool operator==(const Off&) const = default;
        };
        using Case = std::variant<On, Off>;

        SecureInputState(Case value)
            : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor): a case is a state
        template <class C>
        requires std::is_constructible_v<Case, C> &&(!std::is_same_v<std::decay_t<C>, Case>)SecureInputState(C value)
            : SecureInputState(Case(std::move(value))) {}  // NOLINT(google-explicit-constructor)

        const Case& value() const { return value_; }
        // The On case; nothing when off.
        const On* on() const { return std::get_if<On>(&value_); }
        // "ON, held by … — key chords are invisible to the hold monitor", or "off".
        std::string label() const;

        bool operator==(const SecureInputState&) const = default;

    private:
        Case value_;
    };

    struct Permission {
        std::string name;  // as shown to the user
        PermissionState state = PermissionState::notAsked;
        bool operator==(const Permission&) const = default;
    };
    struct Hook {
        std::string agent;  // as the application shows it
        HookState state = HookState::notInstalled;
        bool operator==(const Hook&) const = default;
    };
    struct WidgetState {
        std::string name;
        bool isEnabled = false;
        bool operator==(const WidgetState&) const = default;
    };

    std::string version;
    std::string macOS;
    std::string hardware;
    bool hasNotch = false;
    int displayCount = 0;
    std::vector<Permission> permissions;
    std::vector<Hook> hooks;
    UpdaterState updater = UpdaterState::NotConfigured{};
    std::vector<WidgetState> widgets;
    SecureInputState secureInput = SecureInputState::Off{};

    bool operator==(const DiagnosticsReport&) const = default;

    // The installer's verdict as the report states it; a conflict's detail is dropped.
    static HookState hookState(const HookInstallStatus& status);
};

// "allowed", "not allowed", "not asked", "restricted", "asks on first use".
std::string_view label(DiagnosticsReport::PermissionState state);
// "installed", "not installed", "conflict".
std::string_view label(DiagnosticsReport::HookState state);

}  // namespace corvane
