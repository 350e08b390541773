// Claude Code's user settings, "settings.json" in Claude Code's folder, read as one JSON object by
// both installers that edit it.
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"
#include "Foundation/Locations.h"
#include "Installers/ConfigFileWriter.h"

namespace corvane::ClaudeSettingsFile {

// Claude Code's own folder, when set to an absolute path; else ".claude" in the home folder.
inline constexpr std::string_view kFolderVariable = Locations::kClaudeFolderVariable;

// "settings.json" in "CLAUDE_CONFIG_DIR" when it is an absolute path, else
// ".claude/settings.json" in the home folder the environment names.
std::string defaultPath(const Environment& environment = Environment::process());

// The settings as a JSON object: a missing or empty file is the empty object. Throws when the
// file cannot be read, is not strict JSON (naming the line and column), nests deeper than the
// JSON layer reads (naming the line and column of the first bracket too deep), or holds something
// other than an object at the top (rewriting such a file would throw the user's settings away).
nlohmann::json read(const std::string& path, const FileInterface& files = FileInterface::real());
// The same, of the file's contents as read (nothing: no file); `path` names the file in errors.
nlohmann::json parse(const std::string& path, const std::optional<std::string>& contents);
// Why contents of the file at `path` cannot be read as the settings, as parse refuses them, told
// from where: "line 3, column 1 of <path> is not valid JSON"; nothing where they can.
std::optional<std::string> unreadable(const std::string& path, const std::optional<std::string>& contents);

// Whether a value is an array of objects only (the form of Claude Code's hook lists).
bool isArrayOfObjects(const nlohmann::json& value);
// A hook object whose "command" is a hook command of the system's.
bool isManagedHook(const nlohmann::json& hook);
// A matcher group whose "hooks" is an array of objects, one of them a managed hook.
bool isManagedGroup(const nlohmann::json& group);
// Whether the settings hold an entry of the system's: a managed hook group under any event, or
// its status line.
bool holdsCorvaneEntries(const nlohmann::json& settings);

// How `edit` wrote the last change it wrote.
struct Edited {
    // Why the settings were written whole (as `serialized` writes them into the file), where the
    // file held settings whose every byte the change leaves alone could not be kept.
    std::optional<std::string> writtenWhole{};
};

// Reads the settings, lets `change` edit them (true when it changed them) and writes them back
// through the configuration writer when it did. Should another program rewrite the file
// meanwhile, the settings are read again and `change` runs afresh on them. Only settings that
// hold no entry of the system's go into the backup. Settings left holding no entry of the
// system's and the same values as the backup are written as the backup's bytes, so the user's
// file comes back byte for byte; other settings keep every byte `change` leaves alone
// (JsonTextEdit), or, where they cannot (the change adds to them, or the file names a key twice),
// are written whole, and the result says why. Throws like read and the writer; what `change`
// throws leaves the file as it is.
Edited edit(const std::string& path, const std::function<bool(nlohmann::json& settings)>& change,
            FileInterface& files = FileInterface::real(),
            const ConfigFileWriter::Pause& pause = ConfigFileWriter::pauseAMoment);

// The settings as they are written anew: pretty-printed with sorted keys, "/" unescaped.
std::string serialized(const nlohmann::json& settings);
// The same, as written into a file that holds `file`: after the byte-order mark it starts with,
// if any, with its line ending (CR LF when its first line ends with one) and a line break at the
// end when it ends with one.
std::string serialized(const nlohmann::json& settings, std::string_view file);

// Why CLAUDE_CONFIG_DIR, when it is set, is not used for the settings' place, or nothing when it
// is used or not set: a relative folder, or one whose "~" no shell expanded, is one Claude Code
// takes relative to the folder it is started in, so no one file holds its settings.
std::optional<std::string> unusedFolderVariable(const Environment& environment = Environment::process());

// The setting in which the user turns every hook (and the status line) of Claude Code off, as
// the file writes it when it does; nothing when the settings do not.
std::optional<std::string> hooksTurnedOff(const nlohmann::json& settings);

}  // namespace corvane::ClaudeSettingsFile
