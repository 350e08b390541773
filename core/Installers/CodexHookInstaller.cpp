#include "Installers/CodexHookInstaller.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Foundation/Text.h"
#include "Installers/CodexHooksFile.h"
#include "Installers/CodexProjectLayers.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/HookCommand.h"
#include "Installers/TomlLines.h"

namespace corvane {

namespace {

using Group = CodexHooksFile::Group;

bool isComment(std::string_view line) { return Text::trimHorizontalWhiteSpace(line).starts_with('#'); }

// A table header that is not one of the block's "[[hooks.Event]]" tables: the user's own table
// (or one Codex added after the last table it saw), where a block ends at the latest.
bool isForeignTableHeader(std::string_view line) {
    const std::string trimmed = Text::trimHorizontalWhiteSpace(line);
    return trimmed.starts_with('[') && !trimmed.starts_with("[[hooks.");
}

// Changes to a file's lines: lines taken out, lines rewritten, and new lines put ahead of a line
// (ahead of the line one past the last: after the last line).
struct LineEdits {
    explicit LineEdits(std::size_t count) : removed(count, false) {}

    std::vector<bool> removed;
    std::map<std::size_t, std::string> replaced{};
    std::map<std::size_t, std::vector<std::string>> insertedBefore{};
};

// How a text breaks its lines, for the lines written into it: a carriage return and a line feed
// where its first line break is those, else a line feed; and whether its last line has a break.
// The edits are made on the text with its last line broken (`ended`), and the break that was not
// there is taken off again (`restored`), so that a file keeps its own last line as it was.
struct LineBreaks {
    bool crlf = false;
    bool atEnd = true;  // the last line is broken, or there is no line

    static LineBreaks of(std::string_view text) {
        const std::size_t feed = text.find('\n');
        // A carriage return at the very end is no line break, nor the start of one to finish: the
        // text is left ending in it, which Codex cannot read.
        return {feed != std::string_view::npos && feed > 0 && text[feed - 1] == '\r',
                text.empty() || text.ends_with('\n') || text.ends_with('\r')};
    }
    std::string_view text() const { return crlf ? "\r\n" : "\n"; }
    // A new line as the list of a text's lines holds it: with the carriage return of its break.
    std::string line(std::string_view line) const { return std::string(line) + (crlf ? "\r" : ""); }
    std::string ended(std::string_view text) const {
        return std::string(text) + (atEnd ? "" : std::string(this->text()));
    }
    std::string restored(std::string text) const {
        if (!atEnd && text.ends_with(this->text())) text.erase(text.end() - std::ssize(this->text()), text.end());
        return text;
    }
};

// The lines of an edited text as its text: where lines were taken out, blank lines left at the
// end go and the text ends with a line feed, unless no line is left; where lines were added at
// the end, it ends with one too.
std::string joinedText(std::vector<std::string_view> lines, bool removedAny, bool appended) {
    if (removedAny) {
        while (!lines.empty() && TomlLines::isBlank(lines.back())) lines.pop_back();
        if (lines.empty()) return {};
    }
    if (removedAny || appended) lines.push_back("");
    return Text::joined(lines, "\n", "\n");
}

// A text's lines with edits made, and where each line that stays went.
struct Applied {
    std::string text;
    std::vector<std::size_t> newLine{};  // for each line kept, its index among the lines of `text`
};

// The lines with the edits made. Where lines were taken out no blank lines are left behind: of
// the blank lines before and after them only as many as the longer run stay, those after first
// (none at the top of the file), and blank lines left at the end go. A file left without lines is the empty text; one
// that keeps lines ends with a line feed when it did or when lines were taken out.
Applied applied(const std::vector<std::string_view>& lines, const LineEdits& edits) {
    Applied result{{}, std::vector<std::size_t>(lines.size(), 0)};
    std::vector<std::string_view> out;
    out.reserve(lines.size());
    std::size_t trailingBlanks = 0;
    const auto keep = [&out, &trailingBlanks](std::string_view line) {
        out.push_back(line);
        trailingBlanks = TomlLines::isBlank(line) ? trailingBlanks + 1 : 0;
    };
    const auto insertAhead = [&](std::size_t index) {
        if (const auto inserted = edits.insertedBefore.find(index); inserted != edits.insertedBefore.end())
            for (const std::string& line : inserted->second) keep(line);
    };

    // Blank lines that go with the lines taken out before them.
    std::vector<bool> dropped(lines.size(), false);
    bool removedAny = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        insertAhead(i);
        if (dropped[i]) continue;
        if (!edits.removed[i]) {
            const auto replacement = edits.replaced.find(i);
            keep(replacement == edits.replaced.end() ? lines[i] : std::string_view(replacement->second));
            result.newLine[i] = out.size() - 1;
            continue;
        }
        removedAny = true;
        if (i + 1 < lines.size() && edits.removed[i + 1]) continue;  // the run goes on
        std::size_t after = i + 1;
        while (after < lines.size() && TomlLines::isBlank(lines[after]) && !edits.removed[after]) ++after;
        const std::size_t following = after - (i + 1);
        if (out.empty()) {
            for (std::size_t k = i + 1; k < after; ++k) dropped[k] = true;
            continue;
        }
        // Of the two runs the blank lines after stay, as whoever wrote what follows wrote them
        // (install writes the one ahead of its block): as many of those ahead go as follow.
        for (std::size_t k = std::min(following, trailingBlanks); k > 0; --k) out.pop_back();
        trailingBlanks -= std::min(following, trailingBlanks);
    }
    const bool appended = edits.insertedBefore.contains(lines.size());
    insertAhead(lines.size());
    result.text = joinedText(std::move(out), removedAny, appended);
    return result;
}

// The first managed block: from its begin marker through its end marker, or, when the marker is
// lost, through its own last line and the blank lines after it (it ends before any other table
// header or the next block), and then the end marker left further down.
struct Block {
    std::size_t begin = 0;
    std::size_t last = 0;
    std::optional<std::size_t> strayEnd{};  // the end marker left further down
};

std::optional<Block> firstBlock(const std::vector<std::string_view>& lines) {
    std::size_t begin = 0;
    while (begin < lines.size() && !CodexHooksFile::isBeginMarker(lines[begin])) ++begin;
    if (begin == lines.size()) return std::nullopt;
    std::size_t last = begin;
    std::size_t next = begin + 1;
    for (; next < lines.size(); ++next) {
        const std::string_view line = lines[next];
        if (CodexHooksFile::isEndMarker(line)) return Block{begin, next};
        if (CodexHooksFile::isBeginMarker(line) || isForeignTableHeader(line)) break;
        if (!TomlLines::isBlank(line) && !isComment(line)) last = next;
    }
    while (last + 1 < next && TomlLines::isBlank(lines[last + 1])) ++last;
    for (std::size_t later = next; later < lines.size() && !CodexHooksFile::isBeginMarker(lines[later]); ++later)
        if (CodexHooksFile::isEndMarker(lines[later])) return Block{begin, last, later};
    return Block{begin, last};
}

// A managed group's lines for an event, without their line breaks.
std::array<std::string, 2> groupLines(std::string_view event, std::string_view hookBinaryPath) {
    return {"[[hooks." + std::string(event) + "]]",
            CodexHooksFile::handlerLine(CodexHooksFile::managedCommand(hookBinaryPath, event))};
}

// The managed block's lines, without their line breaks.
std::vector<std::string> blockLines(std::string_view hookBinaryPath) {
    std::vector<std::string> lines = {std::string(CodexHookInstaller::beginMarker)};
    for (std::string_view event : CodexHookInstaller::events)
        for (std::string& line : groupLines(event, hookBinaryPath)) lines.push_back(std::move(line));
    lines.emplace_back(CodexHookInstaller::endMarker);
    return lines;
}

// Groups of ours the user added to, by event and line: "the Stop hook group on line 4 and the
// SessionStart hook group on line 9 run the hook tool beside settings of their own".
std::string addedTo(const std::vector<std::pair<std::string, std::size_t>>& groups) {
    std::string text;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) text += i + 1 == groups.size() ? " and " : ", ";
        text += "the " + groups[i].first + " hook group on line " + std::to_string(groups[i].second);
    }
    return text + (groups.size() == 1 ? " runs the hook tool beside settings of its own"
                                      : " run the hook tool beside settings of their own");
}

