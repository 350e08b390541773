// The code that owns the managed hook entries in one agent configuration file: writes them,
// checks them, removes them and brings them up to date.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Installers/HookTrust.h"
#include "Model/HookInstallStatus.h"

namespace corvane {

class HookInstaller {
public:
    virtual ~HookInstaller();

    // The path of the configuration file it manages.
    virtual std::string configPath() const = 0;
    // Writes the managed entries so that they start the hook relay tool at `hookBinaryPath`.
    virtual void install(const std::string& hookBinaryPath) = 0;
    // What the set-up tool installs: the managed entries and, where the agent shows a status
    // line, the tool as its status-line command (chaining the user's), in one update of the
    // file; then the file is read back, and ConfigurationError says what it does not hold (another
    // program wrote over it meanwhile). Gives whether the user's status line is chained, or
    // nothing for an agent without one. By default: install, then status() must be installed.
    virtual std::optional<bool> installWithStatusLine(const std::string& hookBinaryPath);
    // Inspects the file; every failure is folded into the status, nothing is thrown.
    virtual HookInstallStatus status() const = 0;
    // Removes the managed entries.
    virtual void uninstall() = 0;

    // What an uninstall took out of the file.
    struct Removal {
        bool entries = false;  // managed entries were there, and are out
        // Where the agent shows a status line: the system's was there and is out, and the user's
        // command it chained was given back in its place.
        bool statusLine = false;
        bool statusLineGivenBack = false;
        // Where the file was written whole rather than with its own layout kept: why.
        std::optional<std::string> writtenWhole{};
        bool operator==(const Removal&) const = default;
    };
    // What the set-up tool uninstalls: the managed entries and, where the agent shows a status
    // line, the tool's status-line command (giving back the user's it chained), in one update of
    // the file; then the file is read back, and ConfigurationError says what it still holds
    // (another program wrote it back meanwhile). Gives what was taken out by the change written.
    // By default: uninstall, the entries told by status() before it.
    virtual Removal uninstallWithStatusLine();
    // Adds managed entries a newer version expects and the file lacks, reusing the installed
    // command; returns the hook event names it added. By default nothing is added and no file
    // is touched.
    virtual std::vector<std::string> upgrade();
    // Whether the agent runs the managed entries, as far as its configuration tells; never
    // throws. By default the agent runs them as written.
    virtual HookTrust trust() const;
    // Why the agent's own folder variable, when it is set, does not name the file's folder (it
    // names no one folder), or nothing; by default nothing.
    virtual std::optional<std::string> unusedFolderVariable() const;
    // Why the agent cannot read the file, where it is there and cannot be read as the agent
    // reads it; nothing otherwise, and by default. Never throws.
    virtual std::optional<std::string> unreadable() const;

    // The failure of an install whose file, read back, does not hold `what` ("the hooks").
    static std::string notHeldAfterInstall(const std::string& path, const std::string& what);
    // The failure of an uninstall whose file, read back, still holds `what` ("the status line").
    static std::string heldAfterUninstall(const std::string& path, const std::string& what);
    // Why an agent's folder variable set to `value` is not used for its file's place, or nothing
    // where it is not set, empty or an absolute path: a relative folder, or one whose "~" no shell
    // expanded, is one the agent (`agent`, its display name) takes relative to the folder it is
    // started in, so no one file holds its configuration. `tildeOutcome` ends the sentence about
    // a "~", after a comma ("and does not start where there is none"), when given.
    static std::optional<std::string> folderVariableNotUsed(std::string_view variable,
                                                            const std::optional<std::string>& value,
                                                            std::string_view agent, std::string_view tildeOutcome = {});
};

}  // namespace corvane
