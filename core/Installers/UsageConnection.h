// The switch for the agent's rate-limit usage: it reaches the system only when Claude Code's
// status line runs the hook relay tool, and that status line is only ever given to a user whose
// Claude Code hooks are installed.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"
#include "Installers/ClaudeHookInstaller.h"
#include "Installers/ClaudeStatusLineInstaller.h"

namespace corvane {

class UsageConnection {
public:
    enum class State {
        connected,     // the hooks are installed and the status line is ours
        replaced,      // the hooks are installed but the status line is missing or someone else's
        hooksMissing,  // the hooks are not installed, or are in conflict
    };

    struct Change {
        struct None {
            bool operator==(const None&) const = default;
        };
        struct Connected {
            bool operator==(const Connected&) const = default;
        };
        struct Disconnected {
            bool operator==(const Disconnected&) const = default;
        };
        // Nothing or not everything was written; the text says why.
        struct Failed {
            std::string message{};
            bool operator==(const Failed&) const = default;
        };

        using Value = std::variant<None, Connected, Disconnected, Failed>;
        Value value{None{}};

        bool operator==(const Change&) const = default;
    };

    static constexpr std::string_view kMissingHookBinary = "Corvane can't find its hook binary.";

    // Both installers on one settings file; none means `ClaudeSettingsFile::defaultPath`.
    // `files` must outlive the connection.
    explicit UsageConnection(std::optional<std::string> settingsPath = std::nullopt,
                             const Environment& environment = Environment::process(),
                             FileInterface& files = FileInterface::real());

    // Never fails: a settings file that cannot be read counts as holding nothing.
    State state() const;
    // Installs or removes the status line as wished, only when the hooks are installed, and
    // never touches a status line that is not ours. Never throws.
    Change sync(bool wantsUsage, const std::optional<std::string>& bridgeBinaryPath) const;

    ClaudeStatusLineInstaller statusLine;
    ClaudeHookInstaller hooks;
};

}  // namespace corvane
