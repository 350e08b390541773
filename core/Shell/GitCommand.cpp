#include "Shell/GitCommand.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "Foundation/Path.h"
#include "Foundation/Text.h"

namespace corvane::GitCommand {

namespace {

using OptionReader::Option;
using OptionReader::Role;
using ShellWords::Word;
using Record = Side::Record;
using Files = Check::Files;
using Words = std::span<const Word>;

Side workTree() { return Side{Record::workTree, {}, 0, false}; }
Side index() { return Side{Record::index, {}, 0, false}; }
Side revision(std::string name, bool optional = false) { return Side{Record::revision, std::move(name), 0, optional}; }
Side parentOf(std::string name, int parent) { return Side{Record::revision, std::move(name), parent, true}; }
Side nothing() { return Side{}; }
// An unborn branch's HEAD names no commit, and holds no file.
Side head() { return revision("HEAD", true); }

// A command's words read by its options, split where "--" ends them.
struct Reading {
    std::vector<OptionReader::Given> options;
    std::vector<Word> operands;  // before "--"
    std::vector<Word> paths;     // after "--"
    bool dashes = false;

    // Whether the option is called so: a letter, or a long name.
    static bool named(const Option& option, std::string_view name) {
        return (name.size() == 1 &&
                std::find(option.letters.begin(), option.letters.end(), name[0]) != option.letters.end()) ||
               std::find(option.names.begin(), option.names.end(), name) != option.names.end();
    }

    bool has(std::string_view name) const {
        return std::any_of(options.begin(), options.end(),
                           [&](const OptionReader::Given& given) { return named(*given.option, name); });
    }

    std::optional<Word> value(std::string_view name) const {
        for (const OptionReader::Given& given : options) {
            if (named(*given.option, name) && !given.values.empty()) return given.values.front();
        }
        return std::nullopt;
    }