std::vector<const Group*> extendedGroups(const CodexHooksFile& file) {
    std::vector<const Group*> found;
    for (std::string_view event : CodexHookInstaller::events)
        for (const Group* group : file.groupsOf(event, Group::Kind::extended)) found.push_back(group);
    std::sort(found.begin(), found.end(), [](const Group* a, const Group* b) { return a->header < b->header; });
    return found;
}

// Why nothing is written into a text that ends inside a value begun on `line` (from 0).
std::string unfinishedValue(std::size_t line) {
    return "what begins on line " + std::to_string(line + 1) + " is not finished by the end of the file";
}

// Why the hooks are not edited where the parser and the line reading disagree from `line` (from 1).
std::string formNotEdited(std::size_t line) {
    return "the hooks on line " + std::to_string(line) + " are written in a form not edited here";
}

// Why a text Codex cannot read is so: it ends inside a value begun on its last line (or, where
// the parser finds nothing wrong before that line, inside one begun further up), or the line
// where the parser stopped.
std::string whyCodexCannotRead(const CodexHooksFile& file) {
    const std::vector<std::string_view>& lines = file.toml.lines;
    std::size_t last = lines.size();
    while (last > 1 && TomlLines::isBlank(lines[last - 1])) --last;
    if (file.toml.unfinishedFrom && (!file.tomlProblem || file.tomlProblem->line >= last))
        return unfinishedValue(*file.toml.unfinishedFrom);
    return file.tomlProblem->told();
}

// Why the managed hooks cannot be placed in the file, or nothing when they can.
std::optional<std::string> refusal(const CodexHooksFile& file) {
    // TOML lets no "[[hooks.Stop]]" follow a "hooks.Stop" set in another form: Codex would not start.
    if (file.hooksInAnotherForm)
        return "\"" + *file.hooksInAnotherForm + "\" is already set on line " +
               std::to_string(file.hooksInAnotherFormLine + 1) + " in a form the managed block cannot add to";
    // A text Codex cannot read, other than a block of ours cut short at its end.
    if (file.tomlProblem && !file.damagedFrom) return whyCodexCannotRead(file);
    if (file.disagreesFrom) return formNotEdited(*file.disagreesFrom);
    // A group of ours the user added to: rewriting it would change what they added, and adding
    // another would run the tool twice.
    std::vector<std::pair<std::string, std::size_t>> extended;
    for (const Group* group : extendedGroups(file)) extended.emplace_back(group->event, group->header + 1);
    if (!extended.empty()) return addedTo(extended);
    return std::nullopt;
}

