#include "Integrations/CodexHookInstaller.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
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

// A basic string's escape (the text after its backslash) undone; an escape TOML does not know
// is kept as written.
void appendUnescaped(std::string& out, std::string_view escape) {
    switch (escape[0]) {
        case 'b': out += '\b'; return;
        case 't': out += '\t'; return;
        case 'n': out += '\n'; return;
        case 'f': out += '\f'; return;
        case 'r': out += '\r'; return;
        case 'e': out += '\x1b'; return;
        case '"': out += '"'; return;
        case '\\': out += '\\'; return;
        case 'u':
        case 'U': {
            if (escape.size() == 1) break;
            char32_t scalar = 0;
            for (char c : escape.substr(1)) {
                const auto digit = static_cast<unsigned char>(c);
                scalar = scalar * 16 + static_cast<char32_t>(std::isdigit(digit) ? c - '0' : (c | 0x20) - 'a' + 10);
            }
            Text::appendScalar(out, scalar);
            return;
        }
        default: break;
    }
    out += '\\';
    out += escape;
}

// The length of the escape at `at` (the character after a backslash): its hexadecimal digits
// for "u" and "U" when all are there, else 1.
std::size_t escapeLength(std::string_view text, std::size_t at) {
    const std::size_t digits = text[at] == 'u' ? 4 : text[at] == 'U' ? 8 : 0;
    if (digits == 0 || at + digits >= text.size()) return 1;
    for (std::size_t i = 1; i <= digits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[at + i]))) return 1;
    return digits + 1;
}

// A dotted key's parts, read from `at` up to the first of `stops` outside quotes (where `at` is
// left, or at the end): quotes are taken off, a basic string's escapes undone, and blanks
// outside quotes dropped ("hooks . \"Stop\"" is hooks, Stop).
std::vector<std::string> readKey(std::string_view text, std::size_t& at, std::string_view stops) {
    std::vector<std::string> parts(1);
    for (char quote = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quote == '"' && c == '\\' && at + 1 < text.size()) {
            const std::size_t length = escapeLength(text, at + 1);
            appendUnescaped(parts.back(), text.substr(at + 1, length));
            at += length;
        } else if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                parts.back() += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (stops.find(c) != std::string_view::npos) {
            break;
        } else if (c == '.') {
            parts.emplace_back();
        } else if (c != ' ' && c != '\t') {
            parts.back() += c;
        }
    }
    return parts;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// One line of the file as far as the installer reads TOML: a table header, or a key set under
// the current table.
struct TomlEntry {
    std::size_t line = 0;
    bool header = false;
    bool arrayTable = false;
    const std::vector<std::string>& table;  // the header's table, or the table the key is set in
    std::vector<std::string> key{};         // a key's own parts (empty for a header)
    std::string value{};                    // a key's value as written, trimmed
};

// Hands every table header and every key line to `visit`, in file order, until it answers
// false. Lines are read, not the whole grammar: a line that goes on a value is passed over,
// and so are the lines of multi-line strings.
template <class Visit>
void walkToml(const std::vector<std::string_view>& lines, Visit&& visit) {
    std::vector<std::string> table;
    bool inString = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view line = lines[index];
        const bool toggles = (occurrences(line, "\"\"\"") + occurrences(line, "'''")) % 2 == 1;
        if (inString) {
            inString = !toggles;
            continue;
        }
        const std::string trimmed = Text::trimHorizontalWhiteSpace(line);
        if (trimmed.starts_with('[')) {
            const bool arrayTable = trimmed.starts_with("[[");
            std::size_t at = arrayTable ? 2 : 1;
            table = readKey(trimmed, at, "]");
            if (!visit(TomlEntry{index, true, arrayTable, table})) return;
            continue;
        }
        // The key ends at the first "=" outside quotes; a line without one goes on a value.
        std::size_t equals = 0;
        std::vector<std::string> key = readKey(trimmed, equals, "=");
        if (equals == trimmed.size()) continue;
        const char first = trimmed.front();
        if (!(std::isalnum(static_cast<unsigned char>(first)) || first == '_' || first == '-' || first == '"' ||
              first == '\''))
            continue;
        inString = toggles;
        if (!visit(TomlEntry{index, false, false, table, std::move(key),
                             Text::trimHorizontalWhiteSpace(std::string_view(trimmed).substr(equals + 1))}))
            return;
    }
}

bool isEvent(std::string_view name) {
    for (std::string_view event : CodexHookInstaller::events)
        if (name == event) return true;
    return false;
}

// The user's own "hooks" or "hooks.<event>" for one of the block's events, when it is set as
// something other than a list of tables ("[hooks.Stop]", "Stop = [...]" under "[hooks]",
// "hooks = { ... }"): TOML allows no "[[hooks.Stop]]" after it, so Codex would not start.
std::optional<std::string> userHooksInAnotherForm(const std::vector<std::string_view>& lines) {
    std::optional<std::string> found;
    walkToml(lines, [&found](const TomlEntry& entry) {
        if (entry.header) {
            if (!entry.arrayTable && entry.table.size() == 2 && entry.table[0] == "hooks" && isEvent(entry.table[1]))
                found = "hooks." + entry.table[1];
            return !found;
        }
        // Keys under a table of two or more parts never reach "hooks.<event>" itself.
        if (entry.table.size() >= 2) return true;
        std::vector<std::string> path = entry.table;
        path.insert(path.end(), entry.key.begin(), entry.key.end());
        if (path[0] != "hooks") return true;
        if (path.size() == 1)
            found = "hooks";
        else if (isEvent(path[1]))
            found = "hooks." + path[1];
        return !found;
    });
    return found;
}