    // The operands and the paths after "--".
    std::vector<Word> everyPath() const {
        std::vector<Word> all = operands;
        all.insert(all.end(), paths.begin(), paths.end());
        return all;
    }
};

// Whether the word is one whose text git gets as written: one word, told.
bool told(const Word& word) { return word.known && !word.fields && !word.zshPattern && word.braceWords.empty(); }

// A revision as written, when it is one git reads as a single commit: told, no option, no range.
std::optional<std::string> commitNamed(const Word& word) {
    if (told(word) && word.text == "-") return std::string("@{-1}");  // the branch before
    if (!told(word) || word.text.empty() || word.text.starts_with('-') || word.text.starts_with('^')) {
        return std::nullopt;
    }
    const std::string& text = word.text;
    if (text.find("..") != std::string::npos || text.ends_with("^!") || text.ends_with("^@") ||
        text.find("^-") != std::string::npos)
        return std::nullopt;
    return text;
}

// Puts tracked files back as HEAD holds them, in the index and the working tree.
std::vector<Check> putsBack(std::vector<Word> paths) {
    return {Check{workTree(), head(), Files::all, true, paths}, Check{index(), head(), Files::all, true, paths}};
}

// Puts the working tree's tracked files back as the index holds them.
std::vector<Check> putsBackFromIndex(std::vector<Word> paths) {
    return {Check{workTree(), index(), Files::all, true, std::move(paths)}};
}

// Makes the commit's files those of the working tree: where the commit's differ from HEAD's, and,
// forced, where the working tree's or the index's differ from HEAD's.
std::vector<Check> switchesTo(const std::string& commit, bool forced) {
    std::vector<Check> checks{Check{revision(commit), head(), Files::all, true, {}}};
    if (forced) {
        for (Check& check : putsBack({})) checks.push_back(std::move(check));
    }
    return checks;
}

// Takes the named paths' content from a commit into the index and the working tree.
std::vector<Check> takesPaths(const std::string& commit, std::vector<Word> paths) {
    return {Check{revision(commit), workTree(), Files::all, true, paths},
            Check{revision(commit), index(), Files::all, true, paths}};
}

// Merges the changes from `base` to `theirs` into the working tree. A merge follows renames, so
// that a change of any file may land on a guarded one where a side added it: it is left alone
// only where the base, theirs and HEAD all hold the same (or none).
std::vector<Check> mergesChanges(const Side& base, const Side& theirs) {
    return {Check{theirs, base, Files::all, false, {}}, Check{base, head(), Files::all, false, {}}};
}

// Applies the changes a commit made (or, reverted, undid): from its first parent to itself.
std::vector<Check> appliesChangesOf(const std::string& commit) {
    return mergesChanges(parentOf(commit, 1), revision(commit));
}

// A command of git's: the options of one that may change files, and how it changes them; none
// for one that changes no file.
struct Command {
    std::string_view description;  // see OptionReader::optionsOf
    bool (*handler)(const Reading&, Change&) = nullptr;
    bool leavesRecords = false;     // for one that changes no file: it changes no record either
    std::vector<Option> options{};  // read from the description once
};

bool untold(Change& change) {
    change.untold = true;
    return true;
}

bool stashPush(const Reading& r, Change& change, bool pathspecs) {
    std::vector<Word> paths = pathspecs ? r.everyPath() : std::vector<Word>{};
    change.checks = putsBack(paths);
    if (r.has("include-untracked") || r.has("all")) {
        change.checks.push_back(
            Check{workTree(), nothing(), r.has("all") ? Files::untracked : Files::untrackedNotIgnored, false, paths});
    }
    return true;
}

bool stashApply(const Reading& r, Change& change) {
    if (r.operands.size() > 1 || !r.paths.empty()) return untold(change);
    std::string stash = "stash@{0}";
    if (!r.operands.empty()) {
        const std::optional<std::string> named = commitNamed(r.operands.front());
        if (!named) return untold(change);
        const bool number = std::all_of(named->begin(), named->end(), Text::isAsciiDigit);
        stash = number ? "stash@{" + *named + "}" : *named;
    }
    // The stash's changes from the commit it was made on, and the untracked files it keeps in its
    // third parent.
    change.checks = mergesChanges(parentOf(stash, 1), revision(stash));
    change.checks.push_back(Check{parentOf(stash, 3), nothing(), Files::all, false, {}});
    return true;
}

bool checkout(const Reading& r, Change& change) {
    const bool forced = r.has("force");
    if (r.has("b") || r.has("B") || r.has("orphan")) {
        if (r.operands.size() > 1 || !r.paths.empty()) return untold(change);
        if (r.operands.empty()) return true;  // a new branch where HEAD is: nothing changes
        const std::optional<std::string> start = commitNamed(r.operands.front());
        if (!start) return untold(change);
        change.checks = switchesTo(*start, forced);
        return true;
    }
    if (r.dashes) {
        if (r.operands.empty()) {
            change.checks = putsBackFromIndex(r.paths);
            return true;
        }
        const std::optional<std::string> source =
            r.operands.size() == 1 ? commitNamed(r.operands.front()) : std::nullopt;
        if (!source) return untold(change);
        change.checks = takesPaths(*source, r.paths);
        return true;
    }
    if (r.operands.empty()) {
        if (forced) change.checks = putsBack({});
        return true;
    }
    const Word& first = r.operands.front();
    const std::optional<std::string> commit = commitNamed(first);
    if (!commit) return untold(change);
    RevisionOrPath either{first, *commit, {}, putsBackFromIndex(r.operands)};
    if (r.operands.size() == 1) {
        either.asRevision = switchesTo(*commit, forced);
    } else {
        either.asRevision = takesPaths(*commit, std::vector<Word>(r.operands.begin() + 1, r.operands.end()));
    }
    change.revisionOrPath = std::move(either);
    return true;
}

bool switchBranch(const Reading& r, Change& change) {
    const bool forced = r.has("force") || r.has("discard-changes");
    if (!r.paths.empty() || r.operands.size() > 1) return untold(change);
    if (r.has("create") || r.has("force-create")) {
        if (r.operands.empty()) return true;
    } else if (r.operands.empty()) {
        return untold(change);
    }
    const std::optional<std::string> commit = commitNamed(r.operands.front());
    if (!commit) return untold(change);
    // A name that is no commit may make a branch of a remote one: that cannot be told.
    change.checks = switchesTo(*commit, forced);
    return true;
}

bool restore(const Reading& r, Change& change) {
    const std::vector<Word> paths = r.everyPath();
    if (paths.empty()) return true;  // git names no file and does nothing
    if (r.has("staged") && !r.has("worktree")) return true;
    if (const std::optional<Word> source = r.value("source")) {
        const std::optional<std::string> commit = commitNamed(*source);
        if (!commit) return untold(change);
        change.checks = {Check{revision(*commit), workTree(), Files::all, true, paths}};
    } else if (r.has("staged")) {
        change.checks = {Check{head(), workTree(), Files::all, true, paths}};
    } else {
        change.checks = putsBackFromIndex(paths);
    }
    return true;
}

bool reset(const Reading& r, Change& change) {
    const bool hard = r.has("hard");
    if (!hard && !r.has("merge") && !r.has("keep")) return true;  // HEAD and the index only
    if (r.operands.size() > 1 || !r.paths.empty()) return untold(change);
    std::string commit = "HEAD";
    if (!r.operands.empty()) {
        const std::optional<std::string> named = commitNamed(r.operands.front());
        if (!named) return untold(change);
        commit = *named;
    }
    if (hard) {
        change.checks = {Check{revision(commit), workTree(), Files::all, true, {}},
                         Check{revision(commit), index(), Files::all, true, {}}};
    } else {
        change.checks = {Check{revision(commit), head(), Files::all, true, {}}};
    }
    return true;
}

bool clean(const Reading& r, Change& change) {
    if (r.has("dry-run")) {
        change.leavesRecords = true;
        return true;
    }
    Files files = Files::untrackedNotIgnored;
    if (r.has("x")) files = Files::untracked;
    // "-e" adds to the ignored files, which "-X" removes.
    if (r.has("X")) files = r.has("exclude") ? Files::untracked : Files::ignored;
    change.checks = {Check{workTree(), nothing(), files, false, r.everyPath()}};
    return true;
}

bool remove(const Reading& r, Change& change) {
    if (r.has("dry-run")) {
        change.leavesRecords = true;
        return true;
    }
    if (r.has("cached")) return true;
    change.checks = {Check{index(), nothing(), Files::all, false, r.everyPath()}};
    return true;
}

// Merges each commit named (by default the branch's upstream) from where it and HEAD part.
bool merges(const Reading& r, Change& change) {
    if (!r.paths.empty()) return untold(change);
    std::vector<std::string> commits;
    for (const Word& word : r.operands) {
        const std::optional<std::string> commit = commitNamed(word);
        if (!commit) return untold(change);
        commits.push_back(*commit);
    }
    if (commits.empty()) commits.push_back("@{upstream}");
    for (const std::string& commit : commits) {
        for (Check& check : mergesChanges(Side{Record::revision, commit, Side::kMergeBase, false}, revision(commit))) {
            change.checks.push_back(std::move(check));
        }
    }
    change.appliesAutostash = true;
    return true;
}

bool picks(const Reading& r, Change& change) {
    if (r.operands.empty() || !r.paths.empty()) return untold(change);
    for (const Word& word : r.operands) {
        const std::optional<std::string> commit = commitNamed(word);
        if (!commit) return untold(change);
        for (Check& check : appliesChangesOf(*commit)) change.checks.push_back(std::move(check));
    }
    return true;
}

// Adds files to the index, and changes nothing else.
bool onlyIndex(const Reading&, Change& change) {
    change.changesOnlyIndex = true;
    return true;
}

// Saves its commit, and then applies a stash a merge left ("MERGE_AUTOSTASH") where there is one.
bool commits(const Reading&, Change& change) {
    change.appliesAutostash = true;
    return true;
}

bool untoldCommand(const Reading&, Change& change) { return untold(change); }

bool checkoutIndex(const Reading& r, Change& change) {
    const std::vector<Word> paths = r.everyPath();
    if (paths.empty() && !r.has("all")) return true;
    change.checks = putsBackFromIndex(r.has("all") ? std::vector<Word>{} : paths);
    return true;
}

constexpr std::string_view kCheckoutOptions =
    "b= B= l guess no-guess overlay no-overlay q,quiet recurse-submodules? no-recurse-submodules progress "
    "no-progress m,merge conflict= d,detach t,track? no-track f,force orphan= overwrite-ignore no-overwrite-ignore "
    "ignore-other-worktrees 2,ours 3,theirs !p,patch ignore-skip-worktree-bits !pathspec-from-file= "
    "pathspec-file-nul";
constexpr std::string_view kPickOptions =
    "!quit !continue !abort !skip cleanup= n,no-commit e,edit no-edit s,signoff !m,mainline= rerere-autoupdate "
    "no-rerere-autoupdate !strategy= X,strategy-option= S,gpg-sign? no-gpg-sign x ff allow-empty "
    "allow-empty-message keep-redundant-commits reference";
constexpr std::string_view kStashPushOptions =
    "k,keep-index no-keep-index !p,patch S,staged u,include-untracked no-include-untracked a,all q,quiet m,message= "
    "!pathspec-from-file= pathspec-file-nul";

// What takes content from elsewhere (a remote, a patch, a submodule's own history), merges files,
// replays commits, or runs programs of its own or a hook: which files it changes cannot be told.
constexpr std::string_view kUntoldCommands =
    "pull am apply bisect bisect--helper submodule submodule--helper sparse-checkout filter-branch "
    "worktree merge-file merge-index merge-one-file merge-octopus merge-ours merge-recursive "
    "merge-recursive-ours merge-recursive-theirs merge-resolve merge-subtree mergetool difftool "
    "difftool--helper rerere quiltimport subtree add--interactive checkout--worker hook instaweb daemon "
    "shell web--browse fsmonitor--daemon remote-ext remote-fd env--helper sh-i18n--envsubst";
// What only reads git's records (and files, which the rest of the guard judges).
constexpr std::string_view kReadingCommands =
    "status diff log show blame annotate grep ls-files ls-tree rev-parse rev-list cat-file check-attr "
    "check-ignore check-mailmap check-ref-format cherry column count-objects describe diff-files "
    "diff-index diff-tree for-each-ref get-tar-commit-id help merge-base name-rev patch-id range-diff "
    "shortlog show-branch show-index show-ref stripspace var verify-commit verify-pack verify-tag version "
    "whatchanged";
// What changes git's records, or files it names (which the rest of the guard judges), never
// another file of the working tree ("mv" moves what it names).
constexpr std::string_view kRecordingCommands =
    "fetch branch tag init init-db clone mv push config remote notes reflog gc maintenance prune "
    "prune-packed repack pack-refs pack-objects pack-redundant multi-pack-index commit-graph commit-tree "
    "write-tree mktree mktag hash-object update-index update-ref symbolic-ref replace index-pack "
    "unpack-objects unpack-file update-server-info fsck fsck-objects fast-export fast-import format-patch "
    "archive bundle request-pull ls-remote fetch-pack send-pack fmt-merge-msg mailinfo mailsplit "
    "interpret-trailers merge-tree credential credential-cache credential-store bugreport diagnose "
    "imap-send";

const std::unordered_map<std::string, Command>& commands() {
    static const std::unordered_map<std::string, Command> all = [] {
        std::unordered_map<std::string, Command> table{
            {"checkout", {kCheckoutOptions, checkout}},
            {"switch",
             {"c,create= C,force-create= guess no-guess discard-changes q,quiet recurse-submodules? "
              "no-recurse-submodules "
              "progress no-progress m,merge conflict= d,detach t,track? no-track f,force !orphan= overwrite-ignore "
              "no-overwrite-ignore ignore-other-worktrees",
              switchBranch}},
            {"restore",
             {"s,source= S,staged W,worktree ignore-unmerged overlay no-overlay q,quiet recurse-submodules? "
              "no-recurse-submodules progress no-progress m,merge conflict= 2,ours 3,theirs !p,patch "
              "ignore-skip-worktree-bits !pathspec-from-file= pathspec-file-nul",
              restore}},
            {"reset",
             {"q,quiet no-refresh refresh mixed soft hard merge keep recurse-submodules? no-recurse-submodules "
              "!p,patch "
              "N,intent-to-add !pathspec-from-file= pathspec-file-nul",
              reset}},
            {"clean", {"q,quiet n,dry-run f,force !i,interactive d e,exclude= x X", clean}},
            {"rm",
             {"n,dry-run q,quiet cached f,force r ignore-unmatch sparse !pathspec-from-file= pathspec-file-nul",
              remove}},
            {"merge",
             {"n stat no-stat summary log? no-log squash no-squash commit no-commit e,edit no-edit cleanup= ff no-ff "
              "ff-only rerere-autoupdate no-rerere-autoupdate verify-signatures no-verify-signatures !s,strategy= "
              "X,strategy-option= m,message= F,file= into-name= v,verbose q,quiet !abort !quit !continue "
              "allow-unrelated-histories progress no-progress S,gpg-sign? no-gpg-sign !autostash no-autostash "
              "overwrite-ignore no-overwrite-ignore signoff no-signoff no-verify verify",
              merges}},
            {"rebase", {"", untoldCommand}},
            {"cherry-pick", {kPickOptions, picks}},
            {"revert", {kPickOptions, picks}},
            {"checkout-index",
             {"a,all ignore-skip-worktree-bits f,force q,quiet n,no-create u,index z !stdin !temp !prefix= !stage=",
              checkoutIndex}},
            // Their options are not read: they change no file, whatever they say.
            {"commit", {"", commits}},
            {"add", {"", onlyIndex}},
            {"stage", {"", onlyIndex}},
            // Without "-u" it changes the index only.
            {"read-tree",
             {"!index-output= empty v m trivial aggressive reset !prefix= !u i n,dry-run no-sparse-checkout "
              "debug-unpack "
              "recurse-submodules? q,quiet !exclude-per-directory=",
              [](const Reading&, Change&) { return true; }}},
        };
        for (const std::string& name : Text::words(kUntoldCommands)) table.emplace(name, Command{"", untoldCommand});
        for (const std::string& name : Text::words(kReadingCommands)) table.emplace(name, Command{"", nullptr, true});
        for (const std::string& name : Text::words(kRecordingCommands)) table.emplace(name, Command{});
        for (auto& [name, command] : table) command.options = OptionReader::optionsOf(command.description);
        return table;
    }();
    return all;
}

// Reads the words after the command's name.
std::optional<Reading> readWords(Words words, const std::vector<Option>& options) {
    Reading reading;
    std::size_t dashes = words.size();
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].known && words[i].text == "--") {
            dashes = i;
            break;
        }
    }
    OptionReader::Reading read = OptionReader::read(words.subspan(0, dashes), options, OptionReader::Syntax{});
    if (!read.understood) return std::nullopt;
    for (const OptionReader::Given& given : read.options) {
        if (given.option->role == Role::refused) return std::nullopt;
        for (const Word& value : given.values) {
            if (!told(value)) return std::nullopt;
        }
    }
    reading.options = std::move(read.options);
    reading.operands = std::move(read.operands);
    if (dashes < words.size()) {
        reading.dashes = true;
        reading.paths.assign(words.begin() + static_cast<std::ptrdiff_t>(dashes) + 1, words.end());
    }
    return reading;
}