// An edit of a file's lines, with what it changes of the groups and records for
// `CodexHooksFile::verifiedRewrite`.
struct FileEdit {
    explicit FileEdit(std::size_t lineCount) : lines(lineCount) {}

    // Takes out a group of the system's: its header and its "hooks" line.
    void takeOut(const Group& group) {
        lines.removed[group.header] = true;
        lines.removed[group.handlerLine] = true;
        removed.push_back(&group);
    }
    // Takes out what is left of a block cut short at the very end of the file.
    void takeOutDamagedEnd(const CodexHooksFile& file) {
        if (!file.damagedFrom) return;
        for (std::size_t i = *file.damagedFrom; i < lines.removed.size(); ++i) lines.removed[i] = true;
    }

    LineEdits lines;
    CodexHooksFile::Rewrite rewrite{};
    std::vector<const Group*> removed{};  // the groups taken out, in the order they were
};

// A record's header with its key renamed, written as it was where the key stands in it plainly.
std::string renamedHeader(std::string_view line, const std::string& from, const std::string& to) {
    const std::string quoted = "\"" + from + "\"";
    if (const std::size_t at = line.find(quoted); at != std::string_view::npos &&
                                                  from.find_first_of("\"\\") == std::string::npos &&
                                                  to.find_first_of("\"\\") == std::string::npos)
        return std::string(line.substr(0, at)) + "\"" + to + "\"" + std::string(line.substr(at + quoted.size()));
    return CodexHooksFile::recordHeader(to) + (line.ends_with('\r') ? "\r" : "");
}

// A managed event's groups once some are taken out.
struct EventAfterRemoval {
    std::string name;
    std::vector<std::size_t> gone{};  // the indices of the groups taken out, in order
    std::size_t left = 0;             // the groups that stay
};
using EventsAfterRemoval = std::map<std::string, EventAfterRemoval, std::less<>>;  // by the event's snake_case

EventsAfterRemoval eventsAfterRemoval(const CodexHooksFile& file, const std::vector<const Group*>& removed) {
    EventsAfterRemoval events;
    for (std::string_view event : CodexHookInstaller::events) events[CodexHooksFile::snakeCase(event)].name = event;
    for (const Group& group : file.groups)
        if (!file.damagedFrom || group.header < *file.damagedFrom)
            ++events[CodexHooksFile::snakeCase(group.event)].left;
    for (const Group* group : removed) {
        EventAfterRemoval& event = events[CodexHooksFile::snakeCase(group->event)];
        event.gone.push_back(group->index);
        --event.left;
    }
    for (auto& [snakeCase, event] : events) std::sort(event.gone.begin(), event.gone.end());
    return events;
}

// The hashes a record of ours left behind for a group that is gone may hold, by the event's
// name: each way the removed groups ran the tool, for any of the events, hashed once per event.
std::map<std::string, std::set<std::string, std::less<>>, std::less<>> hashesOfOurs(
    const EventsAfterRemoval& events, const std::vector<const Group*>& removed) {
    std::set<std::string, std::less<>> invocations;
    for (const Group* group : removed) {
        const std::string arguments = CodexHooksFile::managedArguments(group->event);
        if (group->command.ends_with(arguments))
            invocations.insert(group->command.substr(0, group->command.size() - arguments.size()));
    }
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> hashes;
    for (const auto& [snakeCase, event] : events)
        for (const std::string& invocation : invocations)
            hashes[event.name].insert(
                CodexHooksFile::trustedHash(event.name, invocation + CodexHooksFile::managedArguments(event.name)));
    return hashes;
}

// Codex's records follow the groups taken out: a removed group's records go with it, and the
// records of its event's later groups move down by as many places, so that each still names the
// group it was written for. Only records of this file, under any spelling Codex reads as its
// path, are touched; no other record is dropped or rewritten.
void moveRecords(const CodexHooksFile& file, const std::string& configPath, FileEdit& edit) {
    if (edit.removed.empty() || configPath.empty()) return;
    const EventsAfterRemoval events = eventsAfterRemoval(file, edit.removed);
    const auto hashes = hashesOfOurs(events, edit.removed);
    const auto isOurs = [&hashes](const std::string& event, const std::optional<std::string>& hash) {
        const auto found = hashes.find(event);
        return hash && found != hashes.end() && found->second.contains(*hash);
    };
    const std::string path = Path::standardized(configPath);
    for (const auto& [key, record] : file.records) {
        const std::optional<CodexHooksFile::RecordKey> parsed = CodexHooksFile::RecordKey::parse(key);
        if (!parsed || Path::standardized(parsed->path) != path) continue;
        const auto found = events.find(parsed->event);
        if (found == events.end()) continue;
        const std::vector<std::size_t>& indices = found->second.gone;  // sorted
        const auto below =
            static_cast<std::size_t>(std::lower_bound(indices.begin(), indices.end(), parsed->group) - indices.begin());
        // A record of a group taken out, or one of ours for no group at all (where a group the
        // user adds later would stand), goes.
        const bool stale = parsed->group - below >= found->second.left && isOurs(found->second.name, record.hash);
        if (std::binary_search(indices.begin(), indices.end(), parsed->group) || stale) {
            for (std::size_t line = record.header; line < record.end; ++line) edit.lines.removed[line] = true;
            edit.rewrite.droppedRecords.push_back(key);
            continue;
        }
        if (below == 0) continue;
        CodexHooksFile::RecordKey moved = *parsed;
        moved.group -= below;
        edit.lines.replaced[record.header] = renamedHeader(file.toml.lines[record.header], key, moved.text());
        edit.rewrite.renamedRecords[key] = moved.text();
    }
}

