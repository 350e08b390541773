#include "Integrations/CodexHookInstaller.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "Integrations/CodexIntegration.h"
#include "Integrations/ConfigFileWriter.h"
#include "Integrations/HookCommand.h"

namespace corvane {

namespace {

// A TOML basic string's contents: quote, backslash and control characters escaped.
std::string tomlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04X", byte);
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
}

bool startsWithEither(std::string_view line, std::string_view a, std::string_view b) {
    return line.starts_with(a) || line.starts_with(b);
}

bool isBlank(std::string_view line) { return Text::trimHorizontalWhiteSpace(line).empty(); }

bool isComment(std::string_view line) { return Text::trimHorizontalWhiteSpace(line).starts_with('#'); }

// A table header that is not one of the block's "[[hooks.Event]]" tables: the user's own
// table (or one Codex added after the last table it saw), where the block ends at the latest.
bool isForeignTableHeader(std::string_view line) {
    const std::string trimmed = Text::trimHorizontalWhiteSpace(line);
    return trimmed.starts_with('[') && !trimmed.starts_with("[[hooks.");
}

// A key's parts ("hooks . \"Stop\"" is hooks, Stop); quotes are taken off, escapes not read.
std::vector<std::string> keyParts(std::string_view key) {
    std::vector<std::string> parts;
    std::string part;
    char quote = 0;
    for (char c : key) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                part += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '.') {
            parts.push_back(Text::trimHorizontalWhiteSpace(part));
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(Text::trimHorizontalWhiteSpace(part));
    return parts;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The user's own "hooks" or "hooks.<event>" for one of the block's events, when it is set as
// something other than a list of tables ("[hooks.Stop]", "Stop = [...]" under "[hooks]",
// "hooks = { ... }"): TOML allows no "[[hooks.Stop]]" after it, so Codex would not start.
// Lines are read, not the whole grammar; multi-line strings are skipped.
std::optional<std::string> userHooksInAnotherForm(std::string_view text) {
    const auto isEvent = [](std::string_view name) {
        for (std::string_view event : CodexHookInstaller::events)
            if (name == event) return true;
        return false;
    };
    std::vector<std::string> table;
    bool inString = false;
    for (std::string_view line : splitLines(text)) {
        const bool toggles = (occurrences(line, "\"\"\"") + occurrences(line, "'''")) % 2 == 1;
        if (inString) {
            inString = !toggles;
            continue;
        }
        const std::string trimmed = Text::trimHorizontalWhiteSpace(line);
        if (trimmed.starts_with("[[")) {
            table = keyParts(std::string_view(trimmed).substr(2, trimmed.find("]]") - 2));
            continue;
        }
        if (trimmed.starts_with('[')) {
            table = keyParts(std::string_view(trimmed).substr(1, trimmed.find(']') - 1));
            if (table.size() == 2 && table[0] == "hooks" && isEvent(table[1])) return "hooks." + table[1];
            continue;
        }
        // The key ends at the first "=" outside quotes; a line without one continues a value.
        std::size_t equals = 0;
        for (char quote = 0; equals < trimmed.size(); ++equals) {
            const char c = trimmed[equals];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                break;
            }
        }
        if (equals == trimmed.size()) continue;
        const char first = trimmed.front();
        if (!(std::isalnum(static_cast<unsigned char>(first)) || first == '_' || first == '-' || first == '"' ||
              first == '\''))
            continue;
        inString = toggles;
        // Keys under a table of two or more parts never reach "hooks.<event>" itself.
        if (table.size() >= 2) continue;
        std::vector<std::string> path = table;
        for (std::string& part : keyParts(std::string_view(trimmed).substr(0, equals))) path.push_back(std::move(part));
        if (path[0] != "hooks") continue;
        if (path.size() == 1) return "hooks";
        if (isEvent(path[1])) return "hooks." + path[1];
    }
    return std::nullopt;
}

// The file's text; a missing file is the empty text, a file that is not UTF-8 has none.
// A file that cannot be read throws SystemError.
std::optional<std::string> readText(const std::string& path) {
    std::optional<std::string> contents = FileSystem::readFile(path);
    if (!contents) return std::string();
    if (!Text::isValidUtf8(*contents)) return std::nullopt;
    return contents;
}

// The text, or nothing when the file cannot be read as UTF-8 text.
std::optional<std::string> readTextQuietly(const std::string& path) {
    try {
        return readText(path);
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

}  // namespace

CodexHookInstaller::CodexHookInstaller(std::optional<std::string> configPath, const Environment& environment)
    : configPath_(configPath ? std::move(*configPath)
                             : Path::join(Locations::homeFolder(environment).value_or(""), ".codex/config.toml")) {}

std::string CodexHookInstaller::managedBlock(std::string_view hookBinaryPath) {
    // Quoted for the shell that runs the command, then escaped for the TOML string holding it.
    const std::string invocation =
        HookCommand::shellQuoted(hookBinaryPath) + " --source " + std::string(CodexIntegration::kSource) + " --event ";
    std::string block = std::string(beginMarker) + "\n";
    for (std::string_view event : events) {
        block += "[[hooks." + std::string(event) + "]]\n";
        block +=
            "hooks = [{ type = \"command\", command = \"" + tomlEscaped(invocation + std::string(event)) + "\" }]\n";
    }
    block += std::string(endMarker) + "\n";
    return block;
}

std::string CodexHookInstaller::removingManagedBlock(std::string_view text) {
    std::vector<std::string_view> lines = splitLines(text);
    std::size_t begin = 0;
    while (begin < lines.size() && !startsWithEither(lines[begin], beginMarker, legacyBeginMarker)) ++begin;
    if (begin == lines.size()) return std::string(text);
    // The block is its own tables and their keys. Codex rewrites the file with its own tables
    // put after the last one, ahead of a closing comment, and the end marker may be lost, so
    // the block also ends before any other table header or the next block; a comment leading
    // such a table stays with it.
    std::size_t end = begin;
    std::size_t next = begin + 1;
    bool closed = false;
    for (; next < lines.size(); ++next) {
        const std::string_view line = lines[next];
        if (startsWithEither(line, endMarker, legacyEndMarker)) {
            end = next++;
            closed = true;
            break;
        }
        if (startsWithEither(line, beginMarker, legacyBeginMarker) || isForeignTableHeader(line)) break;
        if (!isBlank(line) && !isComment(line)) end = next;
    }
    if (!closed) {
        while (end + 1 < next && isBlank(lines[end + 1])) ++end;
        // The end marker left behind the tables Codex put into the block.
        for (std::size_t later = next; later < lines.size(); ++later) {
            if (startsWithEither(lines[later], beginMarker, legacyBeginMarker)) break;
            if (startsWithEither(lines[later], endMarker, legacyEndMarker)) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(later));
                break;
            }
        }
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                lines.begin() + static_cast<std::ptrdiff_t>(end) + 1);

