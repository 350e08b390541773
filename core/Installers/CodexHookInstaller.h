// The managed hooks of Codex in its "config.toml": one "[[hooks.<Event>]]" group for each of
// three Codex events that runs the hook relay tool, written as one marked block of lines. The
// installer edits lines, tells its own groups by what they run wherever Codex has moved them,
// keeps Codex's trust records pointing at the groups they were written for, and leaves every
// other byte as it was; what it would write is read back by a TOML parser first.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"
#include "Foundation/Locations.h"
#include "Installers/CodexHooksFile.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/HookInstaller.h"

namespace corvane {

class CodexHookInstaller final : public HookInstaller {
public:
    static constexpr std::array<std::string_view, 3> events = CodexHooksFile::events;
    static constexpr std::string_view beginMarker = CodexHooksFile::beginMarker;
    static constexpr std::string_view endMarker = CodexHooksFile::endMarker;
    static constexpr std::string_view legacyBeginMarker = CodexHooksFile::legacyBeginMarker;
    static constexpr std::string_view legacyEndMarker = CodexHooksFile::legacyEndMarker;
    // Codex's own folder, when set to an absolute path; else ".codex" in the home folder.
    static constexpr std::string_view homeVariable = Locations::kCodexHomeVariable;

    // The configuration file; none means `defaultConfigPath`. `files` must outlive the installer;
    // `pause` is the writer's wait before it reads a file another program is writing again.
    // `workingFolder` is the folder Codex would be started in, whose projects' configurations it
    // reads over the user's (CodexProjectLayers); none means the current folder, as `files` finds it.
    explicit CodexHookInstaller(std::optional<std::string> configPath = std::nullopt,
                                const Environment& environment = Environment::process(),
                                FileInterface& files = FileInterface::real(),
                                ConfigFileWriter::Pause pause = ConfigFileWriter::pauseAMoment,
                                std::optional<std::string> workingFolder = std::nullopt);

    // "config.toml" in the folder Codex reads: "CODEX_HOME" when it is an absolute path, else
    // ".codex" in the environment's home folder.
    static std::string defaultConfigPath(const Environment& environment);

    std::string configPath() const override { return configPath_; }
    // Makes the file hold exactly one group of ours per event, running the tool at
    // `hookBinaryPath`, each kept at its index among the event's groups (Codex's trust in it
    // goes by that index), and leaves a file that already holds them untouched. New lines break
    // as the file's first line does, and a last line without a break keeps none. The edit is
    // made on what the file holds when it is replaced, so that another program's change made
    // meanwhile stays. Throws when the file exists but cannot be read as UTF-8 TOML (naming the
    // line; only a block of ours cut short at the very end of the file is taken for what is left
    // of one and written anew), holds the events' hooks in another form or a group of ours the
    // user added to, would not read back as it must, or cannot be written; the file is then
    // unchanged.
    void install(const std::string& hookBinaryPath) override;
    // From what Codex reads: installed when each event has its one group of ours, whatever
    // markers stand around them; a conflict when the tool is run otherwise; nothing is counted
    // from strings or comments.
    HookInstallStatus status() const override;
    // Removes every group of ours and the markers (a block's markers around a group it leaves
    // stay), and Codex's records of the groups removed, moving the records of the event's later
    // groups down with them, on what the file holds when it is replaced. A file without anything
    // of ours is left alone. Throws, naming it, what it could not remove: a group of ours the
    // user added to (the rest is written), a file that is not UTF-8 TOML (left as it is, but for
    // a block of ours cut short at its very end).
    void uninstall() override;
    // What Codex's trust records say of each of the three hooks: trusted for the command now
    // in the file, trusted for another command, not trusted, or turned off in its hooks review;
    // or hooks turned off in its features, or a file Codex does not start with. The features are
    // read as Codex reads them in the working folder: the user's file, then the configuration of
    // each trusted project folder there (CodexProjectLayers), each over the one before.
    HookTrust trust() const override;
    // CODEX_HOME, for the default file, when it is relative or starts with a "~" no shell expanded.
    std::optional<std::string> unusedFolderVariable() const override { return unusedFolderVariable_; }
    // Where Codex cannot read the file as TOML (or UTF-8), the line and why.
    std::optional<std::string> unreadable() const override;
    // The file's path as Codex's trust records name it: Codex resolves CODEX_HOME to its real
    // path (every link in it followed) and names the file in it through that; HOME it does not
    // resolve, so the default file and one given by path are named as configured.
    std::string recordsPath() const;

    // The block's lines, each ended by a line feed.
    static std::string managedBlock(std::string_view hookBinaryPath);
    // The text without its first managed block (trailing blank lines dropped with it).
    static std::string removingManagedBlock(std::string_view text);
    // The text as install writes it for the tool. Throws ConfigurationError where install refuses.
    static std::string placingManagedBlock(std::string_view text, std::string_view hookBinaryPath);

private:
    // The trusted project configurations Codex reads over `user` in the working folder, in order.
    std::vector<CodexHooksFile::Layer> projectLayers(const CodexHooksFile& user) const;

    std::string configPath_;
    FileInterface* files_;
    ConfigFileWriter::Pause pause_;
    std::optional<std::string> codexHome_;  // CODEX_HOME, where it names the default file's folder
    std::optional<std::string> unusedFolderVariable_;
    std::optional<std::string> workingFolder_;
};

}  // namespace corvane