// Records that must move cannot be, where they are not kept one table each.
void requireMovableRecords(const CodexHooksFile& file, const std::vector<const Group*>& removed) {
    if (removed.empty() || !file.recordsInAnotherForm) return;
    throw ConfigurationError(
        "Codex's trust records are written in a form not edited here, and removing the hook "
        "group on line " +
        std::to_string(removed.front()->header + 1) + " would move the hooks they name");
}

// What placing the managed hooks does to the groups in the file (see `placed`): each event's
// first group of ours is kept, its command rewritten where it differs; the event's other groups
// of the system's are taken out, and an event without a group of ours is missing one.
struct GroupsPlaced {
    FileEdit edit;
    std::vector<const Group*> kept{};
    std::vector<std::string_view> missing{};
    bool changes = false;  // anything to write: groups, markers or a block cut short
};

GroupsPlaced groupsPlaced(const CodexHooksFile& file, std::string_view hookBinaryPath) {
    GroupsPlaced placing{FileEdit(file.toml.lines.size())};
    FileEdit& edit = placing.edit;
    edit.takeOutDamagedEnd(file);
    edit.rewrite.commands.emplace();
    for (std::string_view event : CodexHookInstaller::events) {
        const std::string command = CodexHooksFile::managedCommand(hookBinaryPath, event);
        (*edit.rewrite.commands)[std::string(event)] = command;
        for (const Group& group : file.groups)
            if (group.event == event && group.isTheSystems() && (!file.damagedFrom || group.header < *file.damagedFrom))
                edit.rewrite.systemsGroups[std::string(event)].push_back(group.index);
        // Taken out: a group that runs the tool otherwise, or stands in a block of ours.
        for (const Group* stray : file.groupsOf(event, Group::Kind::stray)) edit.takeOut(*stray);
        const std::vector<const Group*> ours = file.groupsOf(event, Group::Kind::ours);
        if (ours.empty()) {
            placing.missing.push_back(event);
            continue;
        }
        placing.kept.push_back(ours.front());
        if (ours.front()->command != command) {
            const std::string_view line = file.toml.lines[ours.front()->handlerLine];
            edit.lines.replaced[ours.front()->handlerLine] =
                CodexHooksFile::handlerLine(command) + (line.ends_with('\r') ? "\r" : "");
        }
        for (std::size_t i = 1; i < ours.size(); ++i) edit.takeOut(*ours[i]);
    }
    placing.changes = file.hasLegacyMarker || !file.hasBeginMarker || file.damagedFrom || !edit.removed.empty() ||
                      !placing.missing.empty() || !edit.lines.replaced.empty();
    return placing;
}

// Where no group of ours is kept: the text with the whole block after its last line.
std::string withBlockAppended(const std::vector<std::string_view>& lines, const LineEdits& edits,
                              std::string_view hookBinaryPath, const LineBreaks& breaks) {
    std::string text = applied(lines, edits).text;
    if (!text.empty()) {
        if (text.back() != '\n') text += breaks.text();
        text += breaks.text();
    }
    for (const std::string& line : blockLines(hookBinaryPath)) text += breaks.line(line) + '\n';
    return text;
}

// The line a missing group of `event` goes ahead of, so that no group's index changes: the
// first of the groups of ours kept of a later event, else the line after the last line of ours,
// `last`, wherever no group of the event follows; none where one follows both: then it goes at
// the end.
std::optional<std::size_t> placeOfMissing(const CodexHooksFile& file, const std::vector<const Group*>& kept,
                                          std::string_view event, std::size_t last) {
    const auto order = [](std::string_view event) {
        return std::find(CodexHookInstaller::events.begin(), CodexHookInstaller::events.end(), event) -
               CodexHookInstaller::events.begin();
    };
    const auto followed = [&](std::size_t line) {
        return std::any_of(file.groups.begin(), file.groups.end(), [&](const Group& group) {
            return group.event == event && group.header >= line &&
                   (!file.damagedFrom || group.header < *file.damagedFrom);
        });
    };
    std::optional<std::size_t> before;
    for (const Group* group : kept)
        if (order(group->event) > order(event) && (!before || group->header < *before)) before = group->header;
    if (before && !followed(*before)) return before;
    if (!followed(last + 1)) return last + 1;
    return std::nullopt;
}

