// The managed hooks of Codex in ".codex/config.toml": one "[[hooks.<Event>]]" group for each of
// three Codex events that runs the hook relay tool, written as one marked block of lines. The
// file is never parsed as TOML; the installer works on lines, tells its own groups by what they
// run wherever Codex has moved them, and leaves every other line as it was.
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
    // Makes the file hold exactly one group of ours per event, running the tool at
    // `hookBinaryPath`, each kept at its index among the event's groups (Codex's trust in it
    // goes by that index), and leaves a file that already holds them untouched. Throws when the
    // file exists but cannot be read as UTF-8 text, holds the events' hooks in another form or a
    // group of ours the user added to, or cannot be written; the file is then unchanged.
    void install(const std::string& hookBinaryPath) override;
    HookInstallStatus status() const override;
    // Removes every group of ours and the marker lines; a file that cannot be read is left
    // alone. A group of ours the user added to stays: the rest is written, then the error names it.
    void uninstall() override;
    // What Codex's trust records say of each of the three hooks: trusted for the command now
    // in the file, trusted for another command, or not trusted.
    HookTrust trust() const override;

    // The block's lines, each ended by a line feed.
    static std::string managedBlock(std::string_view hookBinaryPath);
    // The text without its first managed block (trailing blank lines dropped with it).
    static std::string removingManagedBlock(std::string_view text);
    // The text as install writes it for the tool. Throws ConfigurationError where install refuses.
    static std::string placingManagedBlock(std::string_view text, std::string_view hookBinaryPath);

private:
    std::string configPath_;
};

}  // namespace corvane
