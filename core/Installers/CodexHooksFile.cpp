#include "Installers/CodexHooksFile.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <variant>

#include "Foundation/Json.h"
#include "Foundation/Path.h"
#include "Foundation/Sha256.h"
#include "Foundation/Text.h"
#include "Installers/HookCommand.h"
#include "Installers/TomlParser.h"
#include "Model/AgentKind.h"

namespace corvane {

namespace {

using TomlLines::Kind;
using Group = CodexHooksFile::Group;

// The first 40 characters of a group's "hooks" line as the installer writes it, and its end.
constexpr std::string_view kHandlerPrefix = "[{ type = \"command\", command = ";
constexpr std::string_view kHandlerSuffix = " }]";

bool isEvent(std::string_view name) {
    for (std::string_view event : CodexHooksFile::events)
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
    if (word.empty()) return std::nullopt;
    return word;
}

// A header, complete or cut short, that begins one of the managed events' tables.
bool beginsManagedGroup(std::string_view line) {
    const std::string trimmed = Text::trimHorizontalWhiteSpace(line);
    for (std::string_view event : CodexHooksFile::events)
        if (("[[hooks." + std::string(event) + "]]").starts_with(trimmed)) return true;
    return false;
}

void findMarkers(CodexHooksFile& file) {
    for (std::size_t index = 0; index < file.toml.lines.size(); ++index) {
        if (file.toml.read[index].kind != Kind::comment) continue;
        const std::string_view line = file.toml.lines[index];
        if (!CodexHooksFile::isBeginMarker(line) && !CodexHooksFile::isEndMarker(line)) continue;
        const bool begin = line.starts_with(CodexHooksFile::beginMarker);
        const bool legacy =
            line.starts_with(CodexHooksFile::legacyBeginMarker) || line.starts_with(CodexHooksFile::legacyEndMarker);
        file.hasBeginMarker = file.hasBeginMarker || begin;
        file.hasLegacyMarker = file.hasLegacyMarker || legacy;
        file.markers.push_back(index);
    }
}

// Whether a line is one the installer writes inside a block, whole: a managed event's table header.
bool isManagedHeader(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    for (std::string_view event : CodexHooksFile::events)
        if (line == "[[hooks." + std::string(event) + "]]") return true;
    return false;
}

// Whether a line is the start of a group's "hooks" line as the installer writes it, however far
// it got.
bool beginsHandlerLine(std::string_view line) {
    const std::string start = "hooks = " + std::string(kHandlerPrefix) + "\"";
    return line.starts_with(start) || std::string_view(start).starts_with(line);
}

// A managed block cut short at the very end of the text (a begin marker without an end marker
// after it, the text ending inside the block's last group): from that group's header to the end.
// Only what the installer writes counts, as far as it got, with nothing but blank lines after
// it; a damaged line with anything else after it is no block cut short, and the text is one
// Codex cannot read, never repaired.
void findDamage(CodexHooksFile& file) {
    if (!file.toml.unfinishedFrom) return;
    const std::size_t unfinished = *file.toml.unfinishedFrom;
    const std::vector<std::string_view>& lines = file.toml.lines;
    std::size_t last = lines.size() - 1;
    while (last > 0 && TomlLines::isBlank(lines[last])) --last;
    if (unfinished != last) return;
    // The block it stands in: the last marker up to it, when that is a begin marker.
    const auto above = std::find_if(file.markers.rbegin(), file.markers.rend(),
                                    [unfinished](std::size_t marker) { return marker <= unfinished; });
    if (above == file.markers.rend() || !CodexHooksFile::isBeginMarker(lines[*above]) || *above == unfinished) return;
    const std::size_t begin = *above;
    // Cut in a group's header, or in the "hooks" line right after a whole one.
    if (file.toml.read[unfinished].kind == Kind::header) {
        if (beginsManagedGroup(lines[unfinished])) file.damagedFrom = unfinished;
    } else if (unfinished - 1 > begin && isManagedHeader(lines[unfinished - 1]) &&
               beginsHandlerLine(Text::trimHorizontalWhiteSpace(lines[unfinished]))) {
        file.damagedFrom = unfinished - 1;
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
        if (line.kind == Kind::key && !line.broken && line.key == std::vector<std::string>{"hooks"} &&
            value.starts_with(kHandlerPrefix) && value.ends_with(kHandlerSuffix) &&
            value.size() >= kHandlerPrefix.size() + kHandlerSuffix.size()) {
            const std::optional<std::string> command = TomlLines::stringValue(
                value.substr(kHandlerPrefix.size(), value.size() - kHandlerPrefix.size() - kHandlerSuffix.size()));
            // Only what runs the tool: install may leave a group of the user's between the
            // markers, where Codex put its own tables and the user added theirs.
            if (command &&
                (CodexHooksFile::isManagedCommand(*command, group.event) || HookCommand::toolName(*command))) {
                group.kind =
                    CodexHooksFile::isManagedCommand(*command, group.event) ? Group::Kind::ours : Group::Kind::stray;
                group.handlerLine = settings.front();
                group.command = *command;
                return;
            }
        }
    }
    for (std::size_t index : settings)
        for (const std::string& text : read[index].strings)
            if (CodexHooksFile::isManagedCommand(text, group.event) || HookCommand::toolName(text)) {
                group.kind = Group::Kind::extended;
                return;
            }
}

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
            Group group{line.key[1], counts[line.key[1]]++, index};
            // In a block when the last marker above is a begin marker.
            for (std::size_t marker : file.markers) {
                if (marker > index) break;
                group.inBlock = CodexHooksFile::isBeginMarker(file.toml.lines[marker]);
            }
            file.groups.push_back(std::move(group));
            open = file.groups.size() - 1;
        }
    }
    if (open) close(read.size());
}

