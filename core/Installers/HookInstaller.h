// The code that owns the managed hook entries in one agent configuration file: writes them,
// checks them, removes them and brings them up to date.
#pragma once

#include <string>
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
    // Inspects the file; every failure is folded into the status, nothing is thrown.
    virtual HookInstallStatus status() const = 0;
    // Removes the managed entries.
    virtual void uninstall() = 0;
    // Adds managed entries a newer version expects and the file lacks, reusing the installed
    // command; returns the hook event names it added. By default nothing is added and no file
    // is touched.
    virtual std::vector<std::string> upgrade();
    // Whether the agent runs the managed entries, as far as its configuration tells; never
    // throws. By default the agent runs them as written.
    virtual HookTrust trust() const;
};

}  // namespace corvane
