/*
 * Reads a Codex config text into a CodexHooksFile and answers questions about its hooks from that
 * reading. `read` gets TomlLines' per-line kinds, then runs four passes in a fixed order: marker
 * comments, then a managed block cut short, then the groups of the three events, then other hook
 * tables and trust records. `findDamage` needs the markers from the first pass, and `findGroups`
 * classifies each group as it closes. `trust` combines the groups and records into a per-event
 * verdict. The static helpers build the command, handler line and trust hash that the installer
 * writes and that `classify` and `trust` recognise.
 */
#include "Integrations/CodexHooksFile.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "Foundation/Path.h"
#include "Foundation/Sha256.h"
#include "Foundation/Text.h"
#include "Integrations/CodexHookInstaller.h"
#include "Integrations/CodexIntegration.h"
#include "Integrations/HookCommand.h"

namespace corvane {

namespace {

using TomlLines::Kind;
using Group = CodexHooksFile::Group;

// The first 40 characters of a group's "hooks" line as the installer writes it, and its end.
constexpr std::string_view kHandlerPrefix = "[{ type = \"command\", command = ";
constexpr std::string_view kHandlerSuffix = " }]";

// An exact, case-sensitive match against the three event names; other event tables are left out of
// every pass.
bool isEvent(std::string_view name) {
    for (std::string_view event : CodexHookInstaller::events)
        if (name == event) return true;
    return false;
}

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
                // Control characters without a short escape, and DEL, take the four-hex-digit form
                // that TOML basic strings accept.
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

// The text of one shell word, as the shell reads it: single quotes, double quotes and
// backslashes taken off. None for anything the shell would split, expand or not finish.
std::optional<std::string> shellWord(std::string_view text) {
    std::string word;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\'') {
            const std::size_t close = text.find('\'', at + 1);
            if (close == std::string_view::npos) return std::nullopt;
            word += text.substr(at + 1, close - at - 1);
            at = close + 1;
        } else if (c == '"') {
            // Inside double quotes, backslash only escapes quote, backslash, dollar and backtick;
            // before any other character it is kept as written, as the shell does.
            for (++at;; ++at) {
                if (at == text.size()) return std::nullopt;
                if (text[at] == '"') break;
                if (text[at] == '$' || text[at] == '`') return std::nullopt;
                if (text[at] == '\\' && at + 1 < text.size() &&
                    std::string_view("\"\\$`").find(text[at + 1]) != std::string_view::npos)
                    ++at;
                word += text[at];
            }
            ++at;
        } else if (c == '\\') {
            // A trailing lone backslash would join the next line in the shell, so the word is
            // treated as unfinished.
            if (at + 1 == text.size()) return std::nullopt;
            word += text[at + 1];
            at += 2;
        } else if (std::string_view(" \t\n|&;<>()$`*?[").find(c) != std::string_view::npos ||
                   (at == 0 && (c == '~' || c == '#'))) {
            return std::nullopt;
        } else {
            word += c;
            ++at;
        }
    }
    // A word made only of empty quotes names no tool.
    if (word.empty()) return std::nullopt;
    return word;
}

bool startsWithEither(std::string_view line, std::string_view a, std::string_view b) {
    return line.starts_with(a) || line.starts_with(b);
}

// A header, complete or cut short, that begins one of the managed events' tables.
bool beginsManagedGroup(std::string_view line) {
    const std::string trimmed = Text::trimHorizontalWhiteSpace(line);
    for (std::string_view event : CodexHookInstaller::events)
        if (("[[hooks." + std::string(event) + "]]").starts_with(trimmed)) return true;
    return false;
}

// Only comment lines are checked, and markers match by prefix, so text after a marker is allowed.
// Current and legacy begin and end markers are collected together in file order; `hasBeginMarker`
// is set only by the current begin marker.
void findMarkers(CodexHooksFile& file) {
    for (std::size_t index = 0; index < file.toml.lines.size(); ++index) {
        if (file.toml.read[index].kind != Kind::comment) continue;
        const std::string_view line = file.toml.lines[index];
        const bool begin = line.starts_with(CodexHookInstaller::beginMarker);
        const bool legacy =
            startsWithEither(line, CodexHookInstaller::legacyBeginMarker, CodexHookInstaller::legacyEndMarker);
        if (!begin && !legacy && !line.starts_with(CodexHookInstaller::endMarker)) continue;
        file.hasBeginMarker = file.hasBeginMarker || begin;
        file.hasLegacyMarker = file.hasLegacyMarker || legacy;
        file.markers.push_back(index);
    }
}

