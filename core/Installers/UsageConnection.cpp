/*
 * Ties the status-line installer to the hook installer on one settings file: the status line is
 * installed, removed or reported only once the hooks are seen installed.
 */
#include "Installers/UsageConnection.h"

#include <exception>

namespace corvane {

UsageConnection::UsageConnection(std::optional<std::string> settingsPath, const Environment& environment,
                                 FileInterface& files)
    : statusLine(settingsPath, environment, files), hooks(settingsPath, environment, files) {}

UsageConnection::State UsageConnection::state() const {
    if (!hooks.status().isInstalled()) return State::hooksMissing;
    return statusLine.isInstalled() ? State::connected : State::replaced;
}

UsageConnection::Change UsageConnection::sync(bool wantsUsage,
                                              const std::optional<std::string>& bridgeBinaryPath) const {
    if (!hooks.status().isInstalled()) return {Change::None{}};
    // Read before any change, so sync knows whether the status line is ours before it installs or
    // removes anything.
    const bool ours = statusLine.isInstalled();
    try {
        if (wantsUsage) {
            if (ours) return {Change::None{}};
            if (!bridgeBinaryPath) return {Change::Failed{std::string(kMissingHookBinary)}};
            statusLine.install(*bridgeBinaryPath);
            return {Change::Connected{}};
        }
        if (!ours) return {Change::None{}};
        statusLine.uninstall();
        return {Change::Disconnected{}};
    } catch (const std::exception& error) {
        return {Change::Failed{error.what()}};
    }
}

}  // namespace corvane
