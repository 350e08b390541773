#include "Integrations/CodexHookInstaller.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Foundation/Text.h"
#include "Integrations/CodexHooksFile.h"
#include "Integrations/ConfigFileWriter.h"
#include "Integrations/HookCommand.h"
#include "Integrations/TomlLines.h"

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
        return {feed != std::string_view::npos && feed > 0 && text[feed - 1] == '\r',
                text.empty() || text.ends_with('\n')};
    }
    std::string_view text() const { return crlf ? "\r\n" : "\n"; }
    // A new line as the list of a text's lines holds it: with the carriage return of its break.
    std::string line(std::string_view line) const { return std::string(line) + (crlf ? "\r" : ""); }
    std::string ended(std::string_view text) const {
        return std::string(text) + (atEnd ? "" : std::string(this->text()));
    }
    std::string restored(std::string text) const {
        if (!atEnd && text.ends_with(this->text())) text.resize(text.size() - this->text().size());
        return text;
    }
};

// The lines with the edits made. Where lines were taken out no blank lines are left behind: of
// the blank lines before and after them only the longer run stays (none at the top of the
// file), and blank lines left at the end go. A file left without lines is the empty text; one
// that keeps lines ends with a line feed when it did or when lines were taken out. `newLine`,
// when given, receives for each line kept its index among the lines of the result.
std::string applied(const std::vector<std::string_view>& lines, const LineEdits& edits,
                    std::vector<std::size_t>* newLine = nullptr) {
    std::vector<std::string_view> out;
    out.reserve(lines.size());
    if (newLine) newLine->assign(lines.size(), 0);
    std::size_t trailingBlanks = 0;
    const auto keep = [&out, &trailingBlanks](std::string_view line) {
        out.push_back(line);
        trailingBlanks = TomlLines::isBlank(line) ? trailingBlanks + 1 : 0;
    };
    const auto keepLine = [&](std::size_t index) {
        const auto replacement = edits.replaced.find(index);
        keep(replacement == edits.replaced.end() ? lines[index] : std::string_view(replacement->second));
        if (newLine) (*newLine)[index] = out.size() - 1;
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
            keepLine(i);
            continue;
        }
        removedAny = true;
        if (i + 1 < lines.size() && edits.removed[i + 1]) continue;  // the run goes on
        std::size_t after = i + 1;
        while (after < lines.size() && TomlLines::isBlank(lines[after]) && !edits.removed[after]) ++after;
        const std::size_t following = after - (i + 1);
        const std::size_t kept = out.empty() ? 0 : std::max(following, trailingBlanks) - trailingBlanks;
        for (std::size_t k = i + 1 + kept; k < after; ++k) dropped[k] = true;
    }
    const bool appended = edits.insertedBefore.contains(lines.size());
    insertAhead(lines.size());
    if (removedAny) {
        while (!out.empty() && TomlLines::isBlank(out.back())) out.pop_back();
        if (out.empty()) return {};
    }
    if (removedAny || appended) out.push_back("");
    std::string result;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0) result += '\n';
        result += out[i];
    }
    return result;
}

// The first managed block: from its begin marker through its end marker, or, when the marker is
// lost, through its own last line and the blank lines after it (it ends before any other table
// header or the next block), and then the end marker left further down.
std::optional<std::pair<std::size_t, std::size_t>> firstBlock(const std::vector<std::string_view>& lines,
                                                              std::optional<std::size_t>& strayEnd) {
    std::size_t begin = 0;
    while (begin < lines.size() && !CodexHooksFile::isBeginMarker(lines[begin])) ++begin;
    if (begin == lines.size()) return std::nullopt;
    std::size_t last = begin;
    std::size_t next = begin + 1;
    for (; next < lines.size(); ++next) {
        const std::string_view line = lines[next];
        if (CodexHooksFile::isEndMarker(line)) return std::pair{begin, next};
        if (CodexHooksFile::isBeginMarker(line) || isForeignTableHeader(line)) break;
        if (!TomlLines::isBlank(line) && !isComment(line)) last = next;
    }
    while (last + 1 < next && TomlLines::isBlank(lines[last + 1])) ++last;
    for (std::size_t later = next; later < lines.size() && !CodexHooksFile::isBeginMarker(lines[later]); ++later) {
        if (CodexHooksFile::isEndMarker(lines[later])) {
            strayEnd = later;
            break;
        }
    }
    return std::pair{begin, last};
}