// A text cut short inside a managed block (a begin marker without an end marker after it):
// from the header of the managed table it stopped in, or from the marker when none began,
// to the end.
void findDamage(CodexHooksFile& file) {
    // Any marker that is not a begin marker resets the search. So `begin` ends up as the last
    // begin marker at or before the unfinished line that has no end marker between them.
    if (!file.toml.unfinishedFrom) return;
    const std::size_t unfinished = *file.toml.unfinishedFrom;
    std::optional<std::size_t> begin;
    for (std::size_t marker : file.markers) {
        if (marker > unfinished) break;
        const std::string_view line = file.toml.lines[marker];
        if (startsWithEither(line, CodexHookInstaller::beginMarker, CodexHookInstaller::legacyBeginMarker))
            begin = marker;
        else
            begin.reset();
    }
    if (!begin) return;
    std::optional<std::size_t> header;
    // The search runs back from the unfinished line and stops at the line just after the marker. A
    // nearer header that belongs to a table not of ours records no damage at all.
    for (std::size_t index = unfinished; index > *begin; --index) {
        if (file.toml.read[index].kind == Kind::header) {
            header = index;
            break;
        }
    }
    if (!header) {
        file.damagedFrom = *begin + 1;
    } else if (beginsManagedGroup(file.toml.lines[*header])) {
        file.damagedFrom = *header;
    }
}

// The group's kind, and for one of ours its handler's line and command.
void classify(const CodexHooksFile& file, Group& group) {
    const std::vector<TomlLines::Line>& read = file.toml.read;
    std::vector<std::size_t> settings;  // lines that set, go on with or break a value
    for (std::size_t index = group.header + 1; index < group.end; ++index)
        if (read[index].kind != Kind::blank && read[index].kind != Kind::comment) settings.push_back(index);

    if (settings.size() == 1) {
        const TomlLines::Line& line = read[settings.front()];
        const std::string_view value = line.value;
        // The size check keeps the substr length from underflowing. A value equal to the prefix
        // followed by "}]" passes both affix tests, because the suffix's leading space is also the
        // prefix's last character.
        if (line.kind == Kind::key && !line.broken && line.key == std::vector<std::string>{"hooks"} &&
            value.starts_with(kHandlerPrefix) && value.ends_with(kHandlerSuffix) &&
            value.size() >= kHandlerPrefix.size() + kHandlerSuffix.size()) {
            const std::optional<std::string> command = TomlLines::stringValue(
                value.substr(kHandlerPrefix.size(), value.size() - kHandlerPrefix.size() - kHandlerSuffix.size()));
            if (command && CodexHooksFile::isManagedCommand(*command, group.event)) {
                group.kind = Group::Kind::ours;
                group.handlerLine = settings.front();
                group.command = *command;
                return;
            }
        }
    }
    // Any string on the group's lines naming our tool for this event, in any other shape, marks a
    // group of ours that the user added to. Other groups keep their default kind.
    for (std::size_t index : settings)
        for (const std::string& text : read[index].strings)
            if (CodexHooksFile::isManagedCommand(text, group.event)) {
                group.kind = Group::Kind::extended;
                return;
            }
}

