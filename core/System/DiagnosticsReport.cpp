/*
 * Gives the report's states their user-facing words: free label() functions for the permission and
 * hook enums, label() on the updater and secure-input variants, and hookState() to fold the
 * installer's status into a hook state. Both the formatter and the health list read these words,
 * so changing one wording changes both.
 */
#include "System/DiagnosticsReport.h"

#include "Foundation/Overloaded.h"

namespace corvane {

std::string_view label(DiagnosticsReport::PermissionState state) {
    using State = DiagnosticsReport::PermissionState;
    switch (state) {
        case State::allowed: return "allowed";
        case State::notAllowed: return "not allowed";
        case State::notAsked: return "not asked";
        case State::restricted: return "restricted";
        case State::asksOnFirstUse: return "asks on first use";
    }
    // Reached only by a value outside the enum's cases, which then reads as "not asked".
    return "not asked";
}

std::string_view label(DiagnosticsReport::HookState state) {
    using State = DiagnosticsReport::HookState;
    switch (state) {
        case State::installed: return "installed";
        case State::notInstalled: return "not installed";
        case State::conflict: return "conflict";
    }
    // Reached only by a value outside the enum's cases, which then reads as "not installed".
    return "not installed";
}

std::string DiagnosticsReport::UpdaterState::label() const {
    return std::visit(Overloaded{[](const Configured& configured) {
                                     return std::string("configured, automatic checks ") +
                                            (configured.automaticChecks ? "on" : "off");
                                 },
                                 [](const NotBundled&) { return std::string("not applicable (running from source)"); },
                                 [](const NotConfigured&) { return std::string("not configured in this build"); }},
                      value_);
}

std::string DiagnosticsReport::SecureInputState::label() const {
    // The first + joins a literal with the std::string from value_or, so the whole expression is a
    // std::string. An unknown holder is named "an app that could not be identified".
    return std::visit(Overloaded{[](const On& on) {
                                     return "ON, held by " + on.holder.value_or("an app that could not be identified") +
                                            " — key chords are invisible to the hold monitor";
                                 },
                                 [](const Off&) { return std::string("off"); }},
                      value_);
}

// Each installer case maps to exactly one state. The Conflict case's contents are never read, so
// every conflict reports the same state.
DiagnosticsReport::HookState DiagnosticsReport::hookState(const HookInstallStatus& status) {
    return std::visit(Overloaded{[](const HookInstallStatus::Installed&) { return HookState::installed; },
                                 [](const HookInstallStatus::NotInstalled&) { return HookState::notInstalled; },
                                 [](const HookInstallStatus::Conflict&) { return HookState::conflict; }},
                      status.value);
}

}  // namespace corvane