// Whether the words after a command whose changes cannot be told name one of its own that only
// lists what is there ("git worktree list").
bool onlyLists(std::string_view name, Words rest) {
    static const std::unordered_map<std::string_view, std::string_view> listing{
        {"worktree", "list"}, {"submodule", "status"}, {"sparse-checkout", "list"}, {"bisect", "log"}};
    const auto found = listing.find(name);
    return found != listing.end() && !rest.empty() && told(rest.front()) && rest.front().text == found->second;
}

// "git stash": its own commands, push when none is named.
Change stashChange(Words words) {
    Change change;
    std::string_view name = "push";
    if (!words.empty() && !words.front().text.starts_with('-')) {
        if (!told(words.front())) {
            change.untold = true;
            return change;
        }
        name = words.front().text;
        words = words.subspan(1);
    }
    if (name == "list" || name == "show") {
        change.leavesRecords = true;
        return change;
    }
    if (name == "drop" || name == "clear" || name == "create" || name == "store") return change;
    static const std::vector<Option> pushOptions = OptionReader::optionsOf(kStashPushOptions);
    static const std::vector<Option> applyOptions = OptionReader::optionsOf("index q,quiet");
    std::optional<Reading> reading;
    if (name == "push" || name == "save") reading = readWords(words, pushOptions);
    if (name == "apply" || name == "pop") reading = readWords(words, applyOptions);
    if (!reading) {
        change.untold = true;
        return change;
    }
    if (name == "apply" || name == "pop") {
        stashApply(*reading, change);
    } else {
        stashPush(*reading, change, name == "push");
    }
    return change;
}

}  // namespace

