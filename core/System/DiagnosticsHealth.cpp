/*
 * Turns a diagnostics report into the settings' health rows. One helper per kind of fact maps its
 * state to a row with a severity and, for faults, the settings page that fixes them; from()
 * collects these rows in report order. faults() and isHealthy() read only the severity, so unknown
 * rows are listed but never make the list unhealthy.
 */
#include "System/DiagnosticsHealth.h"

#include <algorithm>
#include <iterator>

#include "Foundation/Overloaded.h"

namespace corvane {

namespace {

using Row = DiagnosticsHealth::Row;
using Severity = DiagnosticsHealth::Severity;
using Remedy = DiagnosticsHealth::Remedy;

Row hookRow(const DiagnosticsReport::Hook& hook) {
    std::string title = hook.agent + " hooks";
    std::string detail(label(hook.state));
    // Only an installed hook is a fact. Not installed and conflict both become faults that send
    // the user to the agents settings, with the state's label as the detail.
    if (hook.state == DiagnosticsReport::HookState::installed) {
        return Row{std::move(title), std::move(detail), Severity::fact, std::nullopt};
    }
    return Row{std::move(title), std::move(detail), Severity::fault, Remedy::agentsSettings};
}

Row permissionRow(const DiagnosticsReport::Permission& permission) {
    using State = DiagnosticsReport::PermissionState;
    std::string detail(label(permission.state));
    // Allowed is a fact and asks-on-first-use is unknown, and neither gets a remedy. The three
    // remaining states break out to the fault below, which points at the permissions settings.
    switch (permission.state) {
        case State::allowed: return Row{permission.name, std::move(detail), Severity::fact, std::nullopt};
        case State::asksOnFirstUse: return Row{permission.name, std::move(detail), Severity::unknown, std::nullopt};
        case State::notAllowed:
        case State::notAsked:
        case State::restricted: break;
    }
    return Row{permission.name, std::move(detail), Severity::fault, Remedy::permissionsSettings};
}

Row updatesRow(const DiagnosticsReport::UpdaterState& updater) {
    using State = DiagnosticsReport::UpdaterState;
    // Each updater case becomes an "Updates" row. Only a configured updater is a fact; a source
    // build or a missing configuration is unknown, so neither one counts as a fault.
    return std::visit(
        Overloaded{[](const State::Configured& configured) {
                       return Row{"Updates",
                                  configured.automaticChecks ? "checks automatically" : "checks when you ask",
                                  Severity::fact, std::nullopt};
                   },
                   [](const State::NotBundled&) {
                       return Row{"Updates", "running from source", Severity::unknown, std::nullopt};
                   },
                   [](const State::NotConfigured&) {
                       return Row{"Updates", "not configured in this build", Severity::unknown, std::nullopt};
                   }},
        updater.value());
}

}  // namespace

std::vector<Row> DiagnosticsHealth::faults() const {
    std::vector<Row> result;
    // copy_if appends in iteration order, so the faults keep the rows' order.
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(result),
                 [](const Row& row) { return row.severity == Severity::fault; });
    return result;
}

bool DiagnosticsHealth::isHealthy() const {
    return std::none_of(rows.begin(), rows.end(), [](const Row& row) { return row.severity == Severity::fault; });
}

DiagnosticsHealth DiagnosticsHealth::from(const DiagnosticsReport& report) {
    DiagnosticsHealth health;
    for (const auto& hook : report.hooks) health.rows.push_back(hookRow(hook));
    for (const auto& permission : report.permissions) health.rows.push_back(permissionRow(permission));
    health.rows.push_back(updatesRow(report.updater));
    // on() is null while secure input is off, so this row appears only while it is on. An
    // unidentified holder reads as "another app".
    if (const auto* on = report.secureInput.on()) {
        health.rows.push_back(Row{
            "Secure input",
            "on — " + on->holder.value_or("another app") + " is hiding key presses, so a chord cannot cancel a hold",
            Severity::unknown, std::nullopt});
    }
    return health;
}

}  // namespace corvane