// Places the block's markers and the missing groups around the groups of ours kept: the begin
// marker ahead of the first, each missing group at its place (`placeOfMissing`), and the end
// marker after the last of them. Gives the lines that go at the end of the text.
std::vector<std::string> placeAroundKept(const CodexHooksFile& file, GroupsPlaced& placing,
                                         std::string_view hookBinaryPath, const LineBreaks& breaks) {
    LineEdits& edits = placing.edit.lines;
    std::size_t first = placing.kept.front()->header;
    std::size_t last = placing.kept.front()->handlerLine;
    for (const Group* group : placing.kept) {
        first = std::min(first, group->header);
        last = std::max(last, group->handlerLine);
    }
    edits.insertedBefore[first].push_back(breaks.line(CodexHookInstaller::beginMarker));
    std::vector<std::string>& afterLast = edits.insertedBefore[last + 1];
    std::vector<std::string> atEnd;
    for (std::string_view event : placing.missing) {
        const std::optional<std::size_t> ahead = placeOfMissing(file, placing.kept, event, last);
        std::vector<std::string>& place = ahead ? edits.insertedBefore[*ahead] : atEnd;
        for (const std::string& line : groupLines(event, hookBinaryPath)) place.push_back(breaks.line(line));
    }
    (atEnd.empty() ? afterLast : atEnd).push_back(breaks.line(CodexHookInstaller::endMarker));
    return atEnd;
}

// The managed hooks placed in a text, and what that changes, for `verifiedRewrite`.
struct Placement {
    std::string text;
    CodexHooksFile::Rewrite rewrite{};
};

// The file's text with the managed hooks for the tool placed in it: each event's first group of
// ours keeps its place (and so its index among the event's groups, which Codex's trust records
// go by) with its command rewritten where it differs, later groups of ours are taken out, and a
// missing one is added where no group of its event follows. The markers then enclose the
// groups of ours. A text that holds exactly the groups of ours with the tool's commands, under
// a begin marker, is given back as it is.
//
// A text that ends inside a value (other than what is left of a block of ours cut short) is no
// configuration Codex can read, and lines added after that value's first line would only join
// it, again at every install: then nothing is placed and ConfigurationError says why, as it
// does where records that must move cannot be.
Placement placed(const CodexHooksFile& file, std::string_view text, std::string_view hookBinaryPath,
                 const std::string& configPath, const LineBreaks& breaks) {
    GroupsPlaced placing = groupsPlaced(file, hookBinaryPath);
    FileEdit& edit = placing.edit;
    if (!placing.changes) return {std::string(text), std::move(edit.rewrite)};
    requireMovableRecords(file, edit.removed);
    moveRecords(file, configPath, edit);
    for (std::size_t marker : file.markers) edit.lines.removed[marker] = true;

    // The line a value the text does not finish begins on (not one of a block of ours cut short).
    const bool unfinished = file.toml.unfinishedFrom && !file.damagedFrom;
    if (placing.kept.empty()) {
        if (unfinished) throw ConfigurationError(unfinishedValue(*file.toml.unfinishedFrom));
        return {withBlockAppended(file.toml.lines, edit.lines, hookBinaryPath, breaks), std::move(edit.rewrite)};
    }
    const std::vector<std::string> atEnd = placeAroundKept(file, placing, hookBinaryPath, breaks);
    if (unfinished && (!atEnd.empty() || edit.lines.insertedBefore.rbegin()->first > *file.toml.unfinishedFrom))
        throw ConfigurationError(unfinishedValue(*file.toml.unfinishedFrom));
    std::string result = applied(file.toml.lines, edit.lines).text;
    if (!atEnd.empty()) {
        if (!result.empty() && result.back() != '\n') result += breaks.text();
        for (const std::string& line : atEnd) result += line + '\n';
    }
    return {std::move(result), std::move(edit.rewrite)};
}

// The lines of the groups of the system's (ours or stray) and of the extended ones, from 1.
std::vector<std::size_t> linesOfTheSystems(const CodexHooksFile& file) {
    std::vector<std::size_t> lines;
    for (const Group& group : file.groups)
        if (group.kind != Group::Kind::other) lines.push_back(group.header + 1);
    return lines;
}

// Whether a file's contents hold nothing of the system's (no group running the tool, no marker):
// only such contents are the user's own, for the backup.
bool isUsersOwn(std::string_view contents) {
    const CodexHooksFile file = CodexHooksFile::read(contents);
    return linesOfTheSystems(file).empty() && file.markers.empty();
}

std::string joinedLines(const std::vector<std::size_t>& lines) {
    std::vector<std::string> numbers;
    for (const std::size_t line : lines) numbers.push_back(std::to_string(line));
    return (lines.size() == 1 ? "line " : "lines ") + Text::joined(numbers, ", ", " and ");
}

// A file's UTF-8 text as it is edited: the byte-order mark it may start with, kept as it is, and
// the rest, its last line broken as the text breaks its lines (see LineBreaks).
struct EditedText {
    explicit EditedText(std::string_view text) {
        const std::string_view unmarked = Text::withoutByteOrderMark(text);
        mark = text.substr(0, text.size() - unmarked.size());
        breaks = LineBreaks::of(unmarked);
        body = breaks.ended(unmarked);
    }

    // The file's text for an edited body, after the byte-order mark it had; a body of nothing is
    // the mark alone. The last line keeps the break it had, unless it was what is left of a block
    // cut short, now gone.
    std::string text(std::string edited, bool cutShortTaken) const {
        if (edited.empty()) return mark;
        return mark + (cutShortTaken ? edited : breaks.restored(std::move(edited)));
    }

