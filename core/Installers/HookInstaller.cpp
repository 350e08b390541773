/*
 * Gives the defaults for installers of agents with no status line and no trust review, and the
 * failure messages all installers share. The status-line install and uninstall defaults work only
 * through the subclass's install, uninstall and status.
 */
#include "Installers/HookInstaller.h"

#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "Installers/ConfigFileWriter.h"

namespace corvane {

HookInstaller::~HookInstaller() = default;

std::vector<std::string> HookInstaller::upgrade() { return {}; }

HookTrust HookInstaller::trust() const { return HookTrust::NotNeeded{}; }

std::optional<bool> HookInstaller::installWithStatusLine(const std::string& hookBinaryPath) {
    install(hookBinaryPath);
    // Reading the file back through status() turns another program's write between the update and
    // this check into a ConfigurationError, not a silent success. Nothing is returned because this
    // default has no status line.
    if (!status().isInstalled()) throw ConfigurationError(notHeldAfterInstall(configPath(), "the hooks"));
    return std::nullopt;
}

HookInstaller::Removal HookInstaller::uninstallWithStatusLine() {
    Removal removal;
    // Taken before uninstall, while status still shows what was there. Any state other than
    // not-installed counts as entries taken out.
    removal.entries = !status().isNotInstalled();
    uninstall();
    return removal;
}

std::optional<std::string> HookInstaller::unusedFolderVariable() const { return std::nullopt; }

std::optional<std::string> HookInstaller::unreadable() const { return std::nullopt; }

std::string HookInstaller::notHeldAfterInstall(const std::string& path, const std::string& what) {
    return path + ": read back once written, it does not hold " + what +
           ": another program wrote over it meanwhile; close it and run install again";
}

std::string HookInstaller::heldAfterUninstall(const std::string& path, const std::string& what) {
    return path + ": read back once written, it still holds " + what +
           ": another program wrote it back meanwhile; close it and run uninstall again";
}

std::optional<std::string> HookInstaller::folderVariableNotUsed(std::string_view variable,
                                                                const std::optional<std::string>& value,
                                                                std::string_view agent, std::string_view tildeOutcome) {
    // An unset, empty or absolute value names one folder, so there is nothing to report.
    if (!value || value->empty() || Path::isAbsolute(*value)) return std::nullopt;
    const std::string named = std::string(variable) + " (" + Text::quotedForMessage(*value) + ") is not used: ";
    // A leading "~" gets its own sentence. An optional tildeOutcome is added after a comma, and
    // the sentence ends in a full stop either way.
    if (value->starts_with('~'))
        return named + "no shell expanded its \"~\", so " + std::string(agent) +
               " takes it as a folder named \"~\" inside whatever folder it is started in" +
               (tildeOutcome.empty() ? "" : ", " + std::string(tildeOutcome)) + ".";
    return named + "it is not an absolute path, so " + std::string(agent) +
           " takes it relative to whatever folder it is started in.";
}

}  // namespace corvane