// A trust record's key line: its trusted hash, or whether the hook is turned on.
void readRecordKey(CodexHooksFile::Record& record, const TomlLines::Line& line) {
    if (line.key == std::vector<std::string>{"trusted_hash"})
        if (std::optional<std::string> hash = TomlLines::stringValue(line.value); hash && !hash->empty())
            record.hash = std::move(*hash);
    if (line.key == std::vector<std::string>{"enabled"} && (line.value == "true" || line.value == "false"))
        record.enabled = line.value == "true";
}

// Where "hooks" or "hooks.<Event>" is set as something other than a list of tables, and the
// trust records.
void findTablesAndRecords(CodexHooksFile& file) {
    const auto anotherForm = [&file](std::string name, std::size_t line) {
        if (file.hooksInAnotherForm) return;
        file.hooksInAnotherForm = std::move(name);
        file.hooksInAnotherFormLine = line;
    };
    std::vector<std::string> table;
    CodexHooksFile::Record* record = nullptr;
    for (std::size_t index = 0; index < file.toml.read.size(); ++index) {
        const TomlLines::Line& line = file.toml.read[index];
        if (line.kind == Kind::header) {
            table = line.key;
            record = nullptr;
            if (!line.arrayTable && table.size() == 2 && table[0] == "hooks" && isEvent(table[1]))
                anotherForm("hooks." + table[1], index);
            if (table.size() >= 2 && table[0] == "hooks" && table[1] == "state") {
                if (!line.arrayTable && table.size() == 3) {
                    const auto [found, added] = file.records.try_emplace(table[2]);
                    if (!added) file.recordsInAnotherForm = true;
                    record = &found->second;
                    record->header = index;
                    record->end = index + 1;
                } else if (line.arrayTable || table.size() != 2) {
                    file.recordsInAnotherForm = true;
                }
            }
            continue;
        }
        if (record && (line.kind == Kind::key || line.kind == Kind::continuation || line.kind == Kind::other))
            record->end = index + 1;
        if (line.kind != Kind::key) continue;
        if (record) {
            readRecordKey(*record, line);
            continue;
        }
        std::vector<std::string> path = table;
        path.insert(path.end(), line.key.begin(), line.key.end());
        if (path[0] != "hooks") continue;
        if (path.size() >= 2 && path[1] == "state") file.recordsInAnotherForm = true;
        // Keys under a table of two or more parts never reach "hooks.<Event>" itself.
        if (table.size() >= 2) continue;
        if (path.size() == 1)
            anotherForm("hooks", index);
        else if (isEvent(path[1]))
            anotherForm("hooks." + path[1], index);
    }
}

// --- The reading of the TOML parser