    std::string mark;
    LineBreaks breaks;
    std::string body;
};

// The file's text as install writes it, or none where it holds the hooks already as they would
// be written. Throws ConfigurationError where install refuses, `describedAs` ahead of why.
std::optional<std::string> placedText(std::string_view text, std::string_view hookBinaryPath,
                                      const std::string& configPath, const std::string& describedAs) {
    const auto refused = [&describedAs](const std::string& why) {
        return ConfigurationError(describedAs + why + ", so it is left as it is");
    };
    const EditedText edited(text);
    const CodexHooksFile file = CodexHooksFile::read(edited.body);
    if (const std::optional<std::string> reason = refusal(file)) throw refused(*reason);
    Placement placement;
    try {
        placement = placed(file, edited.body, hookBinaryPath, configPath, edited.breaks);
    } catch (const ConfigurationError& error) {
        throw refused(error.what());
    }
    if (placement.text == edited.body) return std::nullopt;
    // Lines written into a text that ends inside a value (other than a block of ours cut short)
    // would leave a file Codex cannot read either.
    if (file.toml.unfinishedFrom && !file.damagedFrom) throw refused(unfinishedValue(*file.toml.unfinishedFrom));
    if (const auto wrong = CodexHooksFile::verifiedRewrite(edited.body, placement.text, placement.rewrite))
        throw refused("the hooks cannot be placed: " + *wrong);
    return edited.text(std::move(placement.text), file.damagedFrom.has_value());
}

// Takes out the markers that no longer mark anything once the groups are taken out: a block's
// begin marker and its end marker stay only around a group that stays, so that it is still seen
// as the block's, and an end marker that closes no block goes. A block runs from its begin
// marker to the next marker, or to the end.
void removeMarkers(const CodexHooksFile& file, LineEdits& edits) {
    const std::vector<std::size_t>& markers = file.markers;
    const std::vector<std::string_view>& lines = file.toml.lines;
    std::vector<std::size_t> staying;  // the headers of the groups that stay, in order
    for (const Group& group : file.groups)
        if (!edits.removed[group.header]) staying.push_back(group.header);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (!CodexHooksFile::isBeginMarker(lines[markers[i]])) {
            if (i == 0 || !CodexHooksFile::isBeginMarker(lines[markers[i - 1]])) edits.removed[markers[i]] = true;
            continue;
        }
        const std::size_t next = i + 1 < markers.size() ? markers[i + 1] : lines.size();
        const auto group = std::upper_bound(staying.begin(), staying.end(), markers[i]);
        if (group != staying.end() && *group < next) continue;
        edits.removed[markers[i]] = true;
        if (i + 1 < markers.size() && !CodexHooksFile::isBeginMarker(lines[next])) edits.removed[next] = true;
    }
}

// Codex heads the trust records it writes with a bare "[hooks.state]". Once the records of the
// groups taken out were the last ones, that header holds nothing any more, and goes with them, so
// that a file comes back as it was before Codex recorded its trust in the hooks. A header that
// sets keys of its own, or one left standing with no record taken out, stays.
void removeEmptiedRecordsHeader(const CodexHooksFile& file, FileEdit& edit) {
    if (edit.rewrite.droppedRecords.empty()) return;
    for (const auto& [key, record] : file.records)
        if (!edit.lines.removed[record.header]) return;
    const std::vector<TomlLines::Line>& read = file.toml.read;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i].kind != TomlLines::Kind::header || read[i].arrayTable ||
            read[i].key != std::vector<std::string>{"hooks", "state"})
            continue;
        std::size_t next = i + 1;
        while (next < read.size() &&
               (read[next].kind == TomlLines::Kind::blank || read[next].kind == TomlLines::Kind::comment))
            ++next;
        if (next == read.size() || read[next].kind == TomlLines::Kind::header) edit.lines.removed[i] = true;
    }
}

// The edit that takes out the groups of the system's, what is left of a block cut short at the
// end, the markers left marking nothing, and Codex's records of the groups taken out. Throws
// ConfigurationError, saying why, where they cannot be taken out.
FileEdit removal(const CodexHooksFile& file, const std::string& configPath) {
    FileEdit edit(file.toml.lines.size());
    for (const Group& group : file.groups) {
        if (!group.isTheSystems() || (file.damagedFrom && group.header >= *file.damagedFrom)) continue;
        edit.takeOut(group);
        edit.rewrite.systemsGroups[group.event].push_back(group.index);
    }
    edit.takeOutDamagedEnd(file);
    removeMarkers(file, edit.lines);
    if (edit.removed.empty() && !file.damagedFrom) return edit;
    if (file.disagreesFrom) throw ConfigurationError(formNotEdited(*file.disagreesFrom));
    requireMovableRecords(file, edit.removed);
    moveRecords(file, configPath, edit);
    removeEmptiedRecordsHeader(file, edit);
    return edit;
}

// What uninstall makes of a file's text: the text to write, none where the file is left as it
// is, and the groups of ours the user added to, which stay, by the line each is on afterwards.
struct Uninstalled {
    std::optional<std::string> text{};
    std::vector<std::pair<std::string, std::size_t>> left{};
};

