// The settings' health list: one row per hook and permission, the updater and secure input, each
// with a severity and, for a fault the user can fix, the settings page that fixes it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "System/DiagnosticsReport.h"

namespace corvane {

struct DiagnosticsHealth {
    enum class Severity {
        fact,     // working as it should
        fault,    // broken; the user needs to act
        unknown,  // neither a plain fact nor a fault the user is sent to fix
    };
    enum class Remedy { agentsSettings, permissionsSettings, updateSettings };

    struct Row {
        std::string title;  // also the row's identity
        std::string detail;
        Severity severity = Severity::fact;
        std::optional<Remedy> remedy;

        bool operator==(const Row&) const = default;
        const std::string& id() const { return title; }
    };

    std::vector<Row> rows;

    bool operator==(const DiagnosticsHealth&) const = default;

    // The rows of severity `fault`, in row order.
    std::vector<Row> faults() const;
    // No faults; rows of unknown severity do not count.
    bool isHealthy() const;

    // Hooks, then permissions, then "Updates", then "Secure input" while it is on.
    static DiagnosticsHealth from(const DiagnosticsReport& report);
};

}  // namespace corvane