// The UTF-8 text as the TOML parser reads it, or why it does not: the parser's error, or values
// nested deeper than the parser's stack allows for, which never reach it. `lines` is the text
// read a line at a time.
std::variant<toml::table, CodexHooksFile::TomlProblem> parsedToml(std::string_view text,
                                                                  const TomlLines::Document& lines) {
    if (lines.nesting > CodexHooksFile::maxNesting) {
        std::size_t line = 0;
        while (lines.read[line].nesting <= CodexHooksFile::maxNesting) ++line;
        return CodexHooksFile::TomlProblem{line + 1, "", true};
    }
    // A carriage return ends a line only before a line feed: Codex refuses a text whose last byte
    // is one, and names its last line.
    if (text.ends_with('\r'))
        return CodexHooksFile::TomlProblem{static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1,
                                           "a carriage return ends the file, where a line feed must follow it"};
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        return CodexHooksFile::TomlProblem{
            static_cast<std::size_t>(std::max<toml::source_index>(error.source().begin.line, 1)),
            std::string(error.description())};
    }
}

std::size_t lineOf(const toml::node& node) {
    return node.source().begin.line > 0 ? static_cast<std::size_t>(node.source().begin.line) : 1;
}

// The line (from 1) of the first byte of a text that is not UTF-8.
std::size_t lineOfFirstInvalidByte(std::string_view text) {
    std::size_t line = 1;
    for (std::size_t at = 0; at < text.size() && Text::scalarAt(text, at).valid; at += Text::scalarAt(text, at).length)
        line += text[at] == '\n' ? 1 : 0;
    return line;
}

// The text as the parser reads it, or none where Codex cannot read it (the file's `tomlProblem`
// then says why). A block cut short at the very end is all that may be wrong with a text whose
// block is written anew: the text ahead of it must be TOML, and is read as the file's; else the
// text is one Codex cannot read, with nothing to repair.
std::optional<toml::table> parsedFile(CodexHooksFile& file, std::string_view text) {
    // The parser takes UTF-8 only (it reaches undefined behaviour on other bytes); Codex reads
    // no other text either.
    if (!Text::isValidUtf8(text)) {
        file.tomlProblem = CodexHooksFile::TomlProblem{lineOfFirstInvalidByte(text), "not UTF-8 text"};
        return std::nullopt;
    }
    std::variant<toml::table, CodexHooksFile::TomlProblem> parsed = parsedToml(text, file.toml);
    if (auto* problem = std::get_if<CodexHooksFile::TomlProblem>(&parsed)) {
        file.tomlProblem = std::move(*problem);
        if (!file.damagedFrom) return std::nullopt;
        const auto ahead = static_cast<std::size_t>(file.toml.lines[*file.damagedFrom].data() - text.data());
        parsed = parsedToml(text.substr(0, ahead), file.toml);
        if (auto* before = std::get_if<CodexHooksFile::TomlProblem>(&parsed)) {
            file.tomlProblem = std::move(*before);
            file.damagedFrom.reset();
            return std::nullopt;
        }
    }
    return std::move(std::get<toml::table>(parsed));
}

// "[features]" and the top-level "profile", as the parser reads them.
void readSettings(CodexHooksFile& file, const toml::table& root) {
    if (const toml::node* features = root.get("features"); features && features->is_table()) {
        if (const toml::node* hooks = features->as_table()->get("hooks"); hooks && hooks->is_boolean())
            file.hooksFeature = hooks->as_boolean()->get();
        if (const toml::node* hooks = features->as_table()->get("codex_hooks"); hooks && hooks->is_boolean())
            file.formerHooksFeature = hooks->as_boolean()->get();
    }
    if (const toml::node* profile = root.get("profile")) file.profileLine = lineOf(*profile);
    if (const toml::node* projects = root.get("projects"); projects && projects->is_table())
        for (const auto& [folder, project] : *projects->as_table())
            if (const toml::table* table = project.as_table())
                if (const toml::node* level = table->get("trust_level"); level && level->is_string())
                    file.projectTrust.emplace(std::string(folder.str()), level->as_string()->get());
    if (const toml::node* markers = root.get("project_root_markers"); markers && markers->is_array()) {
        std::vector<std::string> names;
        for (const toml::node& marker : *markers->as_array()) {
            if (!marker.is_string()) return;
            names.push_back(marker.as_string()->get());
        }
        file.projectRootMarkers = std::move(names);
    }
}