// One managed block among the file's lines: from its begin marker through `contentEnd` (its end
// marker, or its own last line when the marker is lost), then on through `end` over the blank
// lines after a block without its marker; and the end marker such a block left further down.
struct BlockSpan {
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    std::optional<std::size_t> strayEnd{};
};

bool isBeginMarker(std::string_view line) {
    return startsWithEither(line, CodexHookInstaller::beginMarker, CodexHookInstaller::legacyBeginMarker);
}

bool isEndMarker(std::string_view line) {
    return startsWithEither(line, CodexHookInstaller::endMarker, CodexHookInstaller::legacyEndMarker);
}

// The first `limit` managed blocks, in file order, in one pass over the lines.
std::vector<BlockSpan> findBlocks(const std::vector<std::string_view>& lines, std::size_t limit) {
    std::vector<BlockSpan> blocks;
    std::size_t at = 0;
    while (blocks.size() < limit) {
        while (at < lines.size() && !isBeginMarker(lines[at])) ++at;
        if (at == lines.size()) break;
        // The block is its own tables and their keys. Codex rewrites the file with its own
        // tables put after the last one, ahead of a closing comment, and the end marker may be
        // lost, so the block also ends before any other table header or the next block; a
        // comment leading such a table stays with it.
        BlockSpan block{at, at, at};
        std::size_t next = at + 1;
        bool closed = false;
        for (; next < lines.size(); ++next) {
            const std::string_view line = lines[next];
            if (isEndMarker(line)) {
                block.contentEnd = next++;
                closed = true;
                break;
            }
            if (isBeginMarker(line) || isForeignTableHeader(line)) break;
            if (!isBlank(line) && !isComment(line)) block.contentEnd = next;
        }
        block.end = block.contentEnd;
        if (!closed) {
            while (block.end + 1 < next && isBlank(lines[block.end + 1])) ++block.end;
            // The end marker left behind the tables Codex put into the block.
            for (std::size_t later = next; later < lines.size() && !isBeginMarker(lines[later]); ++later) {
                if (isEndMarker(lines[later])) {
                    block.strayEnd = later;
                    break;
                }
            }
        }
        blocks.push_back(block);
        at = next;
    }
    return blocks;
}

// The lines again with the blocks taken out, or with the first block's own lines replaced by
// `replacement` where they stand and the others taken out. Where lines were taken out no blank
// lines are left behind: of the blank lines before and after them only the longer run stays
// (none at the top of the file), and blank lines left at the end go. A file left without lines
// is the empty text; a file that keeps lines ends with a line feed.
std::string rebuilt(const std::vector<std::string_view>& lines, const std::vector<BlockSpan>& blocks,
                    std::optional<std::string_view> replacement) {
    struct Range {
        std::size_t first;
        std::size_t last;
        bool replaced;
    };
    std::vector<Range> ranges;
    for (const BlockSpan& block : blocks) {
        if (replacement && ranges.empty())
            ranges.push_back({block.begin, block.contentEnd, true});
        else
            ranges.push_back({block.begin, block.end, false});
        if (block.strayEnd) ranges.push_back({*block.strayEnd, *block.strayEnd, false});
    }
    std::vector<std::string_view> replacementLines;
    if (replacement) {
        replacementLines = splitLines(*replacement);
        if (replacementLines.back().empty()) replacementLines.pop_back();
    }

    std::vector<std::string_view> out;
    out.reserve(lines.size() + replacementLines.size());
    std::size_t trailingBlanks = 0;
    const auto keep = [&out, &trailingBlanks](std::string_view line) {
        out.push_back(line);
        trailingBlanks = isBlank(line) ? trailingBlanks + 1 : 0;
    };
    bool removed = false;
    std::size_t next = 0;
    for (std::size_t i = 0; i < lines.size();) {
        if (next == ranges.size() || ranges[next].first != i) {
            keep(lines[i++]);
            continue;
        }
        const Range range = ranges[next++];
        i = range.last + 1;
        if (range.replaced) {
            for (std::string_view line : replacementLines) keep(line);
            if (i == lines.size()) out.push_back("");  // the block's own final line feed
            continue;
        }
        removed = true;
        std::size_t after = i;
        while (after < lines.size() && isBlank(lines[after]) && (next == ranges.size() || ranges[next].first != after))
            ++after;
        const std::size_t blanks = out.empty() ? 0 : std::max(after - i, trailingBlanks) - trailingBlanks;
        for (std::size_t k = 0; k < blanks; ++k) keep(lines[i + k]);
        i = after;
    }
    if (removed) {
        while (!out.empty() && isBlank(out.back())) out.pop_back();
        if (out.empty()) return {};
        out.push_back("");
    }
    std::string result;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0) result += '\n';
        result += out[i];
    }
    return result;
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
    const std::vector<std::string_view> lines = splitLines(text);
    const std::vector<BlockSpan> blocks = findBlocks(lines, 1);
    if (blocks.empty()) return std::string(text);
    return rebuilt(lines, blocks, std::nullopt);
}

