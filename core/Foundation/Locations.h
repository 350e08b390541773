// Where the system keeps its files: the home folder, the Application Support folder, the
// state folder of the stores. Every lookup reads the environment it is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"

namespace corvane::Locations {

inline constexpr std::string_view kStateHomeVariable = "CORVANE_STATE_HOME";
inline constexpr std::string_view kProductFolder = "Corvane";
// The system's folder in the home folder (the global policy and the staged hook tool), and the
// name of every project's policy folder.
inline constexpr std::string_view kDotFolder = ".corvane";
// The staged hook tool's folder, in kDotFolder.
inline constexpr std::string_view kHookToolFolder = "bin";
// The set-up tool's program name: it installs and removes the agents' hooks and writes the
// starter policy.
inline constexpr std::string_view kSetupToolName = "corvane-setup";
// The agents' own folders: each variable counts when it names an absolute path. The same names
// stand for a project's folders of the agents.
inline constexpr std::string_view kClaudeFolderVariable = "CLAUDE_CONFIG_DIR";
inline constexpr std::string_view kCodexHomeVariable = "CODEX_HOME";
inline constexpr std::string_view kClaudeFolderName = ".claude";
inline constexpr std::string_view kCodexFolderName = ".codex";
// The files in them that tell the agents which hooks to run: Claude Code's settings (and a
// project's own, kept out of its repository), Codex's configuration.
inline constexpr std::string_view kClaudeSettingsFile = "settings.json";
inline constexpr std::string_view kClaudeLocalSettingsFile = "settings.local.json";
inline constexpr std::string_view kCodexConfigurationFile = "config.toml";

// "HOME" when set and not empty, else the user database's home folder; nothing when
// neither names one.
std::optional<std::string> homeFolder(const Environment& environment);

// "XDG_DATA_HOME" when it is an absolute path, else ".local/share" in the home folder.
// When no home folder can be named at all, the result is the relative path
// "Library/Application Support" (the fallback folder inside a home folder that is the empty
// path), so callers always get a path and never a failure.
std::string applicationSupportFolder(const Environment& environment);

// The value of the variable whenever it is set, an empty value included (the empty path: the
// current folder), as a folder path; nothing when it is unset.
std::optional<std::string> folderFromVariable(const Environment& environment, std::string_view name);

// The folder of the stores: "CORVANE_STATE_HOME" whenever it is set (even empty), else
// "Corvane" in the Application Support folder.
std::string stateFolder(const Environment& environment);

// The named file inside the state folder.
std::string stateFile(const Environment& environment, std::string_view fileName);

// Claude Code's folder: "CLAUDE_CONFIG_DIR" when it is an absolute path, else ".claude" in the
// home folder.
std::string claudeFolder(const Environment& environment);
// Codex's folder: "CODEX_HOME" when it is an absolute path, else ".codex" in the home folder.
std::string codexHome(const Environment& environment);

// The folder a value of "CLAUDE_CONFIG_DIR" or "CODEX_HOME" names, as claudeFolder and codexHome
// take it: the value when it is an absolute path; none for a relative one, or one whose "~" no
// shell expanded (the agent would read it in whatever folder it is started in).
std::optional<std::string> agentFolderNamed(const std::optional<std::string>& value);

// The values of "CLAUDE_CONFIG_DIR" and "CODEX_HOME" in another environment than the one read
// here (an agent's, told by its hook, where a desktop companion's lacks them), each absent when
// unset there.
struct AgentFolderValues {
    std::optional<std::string> claudeFolder{};
    std::optional<std::string> codexHome{};

    bool operator==(const AgentFolderValues&) const = default;
};

}  // namespace corvane::Locations