// Uninstall's edit of a UTF-8 text that holds something of the system's; Codex's records name
// the file `recordsPath`. Throws ConfigurationError, saying why, where it is left as it is.
Uninstalled withTheSystemsTakenOut(const EditedText& edited, const CodexHooksFile& file,
                                   const std::string& recordsPath) {
    // A file Codex cannot read is left as it is, whatever is damaged in it: only a block of ours
    // cut short at its very end is taken out.
    if (file.tomlProblem && !file.damagedFrom) throw ConfigurationError(whyCodexCannotRead(file));
    const FileEdit edit = removal(file, recordsPath);
    const Applied stripped = applied(file.toml.lines, edit.lines);
    Uninstalled result;
    // A group of ours the user added to stays, with what they added.
    for (const Group* group : extendedGroups(file))
        result.left.emplace_back(group->event, stripped.newLine[group->header] + 1);
    if (stripped.text == edited.body) return result;
    if (const auto wrong = CodexHooksFile::verifiedRewrite(edited.body, stripped.text, edit.rewrite))
        throw ConfigurationError(*wrong);
    result.text = edited.text(stripped.text, file.damagedFrom.has_value());
    return result;
}

// Uninstall's edit of the file's contents: what is of the system's is taken out, or named where
// it is left in place. Codex's records name the file `recordsPath`.
Uninstalled uninstalled(const std::string& contents, const std::string& configPath, const std::string& recordsPath) {
    if (!Text::isValidUtf8(contents)) {
        // Not UTF-8: what of ours it holds is named, and left there.
        const std::vector<std::size_t> lines = linesOfTheSystems(CodexHooksFile::read(contents));
        if (lines.empty()) return {};
        throw ConfigurationError(configPath + " is not UTF-8 text, so the hooks of Corvane on " + joinedLines(lines) +
                                 " were left in place");
    }
    const EditedText edited(contents);
    const CodexHooksFile file = CodexHooksFile::read(edited.body);
    const std::vector<std::size_t> ours = linesOfTheSystems(file);
    if (ours.empty() && file.markers.empty()) return {};
    try {
        return withTheSystemsTakenOut(edited, file, recordsPath);
    } catch (const ConfigurationError& error) {
        if (ours.empty()) throw ConfigurationError(configPath + ": " + error.what() + ", so it is left as it is");
        throw ConfigurationError(configPath + ": " + error.what() + ", so the hooks of Corvane on " +
                                 joinedLines(ours) + " were left in place");
    }
}

}  // namespace

CodexHookInstaller::CodexHookInstaller(std::optional<std::string> configPath, const Environment& environment,
                                       FileInterface& files, ConfigFileWriter::Pause pause,
                                       std::optional<std::string> workingFolder)
    : configPath_(configPath ? std::move(*configPath) : defaultConfigPath(environment)),
      files_(&files),
      pause_(std::move(pause)),
      workingFolder_(std::move(workingFolder)) {
    if (configPath) return;
    const std::optional<std::string> home = environment.get(homeVariable);
    if (home && Path::isAbsolute(*home)) codexHome_ = *home;
    unusedFolderVariable_ =
        folderVariableNotUsed(homeVariable, home, "Codex", "and does not start where there is none");
}

std::string CodexHookInstaller::recordsPath() const {
    if (!codexHome_) return configPath_;
    return Path::join(files_->realPath(*codexHome_).value_or(*codexHome_), "config.toml");
}

std::optional<std::string> CodexHookInstaller::unreadable() const {
    std::optional<std::string> text;
    try {
        text = files_->readFile(configPath_);
    } catch (const SystemError&) {
        return std::nullopt;
    }
    if (!text) return std::nullopt;
    if (!Text::isValidUtf8(*text)) return "it is not UTF-8 text";
    const EditedText edited(*text);
    const CodexHooksFile file = CodexHooksFile::read(edited.body);
    if (!file.tomlProblem && !file.toml.unfinishedFrom) return std::nullopt;
    return whyCodexCannotRead(file);
}

std::string CodexHookInstaller::defaultConfigPath(const Environment& environment) {
    return Path::join(Locations::codexHome(environment), Locations::kCodexConfigurationFile);
}

std::string CodexHookInstaller::managedBlock(std::string_view hookBinaryPath) {
    std::string block;
    for (const std::string& line : blockLines(hookBinaryPath)) block += line + "\n";
    return block;
}

std::string CodexHookInstaller::removingManagedBlock(std::string_view text) {
    const TomlLines::Document document = TomlLines::read(text);
    const std::optional<Block> block = firstBlock(document.lines);
    if (!block) return std::string(text);
    LineEdits edits(document.lines.size());
    for (std::size_t i = block->begin; i <= block->last; ++i) edits.removed[i] = true;
    if (block->strayEnd) edits.removed[*block->strayEnd] = true;
    return applied(document.lines, edits).text;
}

std::string CodexHookInstaller::placingManagedBlock(std::string_view text, std::string_view hookBinaryPath) {
    return placedText(text, hookBinaryPath, "", "").value_or(std::string(text));
}

