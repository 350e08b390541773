// The command lines the installers write into agent configuration: the hook relay tool's path
// quoted for the shell, and how a written command is recognised as the system's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::HookCommand {

// The hook relay tool's file name, and the name it had under the system's former identity.
inline constexpr std::string_view kToolName = "corvane-hook";
inline constexpr std::string_view kLegacyToolName = "quenfold-hook";

// The text in single quotes, each single quote inside written as '\'' so the shell reads the
// text back unchanged whatever it holds.
std::string shellQuoted(std::string_view text);

// Throws ConfigurationError when the tool's path is not UTF-8: the agents' configuration
// files hold text only, and a path with bytes replaced would name some other file.
void requireTextPath(std::string_view hookBinaryPath, const std::string& configPath);

// The hook tool's name named by a command: the command's words (split at runs of white space),
// each with single and double quotes trimmed from both ends, are looked at in order, and the
// first whose last path component is the tool's name or its former name gives that name.
std::optional<std::string> toolName(std::string_view command);

// A hook command of the system's: it runs the tool (under either name) with " --source ".
bool isHookCommand(std::string_view command);
// A status-line command of the system's: it runs the tool (under either name) with "--statusline".
bool isStatusLineCommand(std::string_view command);

}  // namespace corvane::HookCommand
