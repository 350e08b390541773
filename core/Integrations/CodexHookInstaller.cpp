#include "Integrations/CodexHookInstaller.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "Integrations/CodexHooksFile.h"
#include "Integrations/ConfigFileWriter.h"
#include "Integrations/HookCommand.h"

namespace corvane {

namespace {

using Group = CodexHooksFile::Group;

// Nothing but spaces and tabs, before a carriage return that belongs to the line break.
bool isBlank(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    return Text::trimHorizontalWhiteSpace(line).empty();
}

bool isComment(std::string_view line) { return Text::trimHorizontalWhiteSpace(line).starts_with('#'); }

bool startsWithEither(std::string_view line, std::string_view a, std::string_view b) {
    return line.starts_with(a) || line.starts_with(b);
}

bool isBeginMarker(std::string_view line) {
    return startsWithEither(line, CodexHookInstaller::beginMarker, CodexHookInstaller::legacyBeginMarker);
}

bool isEndMarker(std::string_view line) {
    return startsWithEither(line, CodexHookInstaller::endMarker, CodexHookInstaller::legacyEndMarker);
}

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
        trailingBlanks = isBlank(line) ? trailingBlanks + 1 : 0;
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
        while (after < lines.size() && isBlank(lines[after]) && !edits.removed[after]) ++after;
        const std::size_t following = after - (i + 1);
        const std::size_t kept = out.empty() ? 0 : std::max(following, trailingBlanks) - trailingBlanks;
        for (std::size_t k = i + 1 + kept; k < after; ++k) dropped[k] = true;
    }
    const bool appended = edits.insertedBefore.contains(lines.size());
    insertAhead(lines.size());
    if (removedAny) {
        while (!out.empty() && isBlank(out.back())) out.pop_back();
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
    while (begin < lines.size() && !isBeginMarker(lines[begin])) ++begin;
    if (begin == lines.size()) return std::nullopt;
    std::size_t last = begin;
    std::size_t next = begin + 1;
    for (; next < lines.size(); ++next) {
        const std::string_view line = lines[next];
        if (isEndMarker(line)) return std::pair{begin, next};
        if (isBeginMarker(line) || isForeignTableHeader(line)) break;
        if (!isBlank(line) && !isComment(line)) last = next;
    }
    while (last + 1 < next && isBlank(lines[last + 1])) ++last;
    for (std::size_t later = next; later < lines.size() && !isBeginMarker(lines[later]); ++later) {
        if (isEndMarker(lines[later])) {
            strayEnd = later;
            break;
        }
    }
    return std::pair{begin, last};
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

// Why the managed hooks cannot be placed in the file, or nothing when they can.
std::optional<std::string> refusal(const CodexHooksFile& file) {
    // TOML lets no "[[hooks.Stop]]" follow a "hooks.Stop" set in another form: Codex would not start.
    if (file.hooksInAnotherForm)
        return "\"" + *file.hooksInAnotherForm + "\" is already set in a form the managed block cannot add to";
    // A group of ours the user added to: rewriting it would change what they added, and adding
    // another would run the tool twice.
    std::vector<std::pair<std::string, std::size_t>> extended;
    for (const Group* group : extendedGroups(file)) extended.emplace_back(group->event, group->header + 1);
    if (!extended.empty())
        return describedGroups(extended, "runs the hook tool beside settings of its own",
                               "run the hook tool beside settings of their own");
    return std::nullopt;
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
    std::vector<std::string_view> missing;
    for (std::string_view event : CodexHookInstaller::events) {
        const std::vector<const Group*> ours = file.groupsOf(event, Group::Kind::ours);
        if (ours.empty()) {
            missing.push_back(event);
            changes = true;
            continue;
        }
        kept.push_back(ours.front());
        const std::string command = CodexHooksFile::managedCommand(hookBinaryPath, event);
        if (ours.front()->command != command) {
            edits.replaced[ours.front()->handlerLine] = CodexHooksFile::handlerLine(command);
            changes = true;
        }
        for (std::size_t i = 1; i < ours.size(); ++i) {
            edits.removed[ours[i]->header] = true;
            edits.removed[ours[i]->handlerLine] = true;
            changes = true;
        }
    }
    if (!changes) return std::string(text);
    for (std::size_t marker : file.markers) edits.removed[marker] = true;

    if (kept.empty()) {
        if (unfinished) return refuse();
        std::string base = applied(lines, edits);
        if (!base.empty()) {
            if (base.back() != '\n') base += '\n';
            base += '\n';
        }
        return base + CodexHookInstaller::managedBlock(hookBinaryPath);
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
    edits.insertedBefore[first].emplace_back(CodexHookInstaller::beginMarker);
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
        place.push_back("[[hooks." + std::string(event) + "]]");
        place.push_back(CodexHooksFile::handlerLine(CodexHooksFile::managedCommand(hookBinaryPath, event)));
    }
    (atEnd.empty() ? afterLast : atEnd).emplace_back(CodexHookInstaller::endMarker);
    auto& afterLastPlace = edits.insertedBefore[last + 1];
    afterLastPlace.insert(afterLastPlace.end(), afterLast.begin(), afterLast.end());
    if (unfinished && (!atEnd.empty() || edits.insertedBefore.rbegin()->first > *unfinished)) return refuse();

    std::string result = applied(lines, edits);
    if (!atEnd.empty()) {
        if (!result.empty() && result.back() != '\n') result += '\n';
        for (const std::string& line : atEnd) result += line + '\n';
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
    std::string block = std::string(beginMarker) + "\n";
    for (std::string_view event : events) {
        block += "[[hooks." + std::string(event) + "]]\n";
        block += CodexHooksFile::handlerLine(CodexHooksFile::managedCommand(hookBinaryPath, event)) + "\n";
    }
    block += std::string(endMarker) + "\n";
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
    const CodexHooksFile file = CodexHooksFile::read(text);
    if (const std::optional<std::string> reason = refusal(file))
        throw ConfigurationError(*reason + ", so it is left as it is");
    std::optional<std::string> refused;
    std::string placedText = placed(text, file, hookBinaryPath, refused);
    if (refused) throw ConfigurationError(*refused + ", so it is left as it is");
    return placedText;
}

void CodexHookInstaller::install(const std::string& hookBinaryPath) {
    HookCommand::requireTextPath(hookBinaryPath, configPath_);
    // Only a missing file starts from nothing: anything else that cannot be read as text is
    // the user's configuration, which must not be replaced by the block alone.
    const std::optional<std::string> text = readText(configPath_);
    if (!text) throw ConfigurationError(configPath_ + ": not UTF-8 text, so it is left as it is");

    const CodexHooksFile file = CodexHooksFile::read(*text);
    if (const std::optional<std::string> reason = refusal(file))
        throw ConfigurationError(configPath_ + ": " + *reason + ", so it is left as it is");
    std::optional<std::string> refused;
    const std::string contents = placed(*text, file, hookBinaryPath, refused);
    if (refused) throw ConfigurationError(configPath_ + ": " + *refused + ", so it is left as it is");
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
    const CodexHooksFile file = CodexHooksFile::read(*text);
    const std::vector<std::string_view>& lines = file.toml.lines;

    LineEdits edits(lines.size());
    for (const Group& group : file.groups) {
        if (group.kind != Group::Kind::ours) continue;
        edits.removed[group.header] = true;
        edits.removed[group.handlerLine] = true;
    }
    for (std::size_t marker : file.markers) edits.removed[marker] = true;
    if (file.damagedFrom)
        for (std::size_t i = *file.damagedFrom; i < lines.size(); ++i) edits.removed[i] = true;

    std::vector<std::size_t> newLine;
    const std::string stripped = applied(lines, edits, &newLine);
    if (stripped != *text) ConfigFileWriter::replace(configPath_, stripped);

    // A group of ours the user added to stays, with what they added: named, so they can take
    // the hook tool out of it themselves.
    std::vector<std::pair<std::string, std::size_t>> left;
    for (const Group* group : extendedGroups(file)) left.emplace_back(group->event, newLine[group->header] + 1);
    if (!left.empty())
        throw ConfigurationError(configPath_ + ": " +
                                 describedGroups(left, "runs the hook tool beside settings of its own",
                                                 "run the hook tool beside settings of their own") +
                                 (left.size() == 1
                                      ? ", so it was left in place; take the hook tool out of it there"
                                      : ", so they were left in place; take the hook tool out of them there"));
}

HookTrust CodexHookInstaller::trust() const {
    const std::optional<std::string> text = readTextQuietly(configPath_);
    if (!text) return HookTrust::Unknown{};
    // Codex names the file as it was configured; a record under the file a link leads to counts too.
    std::vector<std::string> names = {configPath_};
    if (std::optional<std::string> real = FileSystem::realPath(configPath_); real && *real != configPath_)
        names.push_back(*real);
    return CodexHooksFile::read(*text).trust(names);
}

}  // namespace corvane
