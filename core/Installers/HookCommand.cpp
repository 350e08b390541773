/*
 * Quotes the hook tool's path for the shell, refuses a path that is not UTF-8 text, and tells a
 * written command as the system's own. A command counts only when one of its words names the tool,
 * under either name, and the command also carries the matching flag text.
 */
#include "Installers/HookCommand.h"

#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "Installers/ConfigFileWriter.h"

namespace corvane::HookCommand {

std::string shellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        // Each quote ends the quoted run, adds an escaped quote and opens a new run, so it's
        // becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

void requireTextPath(std::string_view hookBinaryPath, const std::string& configPath) {
    if (!Text::isValidUtf8(hookBinaryPath))
        throw ConfigurationError("the hook tool's path is not UTF-8 text, so it cannot be written to " + configPath);
}

std::optional<std::string> toolName(std::string_view command) {
    for (const std::string& word : Text::words(command)) {
        // For the word "'/bin/corvane-hook'", first is 1 and last is the index before the closing
        // quote, so the substring is /bin/corvane-hook and its last component is corvane-hook.
        const std::size_t first = word.find_first_not_of("'\"");
        // A word made only of quotes names nothing and is skipped.
        if (first == std::string::npos) continue;
        const std::size_t last = word.find_last_not_of("'\"");
        const std::string name = Path::lastComponent(std::string_view(word).substr(first, last - first + 1));
        if (name == kToolName || name == kLegacyToolName) return name;
    }
    return std::nullopt;
}

bool isHookCommand(std::string_view command) {
    // Both tests must pass. The flag needs a space on each side, so a command that ends in
    // --source is not taken.
    return command.find(" --source ") != std::string_view::npos && toolName(command).has_value();
}

bool isStatusLineCommand(std::string_view command) {
    return command.find("--statusline") != std::string_view::npos && toolName(command).has_value();
}

}  // namespace corvane::HookCommand