// Checks that the parser finds each managed event's groups on the lines the line reading found
// them on, and where "hooks.<Event>" is set in another form than a list of tables.
void compareGroups(CodexHooksFile& file, const toml::table* hooks) {
    const auto disagree = [&file](std::size_t line) {
        if (!file.disagreesFrom || line < *file.disagreesFrom) file.disagreesFrom = line;
    };
    for (std::string_view event : CodexHooksFile::events) {
        std::vector<const Group*> lineGroups;
        for (const Group& group : file.groups)
            if (group.event == event && (!file.damagedFrom || group.header < *file.damagedFrom))
                lineGroups.push_back(&group);
        const toml::node* node = hooks ? hooks->get(event) : nullptr;
        if (node && !node->is_array_of_tables()) {
            if (!file.hooksInAnotherForm || file.hooksInAnotherFormLine > lineOf(*node) - 1) {
                file.hooksInAnotherForm = "hooks." + std::string(event);
                file.hooksInAnotherFormLine = lineOf(*node) - 1;
            }
            continue;
        }
        const toml::array* groups = node ? node->as_array() : nullptr;
        const std::size_t count = groups ? groups->size() : 0;
        for (std::size_t i = 0; i < std::max(count, lineGroups.size()); ++i) {
            if (i >= count) {
                disagree(lineGroups[i]->header + 1);
            } else if (i >= lineGroups.size()) {
                disagree(lineOf((*groups)[i]));
            } else if (lineOf((*groups)[i]) != lineGroups[i]->header + 1) {
                disagree(std::min(lineOf((*groups)[i]), lineGroups[i]->header + 1));
            }
        }
    }
}

// Checks that the parser finds the records the line reading found, with the same hash and
// "enabled"; where it does not, the records are kept in another form.
void compareRecords(CodexHooksFile& file, const toml::table* hooks) {
    const toml::node* stateNode = hooks ? hooks->get("state") : nullptr;
    if (!stateNode) {
        if (!file.records.empty()) file.recordsInAnotherForm = true;
        return;
    }
    const toml::table* state = stateNode->as_table();
    if (!state || state->size() != file.records.size()) {
        file.recordsInAnotherForm = true;
        return;
    }
    for (const auto& [key, value] : *state) {
        const auto found = file.records.find(key.str());
        const toml::table* record = value.as_table();
        if (found == file.records.end() || !record) {
            file.recordsInAnotherForm = true;
            continue;
        }
        std::optional<std::string> hash;
        if (const toml::node* trusted = record->get("trusted_hash"); trusted && trusted->is_string())
            if (!trusted->as_string()->get().empty()) hash = trusted->as_string()->get();
        std::optional<bool> enabled;
        if (const toml::node* turnedOn = record->get("enabled"); turnedOn && turnedOn->is_boolean())
            enabled = turnedOn->as_boolean()->get();
        if (hash != found->second.hash || enabled != found->second.enabled) file.recordsInAnotherForm = true;
    }
}

// Reads the text as Codex does and checks that the lines were read the same: the managed
// events' groups, "hooks" and its events in other forms, and the records.
void readToml(CodexHooksFile& file, std::string_view text) {
    const std::optional<toml::table> root = parsedFile(file, text);
    if (!root) return;
    readSettings(file, *root);
    const toml::node* hooksNode = root->get("hooks");
    if (hooksNode && !hooksNode->is_table()) {
        if (!file.hooksInAnotherForm) {
            file.hooksInAnotherForm = "hooks";
            file.hooksInAnotherFormLine = lineOf(*hooksNode) - 1;
        }
        return;
    }
    const toml::table* hooks = hooksNode ? hooksNode->as_table() : nullptr;
    compareGroups(file, hooks);
    compareRecords(file, hooks);
}

}  // namespace

CodexHooksFile CodexHooksFile::read(std::string_view text) {
    text = Text::withoutByteOrderMark(text);
    CodexHooksFile file{TomlLines::read(text)};
    findMarkers(file);
    findDamage(file);
    findGroups(file);
    findTablesAndRecords(file);
    readToml(file, text);
    return file;
}

bool CodexHooksFile::isBeginMarker(std::string_view line) {
    return line.starts_with(beginMarker) || line.starts_with(legacyBeginMarker);
}

bool CodexHooksFile::isEndMarker(std::string_view line) {
    return line.starts_with(endMarker) || line.starts_with(legacyEndMarker);
}

std::string CodexHooksFile::TomlProblem::told(std::string_view path) const {
    std::string text = "line " + std::to_string(line);
    if (!path.empty()) text += " of " + std::string(path);
    if (tooDeep)
        return text + " nests tables or values more than " + std::to_string(maxNesting) +
               " levels deep, deeper than is read here";
    return text + " is not TOML Codex can read (" + description + ")";
}