std::string CodexHookInstaller::placingManagedBlock(std::string_view text, std::string_view hookBinaryPath) {
    const std::string block = managedBlock(hookBinaryPath);
    const std::vector<std::string_view> lines = splitLines(text);
    const std::vector<BlockSpan> blocks = findBlocks(lines, lines.size());
    if (!blocks.empty()) return rebuilt(lines, blocks, block);
    std::string contents(text);
    if (!contents.empty()) {
        if (contents.back() != '\n') contents += '\n';
        contents += '\n';
    }
    return contents + block;
}

void CodexHookInstaller::install(const std::string& hookBinaryPath) {
    HookCommand::requireTextPath(hookBinaryPath, configPath_);
    // Only a missing file starts from nothing: anything else that cannot be read as text is
    // the user's configuration, which must not be replaced by the block alone.
    const std::optional<std::string> text = readText(configPath_);
    if (!text) throw ConfigurationError(configPath_ + ": not UTF-8 text, so it is left as it is");

    const std::string contents = placingManagedBlock(*text, hookBinaryPath);
    if (const std::optional<std::string> name = userHooksInAnotherForm(splitLines(contents)))
        throw ConfigurationError(configPath_ + ": \"" + *name +
                                 "\" is already set in a form the managed block cannot add to, so it is left as it is");
    // A file that already holds exactly this is left alone, so Codex's trust in it stays too.
    if (contents == *text) return;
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

HookTrust CodexHookInstaller::trust() const {
    const std::optional<std::string> text = readTextQuietly(configPath_);
    if (!text) return HookTrust::unknown;
    const std::vector<std::string_view> lines = splitLines(*text);
    // With no block, or several, there is no one position of ours to look up; with hooks set
    // in another form the positions cannot be counted.
    const std::vector<BlockSpan> blocks = findBlocks(lines, 2);
    if (blocks.size() != 1 || userHooksInAnotherForm(lines)) return HookTrust::unknown;
    const BlockSpan& block = blocks.front();

    // An event's hook groups are its "[[hooks.<event>]]" tables in file order; each of ours
    // holds one handler. Codex keeps a trust record per handler as a table
    // [hooks.state."<file>:<event>:<group>:<handler>"] with a "trusted_hash".
    std::map<std::string, std::size_t, std::less<>> groupsSeen;
    std::map<std::string, std::size_t, std::less<>> ourGroups;
    std::map<std::string, bool, std::less<>> records;  // key: whether it holds a trusted hash
    const std::string* record = nullptr;
    bool readable = true;
    const std::vector<std::string> statePrefix = {"hooks", "state"};
    walkToml(lines, [&](const TomlEntry& entry) {
        std::vector<std::string> path = entry.table;
        path.insert(path.end(), entry.key.begin(), entry.key.end());
        const bool underState = path.size() >= 2 && std::equal(statePrefix.begin(), statePrefix.end(), path.begin());
        if (entry.header) {
            record = nullptr;
            if (entry.arrayTable && path.size() == 2 && path[0] == "hooks") {
                const std::size_t group = groupsSeen[path[1]]++;
                if (entry.line >= block.begin && entry.line <= block.contentEnd && isEvent(path[1]))
                    ourGroups.try_emplace(path[1], group);
            } else if (underState) {
                if (entry.arrayTable || path.size() != 3)
                    readable = false;
                else
                    record = &records.try_emplace(path[2], false).first->first;
            }
        } else if (record) {
            // A string that is not empty: a quote, then anything but the closing quote.
            const std::string_view value = entry.value;
            if (entry.key == std::vector<std::string>{"trusted_hash"} && value.size() >= 3 &&
                (value.front() == '"' || value.front() == '\'') && value[1] != value.front())
                records[*record] = true;
        } else if (underState) {
            readable = false;  // records written as keys or inline tables: not read here
        }
        return readable;
    });
    if (!readable) return HookTrust::unknown;

    std::vector<std::string> files = {configPath_};
    if (std::optional<std::string> real = FileSystem::realPath(configPath_); real && *real != configPath_)
        files.push_back(*real);
    bool everyOneTrusted = true;
    for (std::string_view event : events) {
        const auto group = ourGroups.find(event);
        if (group == ourGroups.end()) return HookTrust::unknown;
        bool trusted = false;
        for (const std::string& file : files) {
            const auto found =
                records.find(file + ":" + std::string(event) + ":" + std::to_string(group->second) + ":0");
            trusted = trusted || (found != records.end() && found->second);
        }
        everyOneTrusted = everyOneTrusted && trusted;
    }
    return everyOneTrusted ? HookTrust::trustedEarlier : HookTrust::notTrusted;
}

}  // namespace corvane
