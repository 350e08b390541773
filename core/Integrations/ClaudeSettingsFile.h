// Claude Code's user settings, "settings.json" in Claude Code's folder, read as one JSON object by
// both installers that edit it.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"

namespace corvane::ClaudeSettingsFile {

// Claude Code's own folder, when set to an absolute path; else ".claude" in the home folder.
inline constexpr std::string_view kFolderVariable = "CLAUDE_CONFIG_DIR";

// "settings.json" in "CLAUDE_CONFIG_DIR" when it is an absolute path, else
// ".claude/settings.json" in the home folder the environment names.
std::string defaultPath(const Environment& environment = Environment::process());

// The settings as a JSON object: a missing or empty file is the empty object. Throws when the
// file cannot be read, is not strict JSON, or holds something other than an object at the top
// (rewriting such a file would throw the user's settings away).
nlohmann::json read(const std::string& path, const FileInterface& files = FileInterface::real());

// The settings as they are written back: pretty-printed with sorted keys, "/" unescaped.
std::string serialized(const nlohmann::json& settings);

}  // namespace corvane::ClaudeSettingsFile