void CodexHookInstaller::install(const std::string& hookBinaryPath) {
    HookCommand::requireTextPath(hookBinaryPath, configPath_);
    const std::string records = recordsPath();
    // Made afresh from what is in the file at the moment it is replaced, so that what Codex or
    // an editor writes meanwhile (a key, Codex's trust in a hook) stays.
    const auto edit = [&](const std::optional<std::string>& current) -> std::optional<std::string> {
        // Only a missing file starts from nothing: anything else that cannot be read as text is
        // the user's configuration, which must not be replaced by the block alone.
        const std::string text = current.value_or("");
        if (!Text::isValidUtf8(text))
            throw ConfigurationError(configPath_ + ": not UTF-8 text, so it is left as it is");
        // A file that already holds exactly this is left alone, so Codex's trust in it stays too.
        return placedText(text, hookBinaryPath, records, configPath_ + ": ");
    };
    ConfigFileWriter::update(configPath_, edit, *files_, pause_, isUsersOwn);
}

HookInstallStatus CodexHookInstaller::status() const {
    std::optional<std::string> text;
    try {
        text = files_->readFile(configPath_);
    } catch (const SystemError&) {
        return HookInstallStatus::NotInstalled{};
    }
    if (!text) return HookInstallStatus::NotInstalled{};
    const CodexHooksFile file = CodexHooksFile::read(*text);
    const std::vector<std::size_t> lines = linesOfTheSystems(file);
    if (lines.empty()) return HookInstallStatus::NotInstalled{};
    // Lines of ours in a file Codex cannot read run nowhere: told, so that they are not left there.
    if (!Text::isValidUtf8(*text))
        return HookInstallStatus::Conflict{configPath_ + " is not UTF-8 text, which Codex cannot read"};
    if (file.tomlProblem) return HookInstallStatus::Conflict{file.tomlProblem->told(configPath_)};
    // Each event has its one group of ours, and every other group that runs the tool is the user's.
    bool installed = !file.disagreesFrom && !file.hooksInAnotherForm;
    for (std::string_view event : events) installed = installed && file.groupsOf(event, Group::Kind::ours).size() == 1;
    for (const Group& group : file.groups)
        installed = installed && (group.kind == Group::Kind::ours || group.kind == Group::Kind::other);
    if (installed) return HookInstallStatus::Installed{};
    return HookInstallStatus::Conflict{"unmanaged Corvane entries in " + configPath_ + " (" + joinedLines(lines) + ")"};
}

void CodexHookInstaller::uninstall() {
    // A file that is not there, or cannot be read, holds nothing to take out.
    try {
        if (!files_->readFile(configPath_)) return;
    } catch (const SystemError&) {
        return;
    }
    Uninstalled last;  // what the last change written made of the file
    const std::string records = recordsPath();
    const auto edit = [&](const std::optional<std::string>& current) {
        Uninstalled made = current ? uninstalled(*current, configPath_, records) : Uninstalled{};
        // A look that finds the change still there tells nothing new.
        if (made.text || !last.text) last = made;
        return made.text;
    };
    ConfigFileWriter::update(configPath_, edit, *files_, pause_, isUsersOwn);
    // A file that held only the system's lines (after a byte-order mark, maybe) is no
    // configuration of the user's: the one install created goes with them.
    if (last.text && Text::withoutByteOrderMark(*last.text).empty())
        ConfigFileWriter::removeIfCreatedEmpty(configPath_, *last.text, *files_);

    // A group of ours the user added to is named, so they can take the hook tool out of it themselves.
    if (!last.left.empty())
        throw ConfigurationError(configPath_ + ": " + addedTo(last.left) +
                                 (last.left.size() == 1
                                      ? ", so it was left in place; take the hook tool out of it there"
                                      : ", so they were left in place; take the hook tool out of them there"));
}

HookTrust CodexHookInstaller::trust() const {
    std::optional<std::string> text;
    try {
        text = files_->readFile(configPath_);
    } catch (const SystemError&) {
        return HookTrust::Unknown{};
    }
    if (!text) text.emplace();
    if (!Text::isValidUtf8(*text)) return HookTrust::Unknown{};
    const CodexHooksFile file = CodexHooksFile::read(*text);
    return file.trust({recordsPath()}, projectLayers(file));
}

std::vector<CodexHooksFile::Layer> CodexHookInstaller::projectLayers(const CodexHooksFile& user) const {
    const std::optional<std::string> folder = workingFolder_ ? workingFolder_ : files_->realPath(".");
    if (!folder) return {};
    const std::optional<std::string> userFile = files_->realPath(configPath_);
    std::vector<CodexHooksFile::Layer> read;
    for (const CodexProjectLayers::Layer& layer :
         CodexProjectLayers::layers(*folder, user.projectTrust, user.projectRootMarkers, *files_)) {
        // The user's own file, where the home folder is a project's, is read once, as the user's.
        if (!layer.trusted || (userFile && files_->realPath(layer.path) == userFile)) continue;
        std::optional<std::string> text;
        try {
            text = files_->readFile(layer.path);
        } catch (const SystemError& error) {
            read.push_back({layer.path, std::nullopt, std::nullopt, SystemError::reason(error.code)});
            continue;
        }
        if (!text) continue;
        if (!Text::isValidUtf8(*text)) {
            read.push_back({layer.path, std::nullopt, std::nullopt, "it is not UTF-8 text"});
            continue;
        }
        read.push_back(CodexHooksFile::read(*text).asLayer(layer.path));
    }
    return read;
}

}  // namespace corvane