bool isGit(const Word& word) { return Path::lastComponent(word.text) == "git"; }

bool isCommandName(std::string_view name) { return name == "stash" || commands().contains(std::string(name)); }

std::optional<Change> changeOf(Words words) {
    if (words.empty() || !isGit(words.front())) return std::nullopt;
    Change change;
    // Beside the options the table of programs knows, those that set git's settings for the
    // command, which may name another working tree (core.worktree) or a program to run.
    static const std::vector<Option> globalOptions = [] {
        std::vector<Option> options = OptionReader::optionsOf(kGlobalOptions);
        for (Option& setting : OptionReader::optionsOf("c= config-env= exec-path?")) options.push_back(setting);
        return options;
    }();
    const OptionReader::Reading global = OptionReader::read(words.subspan(1), globalOptions, kGlobalSyntax);
    const auto untoldChange = [&](bool elsewhere) {
        change.untold = true;
        change.elsewhere = elsewhere;
        change.checks.clear();
        change.revisionOrPath.reset();
        change.leavesRecords = false;
        return change;
    };
    if (!global.understood || (!global.operands.empty() && !told(global.operands.front()))) return untoldChange(true);
    // Another repository, another working tree or other refs (`anotherRepository`); or pathspecs
    // read otherwise, or settings given for the command (`otherwise`, which includes the first).
    bool anotherRepository = false;
    bool otherwise = false;
    for (const OptionReader::Given& given : global.options) {
        const Option& option = *given.option;
        if (Reading::named(option, "C")) {
            change.folders.push_back(given.values.front());
            continue;
        }
        for (const std::string_view name : {"git-dir", "work-tree", "namespace", "bare"}) {
            anotherRepository = anotherRepository || Reading::named(option, name);
        }
        for (const std::string_view name :
             {"glob-pathspecs", "icase-pathspecs", "no-replace-objects", "c", "config-env", "exec-path"}) {
            otherwise = otherwise || Reading::named(option, name);
        }
    }
    otherwise = otherwise || anotherRepository;
    if (global.operands.empty()) {
        change.leavesRecords = !otherwise;  // git's own help, version or folders
        return change;
    }
    const std::string& name = global.operands.front().text;
    const Words rest = Words(global.operands).subspan(1);
    Change inner;
    if (name == "stash") {
        inner = stashChange(rest);
    } else {
        const auto found = commands().find(name);
        // An alias, or a program of git's that is not read here.
        if (found == commands().end()) return untoldChange(true);
        // The options are read only for a command that may change files; another takes any words.
        const Command& command = found->second;
        if (command.handler == untoldCommand) {
            if (onlyLists(name, rest)) {
                inner.leavesRecords = !otherwise;
            } else {
                inner.untold = true;
            }
        } else if (command.handler && command.description.empty()) {
            command.handler(Reading{}, inner);
        } else if (command.handler) {
            const std::optional<Reading> reading = readWords(rest, command.options);
            if (!reading) return untoldChange(otherwise);
            command.handler(*reading, inner);
        } else {
            inner.leavesRecords = command.leavesRecords && !otherwise;
        }
    }
    // Whether a merge's saved stash waits is in the repository, whatever the settings say.
    const bool changesFiles = inner.untold || !inner.checks.empty() || inner.revisionOrPath;
    if ((changesFiles && otherwise) || (inner.appliesAutostash && anotherRepository)) return untoldChange(true);
    if (inner.untold) return untoldChange(false);
    change.leavesRecords = inner.leavesRecords;
    change.checks = std::move(inner.checks);
    change.revisionOrPath = std::move(inner.revisionOrPath);
    change.appliesAutostash = inner.appliesAutostash;
    change.changesOnlyIndex = inner.changesOnlyIndex && !otherwise;
    return change;
}

}  // namespace corvane::GitCommand