// Each array-table header "[[hooks.<Event>]]" opens a group. The next header closes it at that
// header's line unless it is a sub-table of the same event.
void findGroups(CodexHooksFile& file) {
    const std::vector<TomlLines::Line>& read = file.toml.read;
    std::map<std::string, std::size_t, std::less<>> counts;
    std::optional<std::size_t> open;  // the group whose lines are being read
    const auto close = [&file, &open](std::size_t end) {
        file.groups[*open].end = end;
        classify(file, file.groups[*open]);
        open.reset();
    };
    for (std::size_t index = 0; index < read.size(); ++index) {
        const TomlLines::Line& line = read[index];
        if (line.kind != Kind::header) continue;
        if (open) {
            // A sub-table ("[[hooks.Stop.hooks]]") goes on with the group above it.
            const std::vector<std::string>& key = line.key;
            if (key.size() > 2 && key[0] == "hooks" && key[1] == file.groups[*open].event) continue;
            close(index);
        }
        if (line.arrayTable && !line.broken && line.key.size() == 2 && line.key[0] == "hooks" && isEvent(line.key[1])) {
            // The index counts every group of the event in file order, ours or not. A second
            // "[[hooks.Stop]]" gets index 1, which is the position Codex's trust records use.
            file.groups.push_back(Group{line.key[1], counts[line.key[1]]++, index});
            open = file.groups.size() - 1;
        }
    }
    if (open) close(read.size());
}

// Where "hooks" or "hooks.<Event>" is set as something other than a list of tables, and the
// trust records.
void findTablesAndRecords(CodexHooksFile& file) {
    std::vector<std::string> table;
    std::optional<std::string> record;
    for (const TomlLines::Line& line : file.toml.read) {
        if (line.kind == Kind::header) {
            table = line.key;
            record.reset();
            if (!line.arrayTable && table.size() == 2 && table[0] == "hooks" && isEvent(table[1]) &&
                !file.hooksInAnotherForm)
                file.hooksInAnotherForm = "hooks." + table[1];
            if (table.size() >= 2 && table[0] == "hooks" && table[1] == "state") {
                // A plain "[hooks.state]" is allowed. An array table or a deeper key under it
                // means the records are written in a form this pass does not read.
                if (!line.arrayTable && table.size() == 3)
                    record = file.records.try_emplace(table[2]).first->first;
                else if (line.arrayTable || table.size() != 2)
                    file.recordsInAnotherForm = true;
            }
            continue;
        }
        if (line.kind != Kind::key) continue;
        if (record) {
            if (line.key == std::vector<std::string>{"trusted_hash"})
                if (std::optional<std::string> hash = TomlLines::stringValue(line.value); hash && !hash->empty())
                    file.records[*record] = std::move(*hash);
            continue;
        }
        // The table and dotted key are joined into a full path. Under "[hooks]", "Stop = …" gives
        // "hooks.Stop"; at top level, "hooks = …" gives "hooks".
        std::vector<std::string> path = table;
        path.insert(path.end(), line.key.begin(), line.key.end());
        if (path[0] != "hooks") continue;
        if (path.size() >= 2 && path[1] == "state") file.recordsInAnotherForm = true;
        // Keys under a table of two or more parts never reach "hooks.<Event>" itself.
        if (table.size() >= 2 || file.hooksInAnotherForm) continue;
        if (path.size() == 1)
            file.hooksInAnotherForm = "hooks";
        else if (isEvent(path[1]))
            file.hooksInAnotherForm = "hooks." + path[1];
    }
}

}  // namespace

// The order matters: `findDamage` walks the markers that `findMarkers` collected.
CodexHooksFile CodexHooksFile::read(std::string_view text) {
    CodexHooksFile file{TomlLines::read(text)};
    findMarkers(file);
    findDamage(file);
    findGroups(file);
    findTablesAndRecords(file);
    return file;
}

// Groups whose header is at or past the damaged point are skipped, since their lines may be cut
// short.
std::vector<const Group*> CodexHooksFile::groupsOf(std::string_view event, Group::Kind kind) const {
    std::vector<const Group*> found;
    for (const Group& group : groups)
        if (group.event == event && group.kind == kind && (!damagedFrom || group.header < *damagedFrom))
            found.push_back(&group);
    return found;
}