// The managed block's lines, without their line breaks.
std::vector<std::string> blockLines(std::string_view hookBinaryPath) {
    std::vector<std::string> lines = {std::string(CodexHookInstaller::beginMarker)};
    for (std::string_view event : CodexHookInstaller::events) {
        lines.push_back("[[hooks." + std::string(event) + "]]");
        lines.push_back(CodexHooksFile::handlerLine(CodexHooksFile::managedCommand(hookBinaryPath, event)));
    }
    lines.emplace_back(CodexHookInstaller::endMarker);
    return lines;
}

// "the Stop hook group on line 4 and the SessionStart hook group on line 9", with the verb's
// form for one or several.
std::string describedGroups(const std::vector<std::pair<std::string, std::size_t>>& groups, std::string_view one,
                            std::string_view several) {
    std::string text;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) text += i + 1 == groups.size() ? " and " : ", ";
        text += "the " + groups[i].first + " hook group on line " + std::to_string(groups[i].second);
    }
    return text + " " + std::string(groups.size() == 1 ? one : several);
}

std::vector<const Group*> extendedGroups(const CodexHooksFile& file) {
    std::vector<const Group*> found;
    for (std::string_view event : CodexHookInstaller::events)
        for (const Group* group : file.groupsOf(event, Group::Kind::extended)) found.push_back(group);
    std::sort(found.begin(), found.end(), [](const Group* a, const Group* b) { return a->header < b->header; });
    return found;
}

// Why a text Codex cannot read is so: it ends inside a value begun on its last line (or, where
// the parser finds nothing wrong before that line, inside one begun further up), or the line
// where the parser stopped.
std::string unreadable(const CodexHooksFile& file) {
    const std::vector<std::string_view>& lines = file.toml.lines;
    std::size_t last = lines.size();
    while (last > 1 && TomlLines::isBlank(lines[last - 1])) --last;
    if (file.toml.unfinishedFrom && (!file.tomlProblem || file.tomlProblem->line >= last))
        return "what begins on line " + std::to_string(*file.toml.unfinishedFrom + 1) +
               " is not finished by the end of the file";
    return file.tomlProblem->told();
}

// Why the managed hooks cannot be placed in the file, or nothing when they can.
std::optional<std::string> refusal(const CodexHooksFile& file) {
    // TOML lets no "[[hooks.Stop]]" follow a "hooks.Stop" set in another form: Codex would not start.
    if (file.hooksInAnotherForm)
        return "\"" + *file.hooksInAnotherForm + "\" is already set on line " +
               std::to_string(file.hooksInAnotherFormLine + 1) + " in a form the managed block cannot add to";
    // A text Codex cannot read, other than a block of ours cut short at its end.
    if (file.tomlProblem && !file.damagedFrom) return unreadable(file);
    if (file.disagreesFrom)
        return "the hooks on line " + std::to_string(*file.disagreesFrom) + " are written in a form not edited here";
    // A group of ours the user added to: rewriting it would change what they added, and adding
    // another would run the tool twice.
    std::vector<std::pair<std::string, std::size_t>> extended;
    for (const Group* group : extendedGroups(file)) extended.emplace_back(group->event, group->header + 1);
    if (!extended.empty())
        return describedGroups(extended, "runs the hook tool beside settings of its own",
                               "run the hook tool beside settings of their own");
    return std::nullopt;
}

// A record's header with its key renamed, written as it was where the key stands in it plainly.
std::string renamedHeader(std::string_view line, const std::string& from, const std::string& to) {
    const std::string quoted = "\"" + from + "\"";
    if (const std::size_t at = line.find(quoted); at != std::string_view::npos &&
                                                  from.find_first_of("\"\\") == std::string::npos &&
                                                  to.find_first_of("\"\\") == std::string::npos)
        return std::string(line.substr(0, at)) + "\"" + to + "\"" + std::string(line.substr(at + quoted.size()));
    return CodexHooksFile::recordHeader(to) + (line.ends_with('\r') ? "\r" : "");
}

