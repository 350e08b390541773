// The managed block of Codex hooks in ".codex/config.toml": one marked run of lines that runs
// the hook relay tool for three Codex events. The file is never parsed as TOML; the installer
// works on lines and on the block's marker comments, so every other line stays as it was.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"
#include "Integrations/HookInstaller.h"

namespace corvane {

class CodexHookInstaller final : public HookInstaller {
public:
    static constexpr std::array<std::string_view, 3> events = {"SessionStart", "UserPromptSubmit", "Stop"};
    static constexpr std::string_view beginMarker = "# >>> corvane hooks (managed block — do not edit)";
    static constexpr std::string_view endMarker = "# <<< corvane hooks";
    // The markers under the system's former name: recognised, never written.
    static constexpr std::string_view legacyBeginMarker = "# >>> quenfold hooks (managed block — do not edit)";
    static constexpr std::string_view legacyEndMarker = "# <<< quenfold hooks";

    // The configuration file; none means ".codex/config.toml" in the environment's home folder.
    explicit CodexHookInstaller(std::optional<std::string> configPath = std::nullopt,
                                const Environment& environment = Environment::process());

    std::string configPath() const override { return configPath_; }
    // Rewrites the managed block where it stands (or adds it at the end), and leaves a file that
    // already holds exactly that untouched. Throws when the file exists but cannot be read
    // as UTF-8 text, or cannot be written; the file is then unchanged.
    void install(const std::string& hookBinaryPath) override;
    HookInstallStatus status() const override;
    // Removes the first managed block; a file that cannot be read is left alone.
    void uninstall() override;
    // Codex runs a hook only once the user has trusted it in Codex's hooks review, and keeps
    // that trust in this file by the hook's position. A trust record of a position does not
    // tell whether it was given to the command now there: that is `trustedEarlier`.
    HookTrust trust() const override;

    // The block's lines, each ended by a line feed.
    static std::string managedBlock(std::string_view hookBinaryPath);
    // The text without its first managed block (trailing blank lines dropped with it).
    static std::string removingManagedBlock(std::string_view text);
    // The text with exactly one managed block for the tool: the first block rewritten where it
    // stands and any other removed, or, in a text without one, the block after a blank line.
    static std::string placingManagedBlock(std::string_view text, std::string_view hookBinaryPath);

private:
    std::string configPath_;
};

}  // namespace corvane