// Any single doubtful condition makes the whole answer Unknown, rather than giving per-event
// states that might be wrong.
HookTrust CodexHooksFile::trust(const std::vector<std::string>& fileNames) const {
    // A file Codex cannot read, or whose hooks or records are set in forms not read here.
    if (toml.unfinishedFrom || hooksInAnotherForm || recordsInAnotherForm) return HookTrust::Unknown{};
    for (const TomlLines::Line& line : toml.read)
        if (line.kind == Kind::other || line.broken) return HookTrust::Unknown{};

    HookTrust::Recorded recorded;
    for (std::string_view event : CodexHookInstaller::events) {
        // Without exactly one group of ours for the event there is no one record to look up.
        const std::vector<const Group*> ours = groupsOf(event, Group::Kind::ours);
        if (ours.size() != 1 || !groupsOf(event, Group::Kind::extended).empty()) return HookTrust::Unknown{};
        const Group& group = *ours.front();
        // For "UserPromptSubmit" at group index 1 the key is ":user_prompt_submit:1:0". The first
        // file name with a record decides the state; a record without a hash counts as not
        // trusted.
        const std::string key = ":" + snakeCase(event) + ":" + std::to_string(group.index) + ":0";
        HookTrust::State state = HookTrust::State::notTrusted;
        for (const std::string& name : fileNames) {
            const auto found = records.find(name + key);
            if (found == records.end()) continue;
            if (found->second)
                state = *found->second == trustedHash(event, group.command) ? HookTrust::State::trusted
                                                                            : HookTrust::State::changed;
            break;
        }
        recorded.hooks.push_back({std::string(event), state});
    }
    return recorded;
}

// The path is shell-quoted so that `isManagedCommand`, through `shellWord`, reads it back as one
// word.
std::string CodexHooksFile::managedCommand(std::string_view hookBinaryPath, std::string_view event) {
    return HookCommand::shellQuoted(hookBinaryPath) + " --source " + std::string(CodexIntegration::kSource) +
           " --event " + std::string(event);
}

// The arguments must match exactly as a suffix. The rest must be one shell word whose last path
// component is the tool's current or legacy name, so a group is recognised wherever the tool
// lives. A doubled space before "--source" leaves a trailing space and fails.
bool CodexHooksFile::isManagedCommand(std::string_view command, std::string_view event) {
    const std::string arguments =
        " --source " + std::string(CodexIntegration::kSource) + " --event " + std::string(event);
    if (!command.ends_with(arguments)) return false;
    const std::optional<std::string> tool = shellWord(command.substr(0, command.size() - arguments.size()));
    if (!tool) return false;
    const std::string name = Path::lastComponent(*tool);
    return name == HookCommand::kToolName || name == HookCommand::kLegacyToolName;
}

// Builds the exact shape that `classify` recognises: the prefix, one escaped basic string, then
// the suffix.
std::string CodexHooksFile::handlerLine(std::string_view command) {
    return "hooks = " + std::string(kHandlerPrefix) + "\"" + tomlEscaped(command) + "\"" + std::string(kHandlerSuffix);
}

// Only ASCII capitals get an underscore and are lowered: "SessionStart" becomes "session_start".
std::string CodexHooksFile::snakeCase(std::string_view event) {
    std::string name;
    for (char c : event) {
        if (c >= 'A' && c <= 'Z') {
            if (!name.empty()) name += '_';
            name += static_cast<char>(c - 'A' + 'a');
        } else {
            name += c;
        }
    }
    return name;
}

// The timeout defaults to 600 and the matcher key is left out when none is given. Keys are sorted
// in the compact dump, so the hash does not depend on insertion order.
std::string CodexHooksFile::trustedHash(std::string_view event, std::string_view command,
                                        std::optional<std::string> matcher, std::optional<long long> timeoutSeconds) {
    nlohmann::json handler = nlohmann::json::object();
    handler["async"] = false;
    handler["command"] = std::string(command);
    handler["timeout"] = timeoutSeconds.value_or(600);
    handler["type"] = "command";
    nlohmann::json group = nlohmann::json::object();
    group["event_name"] = snakeCase(event);
    group["hooks"] = nlohmann::json::array({handler});
    if (matcher) group["matcher"] = std::move(*matcher);
    return "sha256:" + Sha256::hexDigest(Json::dump(group, JsonOutput{JsonStyle::compactSorted, false}));
}

}  // namespace corvane
