// The managed hook groups in Claude Code's settings file: one matcher group per hook event,
// each running the staged hook relay tool. Everything else in the file is written back as it
// was read.
#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/HookInstaller.h"

namespace corvane {

class ClaudeHookInstaller final : public HookInstaller {
public:
    // The hook events that get a managed group, in the order they are written.
    static constexpr std::array<std::string_view, 8> events = {"SessionStart",      "UserPromptSubmit", "PreToolUse",
                                                               "PermissionRequest", "PostToolUse",      "Stop",
                                                               "SessionEnd",        "Notification"};
    // The events on which Claude Code waits for a directive; their hooks get the long time-out.
    static constexpr std::array<std::string_view, 2> blockingEvents = {"PreToolUse", "PermissionRequest"};
    static constexpr int kBlockingTimeoutSeconds = 86400;
    static constexpr int kTimeoutSeconds = 5;

    // The settings file; none means `ClaudeSettingsFile::defaultPath` of the environment.
    // `files` must outlive the installer; `pause` is how the writer waits for another program
    // caught rewriting the file.
    explicit ClaudeHookInstaller(std::optional<std::string> configPath = std::nullopt,
                                 const Environment& environment = Environment::process(),
                                 FileInterface& files = FileInterface::real(),
                                 ConfigFileWriter::Pause pause = ConfigFileWriter::pauseAMoment);

    std::string configPath() const override { return configPath_; }
    void install(const std::string& hookBinaryPath) override;
    // The hooks and the status line in one update of the settings, then read back.
    std::optional<bool> installWithStatusLine(const std::string& hookBinaryPath) override;
    // Installed where any event holds a managed group; a conflict where the settings cannot be
    // read (install would refuse them), which says where and that whether the hooks are in them
    // cannot be told.
    HookInstallStatus status() const override;
    void uninstall() override;
    // The hooks and the status line out in one update of the settings, then read back.
    Removal uninstallWithStatusLine() override;
    std::vector<std::string> upgrade() override;
    // Claude Code runs the hooks as written unless its settings turn every hook off.
    HookTrust trust() const override;
    // CLAUDE_CONFIG_DIR, for the default settings file (ClaudeSettingsFile::unusedFolderVariable).
    std::optional<std::string> unusedFolderVariable() const override { return unusedFolderVariable_; }

    // The managed matcher group of one event.
    static nlohmann::json entry(std::string_view event, std::string_view invocation);
    // The quoted tool path followed by " --source claude-code".
    static std::string invocation(std::string_view hookBinaryPath);
    // Whether a matcher group runs the hook tool (under its name or its former one) with a source.
    static bool isManaged(const nlohmann::json& group);
    // The invocation of the installed hook commands of the current tool name, or none: the first
    // such command cut before its last " --event ", when what is left still runs the tool with a
    // source.
    static std::optional<std::string> installedInvocation(const nlohmann::json& hooks);
    // The hook tool's name named in a command, or none.
    static std::optional<std::string> ourBinaryName(std::string_view command);

private:
    std::string configPath_;
    std::optional<std::string> unusedFolderVariable_;
    FileInterface* files_;
    ConfigFileWriter::Pause pause_;
};

}  // namespace corvane