std::string CodexHooksFile::RecordKey::text() const {
    return path + ":" + event + ":" + std::to_string(group) + ":" + std::to_string(handler);
}

std::optional<CodexHooksFile::RecordKey> CodexHooksFile::RecordKey::parse(std::string_view key) {
    // The path may hold colons of its own: the three last parts are taken from the end.
    const auto number = [](std::string_view digits) -> std::optional<std::size_t> {
        if (digits.empty() || digits.size() > 9) return std::nullopt;
        std::size_t value = 0;
        for (char c : digits) {
            if (!Text::isAsciiDigit(c)) return std::nullopt;
            value = value * 10 + static_cast<std::size_t>(c - '0');
        }
        return value;
    };
    const std::size_t third = key.rfind(':');
    if (third == std::string_view::npos || third == 0) return std::nullopt;
    const std::size_t second = key.rfind(':', third - 1);
    if (second == std::string_view::npos || second == 0) return std::nullopt;
    const std::size_t first = key.rfind(':', second - 1);
    if (first == std::string_view::npos) return std::nullopt;
    const auto group = number(key.substr(second + 1, third - second - 1));
    const auto handler = number(key.substr(third + 1));
    if (!group || !handler) return std::nullopt;
    return RecordKey{std::string(key.substr(0, first)), std::string(key.substr(first + 1, second - first - 1)), *group,
                     *handler};
}

std::vector<const Group*> CodexHooksFile::groupsOf(std::string_view event, Group::Kind kind) const {
    std::vector<const Group*> found;
    for (const Group& group : groups)
        if (group.event == event && group.kind == kind && (!damagedFrom || group.header < *damagedFrom))
            found.push_back(&group);
    return found;
}

HookTrust CodexHooksFile::trust(const std::vector<std::string>& fileNames, const std::vector<Layer>& layers) const {
    // A file Codex cannot read, or whose hooks or records are set in forms not read here.
    if (tomlProblem || disagreesFrom || toml.unfinishedFrom || hooksInAnotherForm || recordsInAnotherForm)
        return HookTrust::Unknown{};
    for (const TomlLines::Line& line : toml.read)
        if (line.kind == Kind::other || line.broken) return HookTrust::Unknown{};
    // Codex 0.172 and later no longer start with a profile chosen in the file.
    if (profileLine) return HookTrust::StartRefused{"profile", *profileLine};
    // Nor with a project's configuration they cannot read.
    for (const Layer& layer : layers)
        if (layer.unreadable) return HookTrust::StartRefused{"", 0, layer.path, *layer.unreadable};
    // Each key as the last configuration that sets it has it; "hooks" decides where it is set,
    // its former name only where it is not.
    struct Setting {
        std::optional<bool> value;
        std::string file{};  // a project's, or none: this file
    };
    Setting hooks{hooksFeature}, former{formerHooksFeature};
    for (const Layer& layer : layers) {
        if (layer.hooksFeature) hooks = {layer.hooksFeature, layer.path};
        if (layer.formerHooksFeature) former = {layer.formerHooksFeature, layer.path};
    }
    if (hooks.value == false) return HookTrust::TurnedOff{"hooks = false under [features]", hooks.file};
    if (!hooks.value && former.value == false)
        return HookTrust::TurnedOff{"codex_hooks = false under [features]", former.file};

    std::vector<std::string> names;
    for (const std::string& name : fileNames) names.push_back(Path::standardized(name));
    HookTrust::Recorded recorded;
    for (std::string_view event : events) {
        // Without exactly one group of ours for the event there is no one record to look up.
        const std::vector<const Group*> ours = groupsOf(event, Group::Kind::ours);
        if (ours.size() != 1 || !groupsOf(event, Group::Kind::extended).empty() ||
            !groupsOf(event, Group::Kind::stray).empty())
            return HookTrust::Unknown{};
        const Group& group = *ours.front();
        HookTrust::State state = HookTrust::State::notTrusted;
        for (const auto& [key, record] : records) {
            const std::optional<RecordKey> parsed = RecordKey::parse(key);
            if (!parsed || parsed->event != snakeCase(event) || parsed->group != group.index || parsed->handler != 0)
                continue;
            if (std::find(names.begin(), names.end(), Path::standardized(parsed->path)) == names.end()) continue;
            // A hook turned off in Codex's hooks review is not run, whatever it was trusted for.
            if (record.enabled == false)
                state = HookTrust::State::turnedOff;
            else if (record.hash)
                state = *record.hash == trustedHash(event, group.command) ? HookTrust::State::trusted
                                                                          : HookTrust::State::changed;
            break;
        }
        recorded.hooks.push_back({std::string(event), state});
    }
    return recorded;
}