// Codex's records follow the groups taken out: a removed group's records go with it, and the
// records of its event's later groups move down by as many places, so that each still names the
// group it was written for. Only records of this file, under any spelling Codex reads as its
// path, are touched; no other record is dropped or rewritten.
void moveRecords(const CodexHooksFile& file, const std::vector<const Group*>& removed, const std::string& configPath,
                 LineEdits& edits, CodexHooksFile::Rewrite& rewrite) {
    if (removed.empty() || configPath.empty()) return;
    struct Event {
        std::string name;
        std::vector<std::size_t> gone;  // the indices of the groups taken out
        std::size_t left = 0;           // the groups that stay
    };
    std::map<std::string, Event, std::less<>> events;  // by the event's snake_case
    for (std::string_view event : CodexHookInstaller::events) events[CodexHooksFile::snakeCase(event)].name = event;
    for (const Group& group : file.groups)
        if (!file.damagedFrom || group.header < *file.damagedFrom)
            ++events[CodexHooksFile::snakeCase(group.event)].left;
    // How the tool was run: the hash of a record of ours left behind for a group that is gone,
    // for any of the events. Each way the tool was run is hashed once per event.
    std::set<std::string, std::less<>> invocations;
    for (const Group* group : removed) {
        Event& event = events[CodexHooksFile::snakeCase(group->event)];
        event.gone.push_back(group->index);
        --event.left;
        const std::string arguments = CodexHooksFile::managedArguments(group->event);
        if (group->command.ends_with(arguments))
            invocations.insert(group->command.substr(0, group->command.size() - arguments.size()));
    }
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> oursHashes;  // by the event's name
    for (auto& [snakeCase, event] : events) {
        std::sort(event.gone.begin(), event.gone.end());
        for (const std::string& invocation : invocations)
            oursHashes[event.name].insert(
                CodexHooksFile::trustedHash(event.name, invocation + CodexHooksFile::managedArguments(event.name)));
    }
    const auto isOurs = [&](const std::string& event, const std::optional<std::string>& hash) {
        return hash && oursHashes[event].contains(*hash);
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
            for (std::size_t line = record.header; line < record.end; ++line) edits.removed[line] = true;
            rewrite.droppedRecords.push_back(key);
            continue;
        }
        if (below == 0) continue;
        CodexHooksFile::RecordKey moved = *parsed;
        moved.group -= below;
        edits.replaced[record.header] = renamedHeader(file.toml.lines[record.header], key, moved.text());
        rewrite.renamedRecords[key] = moved.text();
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

// The file's text with the managed hooks for the tool placed in it: each event's first group of
// ours keeps its place (and so its index among the event's groups, which Codex's trust records
// go by) with its command rewritten where it differs, later groups of ours are taken out, and a
// missing one is added where no group of its event follows. The markers then enclose the
// groups of ours. A text that holds exactly the groups of ours
// with the tool's commands, under a begin marker, is given back as it is.
//
// A text that ends inside a value (other than what is left of a block of ours cut short) is no
// configuration Codex can read, and lines added after that value's first line would only join
// it, again at every install: then nothing is placed and `refused` says why.
std::string placed(std::string_view text, const CodexHooksFile& file, std::string_view hookBinaryPath,
                   const std::string& configPath, const LineBreaks& breaks, CodexHooksFile::Rewrite& rewrite,
                   std::optional<std::string>& refused) {
    const std::optional<std::size_t> unfinished = file.damagedFrom ? std::nullopt : file.toml.unfinishedFrom;
    const auto refuse = [&]() -> std::string {
        refused = "what begins on line " + std::to_string(*unfinished + 1) + " is not finished by the end of the file";
        return std::string(text);
    };
    const std::vector<std::string_view>& lines = file.toml.lines;
    LineEdits edits(lines.size());
    bool changes = file.hasLegacyMarker || !file.hasBeginMarker;
    if (file.damagedFrom) {
        for (std::size_t i = *file.damagedFrom; i < lines.size(); ++i) edits.removed[i] = true;
        changes = true;
    }
    std::vector<const Group*> kept;
    std::vector<const Group*> removed;
    std::vector<std::string_view> missing;
    rewrite.commands.emplace();
    for (std::string_view event : CodexHookInstaller::events) {
        (*rewrite.commands)[std::string(event)] = CodexHooksFile::managedCommand(hookBinaryPath, event);
        for (const Group& group : file.groups)
            if (group.event == event && group.isTheSystems() && (!file.damagedFrom || group.header < *file.damagedFrom))
                rewrite.systemsGroups[std::string(event)].push_back(group.index);
        // Taken out: a group that runs the tool otherwise, or stands in a block of ours.
        for (const Group* stray : file.groupsOf(event, Group::Kind::stray)) {
            edits.removed[stray->header] = true;
            edits.removed[stray->handlerLine] = true;
            removed.push_back(stray);
            changes = true;
        }
        const std::vector<const Group*> ours = file.groupsOf(event, Group::Kind::ours);
        if (ours.empty()) {
            missing.push_back(event);
            changes = true;
            continue;
        }
        kept.push_back(ours.front());
        const std::string command = CodexHooksFile::managedCommand(hookBinaryPath, event);
        if (ours.front()->command != command) {
            const std::string_view line = lines[ours.front()->handlerLine];
            edits.replaced[ours.front()->handlerLine] =
                CodexHooksFile::handlerLine(command) + (line.ends_with('\r') ? "\r" : "");
            changes = true;
        }
        for (std::size_t i = 1; i < ours.size(); ++i) {
            edits.removed[ours[i]->header] = true;
            edits.removed[ours[i]->handlerLine] = true;
            removed.push_back(ours[i]);
            changes = true;
        }
    }
    if (!changes) return std::string(text);
    requireMovableRecords(file, removed);
    moveRecords(file, removed, configPath, edits, rewrite);
    for (std::size_t marker : file.markers) edits.removed[marker] = true;

    if (kept.empty()) {
        if (unfinished) return refuse();
        std::string base = applied(lines, edits);
        if (!base.empty()) {
            if (base.back() != '\n') base += breaks.text();
            base += breaks.text();
        }
        for (const std::string& line : blockLines(hookBinaryPath)) base += breaks.line(line) + '\n';
        return base;
    }

    std::size_t first = kept.front()->header;
    std::size_t last = kept.front()->handlerLine;
    for (const Group* group : kept) {
        first = std::min(first, group->header);
        last = std::max(last, group->handlerLine);
    }
    // A missing group goes where no group of its event follows, so that no group's index
    // changes: ahead of the first of ours of a later event, else after the last of ours, else
    // at the end.
    const auto order = [](std::string_view event) {
        return std::find(CodexHookInstaller::events.begin(), CodexHookInstaller::events.end(), event) -
               CodexHookInstaller::events.begin();
    };
    edits.insertedBefore[first].push_back(breaks.line(CodexHookInstaller::beginMarker));
    std::vector<std::string> afterLast;
    std::vector<std::string> atEnd;
    for (std::string_view event : missing) {
        const auto followed = [&](std::size_t line) {
            return std::any_of(file.groups.begin(), file.groups.end(), [&](const Group& group) {
                return group.event == event && group.header >= line &&
                       (!file.damagedFrom || group.header < *file.damagedFrom);
            });
        };
        std::optional<std::size_t> before;
        for (const Group* group : kept)
            if (order(group->event) > order(event) && (!before || group->header < *before)) before = group->header;
        std::vector<std::string>& place = before && !followed(*before) ? edits.insertedBefore[*before]
                                          : !followed(last + 1)        ? afterLast
                                                                       : atEnd;
        place.push_back(breaks.line("[[hooks." + std::string(event) + "]]"));
        place.push_back(
            breaks.line(CodexHooksFile::handlerLine(CodexHooksFile::managedCommand(hookBinaryPath, event))));
    }
    (atEnd.empty() ? afterLast : atEnd).push_back(breaks.line(CodexHookInstaller::endMarker));
    auto& afterLastPlace = edits.insertedBefore[last + 1];
    afterLastPlace.insert(afterLastPlace.end(), afterLast.begin(), afterLast.end());
    if (unfinished && (!atEnd.empty() || edits.insertedBefore.rbegin()->first > *unfinished)) return refuse();

    std::string result = applied(lines, edits);
    if (!atEnd.empty()) {
        if (!result.empty() && result.back() != '\n') result += breaks.text();
        for (const std::string& line : atEnd) result += line + '\n';
    }
    return result;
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

    // The file's text for an edited body; a body of nothing is the empty file. The last line
    // keeps the break it had, unless it was what is left of a block cut short, now gone.
    std::string text(std::string edited, bool cutShortTaken) const {
        if (edited.empty()) return edited;
        return mark + (cutShortTaken ? edited : breaks.restored(std::move(edited)));
    }

    std::string mark;
    LineBreaks breaks;
    std::string body;
};

// The body as install writes it. `repaired` tells whether a block cut short at its end was taken out.
std::string placedText(const EditedText& edited, std::string_view hookBinaryPath, const std::string& configPath,
                       const std::string& describedAs, bool& repaired) {
    const std::string& body = edited.body;
    const CodexHooksFile file = CodexHooksFile::read(body);
    repaired = file.damagedFrom.has_value();
    if (const std::optional<std::string> reason = refusal(file))
        throw ConfigurationError(describedAs + *reason + ", so it is left as it is");
    std::optional<std::string> refused;
    CodexHooksFile::Rewrite rewrite;
    std::string contents;
    try {
        contents = placed(body, file, hookBinaryPath, configPath, edited.breaks, rewrite, refused);
    } catch (const ConfigurationError& error) {
        throw ConfigurationError(describedAs + error.what() + ", so it is left as it is");
    }
    if (refused) throw ConfigurationError(describedAs + *refused + ", so it is left as it is");
    if (contents == body) return contents;
    // Lines written into a text that ends inside a value (other than a block of ours cut short)
    // would leave a file Codex cannot read either.
    if (file.toml.unfinishedFrom && !file.damagedFrom)
        throw ConfigurationError(describedAs + "what begins on line " + std::to_string(*file.toml.unfinishedFrom + 1) +
                                 " is not finished by the end of the file, so it is left as it is");
    if (const std::optional<std::string> wrong = CodexHooksFile::verifiedRewrite(body, contents, rewrite))
        throw ConfigurationError(describedAs + "the hooks cannot be placed: " + *wrong + ", so it is left as it is");
    return contents;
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

}  // namespace

CodexHookInstaller::CodexHookInstaller(std::optional<std::string> configPath, const Environment& environment,
                                       FileInterface& files, ConfigFileWriter::Pause pause)
    : configPath_(configPath ? std::move(*configPath) : defaultConfigPath(environment)),
      files_(&files),
      pause_(std::move(pause)) {}

std::string CodexHookInstaller::defaultConfigPath(const Environment& environment) {
    if (std::optional<std::string> folder = environment.get(homeVariable); folder && Path::isAbsolute(*folder))
        return Path::join(*folder, "config.toml");
    return Path::join(Locations::homeFolder(environment).value_or(""), ".codex/config.toml");
}

std::string CodexHookInstaller::managedBlock(std::string_view hookBinaryPath) {
    std::string block;
    for (const std::string& line : blockLines(hookBinaryPath)) block += line + "\n";
    return block;
}

std::string CodexHookInstaller::removingManagedBlock(std::string_view text) {
    const TomlLines::Document document = TomlLines::read(text);
    std::optional<std::size_t> strayEnd;
    const auto block = firstBlock(document.lines, strayEnd);
    if (!block) return std::string(text);
    LineEdits edits(document.lines.size());
    for (std::size_t i = block->first; i <= block->second; ++i) edits.removed[i] = true;
    if (strayEnd) edits.removed[*strayEnd] = true;
    return applied(document.lines, edits);
}

std::string CodexHookInstaller::placingManagedBlock(std::string_view text, std::string_view hookBinaryPath) {
    const EditedText edited(text);
    bool repaired = false;
    return edited.text(placedText(edited, hookBinaryPath, "", "", repaired), repaired);
}

void CodexHookInstaller::install(const std::string& hookBinaryPath) {
    HookCommand::requireTextPath(hookBinaryPath, configPath_);
    // Made afresh from what is in the file at the moment it is replaced, so that what Codex or
    // an editor writes meanwhile (a key, Codex's trust in a hook) stays.
    const auto edit = [&](const std::optional<std::string>& current) -> std::optional<std::string> {
        // Only a missing file starts from nothing: anything else that cannot be read as text is
        // the user's configuration, which must not be replaced by the block alone.
        const std::string text = current.value_or("");
        if (!Text::isValidUtf8(text))
            throw ConfigurationError(configPath_ + ": not UTF-8 text, so it is left as it is");
        const EditedText edited(text);
        bool repaired = false;
        std::string body = placedText(edited, hookBinaryPath, configPath_, configPath_ + ": ", repaired);
        // A file that already holds exactly this is left alone, so Codex's trust in it stays too.
        if (body == edited.body) return std::nullopt;
        return edited.text(std::move(body), repaired);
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
    // What the last edit found: the groups of ours the user added to, by the line each is on
    // once the rest is out, and whether nothing was left in the file.
    std::vector<std::pair<std::string, std::size_t>> left;
    bool emptied = false;
    const auto edit = [&](const std::optional<std::string>& current) -> std::optional<std::string> {
        left.clear();
        emptied = false;
        if (!current) return std::nullopt;
        if (!Text::isValidUtf8(*current)) {
            // Not UTF-8: what of ours it holds is named, and left there.
            const std::vector<std::size_t> lines = linesOfTheSystems(CodexHooksFile::read(*current));
            if (lines.empty()) return std::nullopt;
            throw ConfigurationError(configPath_ + " is not UTF-8 text, so the hooks of Corvane on " +
                                     joinedLines(lines) + " were left in place");
        }
        const EditedText edited(*current);
        const CodexHooksFile file = CodexHooksFile::read(edited.body);
        const std::vector<std::size_t> ours = linesOfTheSystems(file);
        if (ours.empty() && file.markers.empty()) return std::nullopt;
        const auto notRemoved = [&](const std::string& why) {
            if (ours.empty()) return ConfigurationError(configPath_ + ": " + why + ", so it is left as it is");
            return ConfigurationError(configPath_ + ": " + why + ", so the hooks of Corvane on " + joinedLines(ours) +
                                      " were left in place");
        };
        // A file Codex cannot read is left as it is, whatever is damaged in it: only a block of
        // ours cut short at its very end is taken out.
        if (file.tomlProblem && !file.damagedFrom) throw notRemoved(unreadable(file));
        const std::vector<std::string_view>& lines = file.toml.lines;

        LineEdits edits(lines.size());
        CodexHooksFile::Rewrite rewrite;
        std::vector<const Group*> removed;
        for (const Group& group : file.groups) {
            if (!group.isTheSystems() || (file.damagedFrom && group.header >= *file.damagedFrom)) continue;
            edits.removed[group.header] = true;
            edits.removed[group.handlerLine] = true;
            removed.push_back(&group);
            rewrite.systemsGroups[group.event].push_back(group.index);
        }
        if (file.damagedFrom)
            for (std::size_t i = *file.damagedFrom; i < lines.size(); ++i) edits.removed[i] = true;
        removeMarkers(file, edits);
        if (!removed.empty() || file.damagedFrom) {
            if (file.disagreesFrom)
                throw notRemoved("the hooks on line " + std::to_string(*file.disagreesFrom) +
                                 " are written in a form not edited here");
            try {
                requireMovableRecords(file, removed);
            } catch (const ConfigurationError& error) {
                throw notRemoved(error.what());
            }
            moveRecords(file, removed, configPath_, edits, rewrite);
        }

        std::vector<std::size_t> newLine;
        const std::string stripped = applied(lines, edits, &newLine);
        // A group of ours the user added to stays, with what they added.
        for (const Group* group : extendedGroups(file)) left.emplace_back(group->event, newLine[group->header] + 1);
        if (stripped == edited.body) return std::nullopt;
        if (const std::optional<std::string> wrong = CodexHooksFile::verifiedRewrite(edited.body, stripped, rewrite))
            throw notRemoved(*wrong);
        emptied = stripped.empty();
        return edited.text(stripped, file.damagedFrom.has_value());
    };
    ConfigFileWriter::update(configPath_, edit, *files_, pause_, isUsersOwn);
    // A file that held only the system's lines is no configuration of the user's: the one
    // install created goes with them.
    if (emptied) ConfigFileWriter::removeIfCreatedEmpty(configPath_, "", *files_);

    // A group of ours the user added to is named, so they can take the hook tool out of it themselves.
    if (!left.empty())
        throw ConfigurationError(configPath_ + ": " +
                                 describedGroups(left, "runs the hook tool beside settings of its own",
                                                 "run the hook tool beside settings of their own") +
                                 (left.size() == 1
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
    // Codex names the file as it was configured, normalised only lexically.
    return CodexHooksFile::read(*text).trust({configPath_});
}

}  // namespace corvane