    while (!lines.empty() && Text::trimHorizontalWhiteSpace(lines.back()).empty()) lines.pop_back();
    if (lines.empty()) return {};
    std::string result;
    for (std::string_view line : lines) {
        result += line;
        result += '\n';
    }
    return result;
}

void CodexHookInstaller::install(const std::string& hookBinaryPath) {
    HookCommand::requireTextPath(hookBinaryPath, configPath_);
    // Only a missing file starts from nothing: anything else that cannot be read as text is
    // the user's configuration, which must not be replaced by the block alone.
    const std::optional<std::string> text = readText(configPath_);
    if (!text) throw ConfigurationError(configPath_ + ": not UTF-8 text, so it is left as it is");

    // Codex runs every block it finds, so none but the new one may stay.
    std::string contents = *text;
    for (std::string stripped = removingManagedBlock(contents); stripped != contents;
         stripped = removingManagedBlock(contents))
        contents = std::move(stripped);
    if (const std::optional<std::string> name = userHooksInAnotherForm(contents))
        throw ConfigurationError(configPath_ + ": \"" + *name +
                                 "\" is already set in a form the managed block cannot add to, so it is left as it is");
    if (!contents.empty()) {
        if (contents.back() != '\n') contents += '\n';
        contents += '\n';
    }
    contents += managedBlock(hookBinaryPath);
    ConfigFileWriter::replace(configPath_, contents);
}

HookInstallStatus CodexHookInstaller::status() const {
    const std::optional<std::string> text = readTextQuietly(configPath_);
    if (!text) return HookInstallStatus::NotInstalled{};
    if (text->find(beginMarker) != std::string::npos || text->find(legacyBeginMarker) != std::string::npos)
        return HookInstallStatus::Installed{};
    if (text->find(HookCommand::kToolName) != std::string::npos ||
        text->find(HookCommand::kLegacyToolName) != std::string::npos)
        return HookInstallStatus::Conflict{"unmanaged Corvane entries in " + configPath_};
    return HookInstallStatus::NotInstalled{};
}

void CodexHookInstaller::uninstall() {
    const std::optional<std::string> text = readTextQuietly(configPath_);
    if (!text) return;
    const std::string stripped = removingManagedBlock(*text);
    if (stripped != *text) ConfigFileWriter::replace(configPath_, stripped);
}

}  // namespace corvane