CodexHooksFile::Layer CodexHooksFile::asLayer(std::string path) const {
    Layer layer{std::move(path), hooksFeature, formerHooksFeature};
    if (tomlProblem) layer.unreadable = tomlProblem->told();
    return layer;
}

std::string CodexHooksFile::managedArguments(std::string_view event) {
    return " --source " + std::string(AgentSource::codex) + " --event " + std::string(event);
}

std::string CodexHooksFile::managedCommand(std::string_view hookBinaryPath, std::string_view event) {
    return HookCommand::shellQuoted(hookBinaryPath) + managedArguments(event);
}

bool CodexHooksFile::isManagedCommand(std::string_view command, std::string_view event) {
    const std::string arguments = managedArguments(event);
    if (!command.ends_with(arguments)) return false;
    const std::string_view prefix = command.substr(0, command.size() - arguments.size());
    std::optional<std::string> tool = shellWord(prefix);
    // The path unquoted, as the block was once written: spaces in it, nothing the shell would
    // read otherwise.
    if (!tool && prefix.starts_with('/') && prefix.find_first_of("\t\n'\"\\|&;<>()$`*?[#~") == std::string_view::npos)
        tool = std::string(prefix);
    if (!tool) return false;
    const std::string name = Path::lastComponent(*tool);
    return name == HookCommand::kToolName || name == HookCommand::kLegacyToolName;
}

std::string CodexHooksFile::recordHeader(std::string_view key) { return "[hooks.state.\"" + tomlEscaped(key) + "\"]"; }

std::string CodexHooksFile::handlerLine(std::string_view command) {
    return "hooks = " + std::string(kHandlerPrefix) + "\"" + tomlEscaped(command) + "\"" + std::string(kHandlerSuffix);
}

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

