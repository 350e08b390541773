// Makes Claude Code run the hook relay tool as its status-line command, so rate-limit usage
// and session names reach the system, while the user's previous status-line command keeps
// running through the relay (chained) and is given back when the entry is removed.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"
#include "Installers/ConfigFileWriter.h"

namespace corvane {

class ClaudeStatusLineInstaller {
public:
    // The settings file; none means `ClaudeSettingsFile::defaultPath` of the environment.
    // `files` must outlive the installer; `pause` is how the writer waits for another program
    // caught rewriting the file.
    explicit ClaudeStatusLineInstaller(std::optional<std::string> configPath = std::nullopt,
                                       const Environment& environment = Environment::process(),
                                       FileInterface& files = FileInterface::real(),
                                       ConfigFileWriter::Pause pause = ConfigFileWriter::pauseAMoment);

    const std::string& configPath() const { return configPath_; }

    // Points "statusLine" at the relay tool, chaining the command the user had; true when a
    // command is chained (the user's display stays as it was). Throws when the settings cannot
    // be read or written; nothing is written then.
    bool install(const std::string& bridgeBinaryPath) const;
    // Gives back the chained command (or removes the entry when there is none); true when a
    // command was given back. A file without our entry is not written. Throws like install.
    bool uninstall() const;
    // Whether the current status-line command is ours; never throws.
    bool isInstalled() const;

    // Points the settings' "statusLine" at the relay tool at `bridgeBinaryPath`, chaining the
    // command they had, as install does; true when a command is chained.
    static bool installInto(nlohmann::json& settings, std::string_view bridgeBinaryPath);
    // Whether the settings' status line runs the relay tool at `bridgeBinaryPath`.
    static bool holdsOurs(const nlohmann::json& settings, std::string_view bridgeBinaryPath);
    // Takes the relay tool's status line out of the settings as uninstall does: nothing when
    // they hold none; else whether the command it chained was given back.
    static std::optional<bool> uninstallFrom(nlohmann::json& settings);
    // Whether the settings' status-line command is ours (run from any place).
    static bool holdsAny(const nlohmann::json& settings);

    // A command that runs the hook relay tool (under its name or its former one) with
    // "--statusline".
    static bool isOurCommand(std::string_view command);
    // The word after the first "--chain-b64" (words split at spaces only), verbatim.
    static std::optional<std::string> chainArgument(std::string_view command);

private:
    std::string configPath_;
    FileInterface* files_;
    ConfigFileWriter::Pause pause_;
};

}  // namespace corvane