namespace {

// The command of a group of one handler and nothing else but its type, or none.
std::optional<std::string> onlyCommand(const toml::table& group) {
    const toml::array* handlers = group.get_as<toml::array>("hooks");
    if (group.size() != 1 || !handlers || handlers->size() != 1) return std::nullopt;
    const toml::table* handler = handlers->get_as<toml::table>(0);
    if (!handler || handler->size() != 2) return std::nullopt;
    const toml::value<std::string>* type = handler->get_as<std::string>("type");
    const toml::value<std::string>* command = handler->get_as<std::string>("command");
    if (!type || type->get() != "command" || !command) return std::nullopt;
    return command->get();
}

// Whether any handler of the group that Codex runs as a command names the hook tool.
bool namesTheTool(const toml::table& group) {
    const toml::array* handlers = group.get_as<toml::array>("hooks");
    if (!handlers) return false;
    for (const toml::node& handler : *handlers) {
        const toml::table* entry = handler.as_table();
        const toml::value<std::string>* type = entry ? entry->get_as<std::string>("type") : nullptr;
        const toml::value<std::string>* command = entry ? entry->get_as<std::string>("command") : nullptr;
        if (type && type->get() == "command" && command && HookCommand::toolName(command->get())) return true;
    }
    return false;
}

using GroupIndices = std::map<std::string, std::vector<std::size_t>, std::less<>>;  // by event

// The document without the groups of the system's named by index (an event left without
// groups loses its key) and without the records, which are compared apart.
void keepTheUsers(toml::table& root, const GroupIndices& groups) {
    toml::table* hooks = root.get_as<toml::table>("hooks");
    if (!hooks) return;
    for (const auto& [event, indices] : groups) {
        toml::array* list = hooks->get_as<toml::array>(event);
        if (!list) continue;
        std::vector<std::size_t> sorted = indices;
        std::sort(sorted.rbegin(), sorted.rend());
        for (std::size_t index : sorted)
            if (index < list->size()) list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
        if (list->empty()) hooks->erase(event);
    }
    hooks->erase("state");
    if (hooks->empty()) root.erase("hooks");
}

// The values as TOML text, keys sorted: compared as text, a NaN equals itself.
std::string printed(const toml::table& table) {
    std::ostringstream out;
    out << table;
    return out.str();
}

// Why a rewritten text is not TOML.
std::string whyNotToml(const CodexHooksFile::TomlProblem& problem) {
    if (problem.tooDeep)
        return "the result would nest tables or values more than " + std::to_string(CodexHooksFile::maxNesting) +
               " levels deep (line " + std::to_string(problem.line) + ")";
    return "the result would not be TOML (line " + std::to_string(problem.line) + ": " + problem.description + ")";
}

// The groups of the system's in a rewritten document, by event, or why they are not the ones
// the rewrite asks for: exactly one per event running its command (none where it asks for
// none), and no other group running the tool.
struct WrittenGroups {
    GroupIndices indices{};
    std::optional<std::string> wrong{};
};

WrittenGroups writtenGroups(const toml::table& written, const CodexHooksFile::Rewrite& rewrite) {
    WrittenGroups found;
    const toml::table* hooks = written.get_as<toml::table>("hooks");
    for (std::string_view event : CodexHooksFile::events) {
        const toml::array* list = hooks ? hooks->get_as<toml::array>(event) : nullptr;
        std::size_t ours = 0;
        for (std::size_t index = 0; list && index < list->size(); ++index) {
            const toml::table* group = list->get_as<toml::table>(index);
            if (!group) continue;
            const std::optional<std::string> command = onlyCommand(*group);
            const bool expected = rewrite.commands && command && rewrite.commands->contains(event) &&
                                  rewrite.commands->find(event)->second == *command;
            if (expected) {
                ++ours;
                found.indices[std::string(event)].push_back(index);
            } else if ((command && HookCommand::toolName(*command)) || (rewrite.commands && namesTheTool(*group))) {
                found.wrong = "a " + std::string(event) + " hook group running the hook tool would be left";
                return found;
            }
        }
        if (ours != (rewrite.commands ? 1u : 0u)) {
            found.wrong =
                "the result would hold " + std::to_string(ours) + " " + std::string(event) + " hook groups of ours";
            return found;
        }
    }
    return found;
}

// The records a rewrite of `original` must hold: those it held, renamed or taken out as the
// rewrite says.
toml::table expectedRecords(const toml::table& original, const CodexHooksFile::Rewrite& rewrite) {
    toml::table expected;
    const std::set<std::string_view> dropped(rewrite.droppedRecords.begin(), rewrite.droppedRecords.end());
    if (const toml::table* state = original.at_path("hooks.state").as_table()) {
        for (const auto& [key, value] : *state) {
            const std::string name(key.str());
            if (dropped.contains(name)) continue;
            const auto renamed = rewrite.renamedRecords.find(name);
            expected.insert_or_assign(renamed == rewrite.renamedRecords.end() ? name : renamed->second, value);
        }
    }
    return expected;
}

}  // namespace

std::optional<std::string> CodexHooksFile::verifiedRewrite(std::string_view before, std::string_view after,
                                                           const Rewrite& rewrite) {
    if (!Text::isValidUtf8(after)) return "the result would not be UTF-8 text";
    std::variant<toml::table, TomlProblem> parsedAfter = parsedToml(after, TomlLines::read(after));
    if (const auto* problem = std::get_if<TomlProblem>(&parsedAfter)) return whyNotToml(*problem);
    toml::table& written = std::get<toml::table>(parsedAfter);
    const WrittenGroups groups = writtenGroups(written, rewrite);
    if (groups.wrong) return groups.wrong;
    if (!Text::isValidUtf8(before)) return std::nullopt;
    std::variant<toml::table, TomlProblem> parsedBefore = parsedToml(before, TomlLines::read(before));
    if (!std::holds_alternative<toml::table>(parsedBefore)) return std::nullopt;
    toml::table& original = std::get<toml::table>(parsedBefore);
    const toml::table* writtenRecords = written.at_path("hooks.state").as_table();
    if (printed(writtenRecords ? *writtenRecords : toml::table{}) != printed(expectedRecords(original, rewrite)))
        return "the result would not keep Codex's trust records as they must be kept";
    // Everything else as it was.
    keepTheUsers(original, rewrite.systemsGroups);
    keepTheUsers(written, groups.indices);
    if (printed(original) != printed(written)) return "the result would not keep everything else the file holds";
    return std::nullopt;
}

}  // namespace corvane
