#include "Policy/GitRecords.h"

#include <algorithm>
#include <map>
#include <set>

#include "Foundation/Bytes.h"
#include "Foundation/Glob.h"
#include "Foundation/Path.h"
#include "Foundation/ProcessRunner.h"
#include "Foundation/SystemError.h"
#include "Foundation/Text.h"

namespace corvane::GitRecords {

namespace {

using GitCommand::Check;
using GitCommand::Side;
using Record = Side::Record;

// What a record holds for a file: nothing (no file), or its object name; "" where that cannot
// be told (a conflict, a link, a submodule).
using Content = std::optional<std::string>;
// By path from the working tree's top.
using Listing = std::map<std::string, std::string>;

constexpr double kTimeoutSeconds = 10;
constexpr std::size_t kMostOutput = 64 * 1024 * 1024;

// The pieces of the text between separators, one after a last separator left out.
std::vector<std::string_view> piecesOf(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const std::size_t end = text.find(separator);
        pieces.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return pieces;
}

class Git {
public:
    // git where the system keeps it, in a folder only the system may write: never one the
    // agent may have written (a "git" early on PATH, in the user's own folders), which the
    // companion would run for it.
    static std::optional<Git> find(const Environment& environment, const FileInterface& files) {
        for (const char* const program : {"/usr/bin/git", "/bin/git", "/usr/local/bin/git", "/opt/homebrew/bin/git"}) {
            if (const std::optional<std::string> real = files.realPath(program); real && systemOwned(*real, files)) {
                return Git(*real, environment);
            }
        }
        return std::nullopt;
    }

    struct Output {
        int status = -1;  // -1: it did not run to its end, or said more than is read
        std::string text;
    };

    // Runs git in the folder with these arguments.
    Output run(const std::string& folder, std::vector<std::string> arguments, const std::string& input = "") const {
        ProcessRequest request;
        request.executable = program_;
        // No program the repository's settings name runs, no file-system monitor among them, nothing
        // is fetched (a partial clone's missing objects), and pathspecs are paths.
        request.arguments = {"--no-pager", "--literal-pathspecs",
                             "-c",         "core.fsmonitor=false",
                             "-c",         "protocol.allow=never",
                             "-c",         "core.hooksPath=/dev/null",
                             "-C",         folder};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = environment_;
        request.standardInput = bytesOf(input);
        request.timeoutSeconds = kTimeoutSeconds;
        request.maxOutputBytes = kMostOutput;
        const ProcessResult result = ProcessRunner::system().run(request);
        Output output;
        if (!result.started || !result.exitStatus || result.timedOut || result.standardOutput.size() >= kMostOutput) {
            return output;
        }
        output.status = *result.exitStatus;
        output.text = textOf(result.standardOutput);
        return output;
    }

private:
    // Whether the program, and every folder above it, is the system's: owned by root, written by
    // no one else.
    static bool systemOwned(const std::string& program, const FileInterface& files) {
        try {
            const std::optional<FileInterface::Status> status = files.status(program, FileInterface::FollowLinks::no);
            if (!status || status->kind != FileInterface::EntryKind::regularFile || (status->mode & 0111) == 0) {
                return false;
            }
            for (std::string path = program;; path = Path::parent(path)) {
                const std::optional<FileInterface::Status> entry = files.status(path, FileInterface::FollowLinks::no);
                if (!entry || entry->owner != 0 || (entry->mode & 022) != 0) return false;
                if (path == "/") return true;
            }
        } catch (const SystemError&) {
            return false;
        }
    }

    Git(std::string program, const Environment& environment) : program_(std::move(program)) {
        // Only what finds the user's settings: none of the caller's GIT_ variables, which could
        // name another repository, and no trace written where a setting says.
        environment_ = {"LC_ALL=C",         "GIT_OPTIONAL_LOCKS=0", "GIT_TERMINAL_PROMPT=0", "GIT_NO_LAZY_FETCH=1",
                        "GIT_PAGER=cat",    "GIT_EDITOR=false",     "GIT_TRACE2=0",          "GIT_TRACE2_EVENT=0",
                        "GIT_TRACE2_PERF=0"};
        for (const std::string_view name : {"PATH", "HOME", "XDG_CONFIG_HOME"}) {
            if (const std::optional<std::string> value = environment.get(name)) {
                environment_.push_back(std::string(name) + "=" + *value);
            }
        }
    }

    std::string program_;
    std::vector<std::string> environment_;
};

// The records of one working tree, read once each.
class Records {
public:
    Records(const Git& git, std::string top, const GitRecords::Watched& watched, const FileInterface& files)
        : git_(git), top_(std::move(top)), watched_(watched), files_(files) {}

    bool watches(const std::string& relative) const { return watched_.holds(Path::join(top_, relative)); }

    // The index's watched files; nothing when it cannot be read.
    const std::optional<Listing>& index() {
        if (!index_) index_ = readIndex();
        return *index_;
    }

    // A commit's watched files: nothing when it cannot be told; `exists` false where it names none.
    struct Commit {
        bool exists = false;
        Listing files;
    };
    const std::optional<Commit>& commit(const std::string& revision, int parent = 0) {
        const std::string key = revision + '\0' + std::to_string(parent);
        const auto found = commits_.find(key);
        if (found != commits_.end()) return found->second;
        return commits_.emplace(key, readCommit(revision, parent)).first->second;
    }

    // The working tree's content of these files; nothing when it cannot be read.
    std::optional<std::map<std::string, Content>> workTree(const std::set<std::string>& paths) const {
        std::map<std::string, Content> contents;
        std::vector<std::string> regular;
        for (const std::string& path : paths) {
            try {
                const std::optional<FileInterface::Status> status =
                    files_.status(Path::join(top_, path), FileInterface::FollowLinks::no);
                if (!status || status->kind == FileInterface::EntryKind::folder) {
                    contents[path] = std::nullopt;
                } else if (status->kind == FileInterface::EntryKind::regularFile &&
                           path.find('\n') == std::string::npos) {
                    regular.push_back(path);
                } else {
                    contents[path] = std::string();
                }
            } catch (const SystemError&) {
                contents[path] = std::string();
            }
        }
        if (regular.empty()) return contents;
        std::string input;
        for (const std::string& path : regular) input.append(path).push_back('\n');
        const Git::Output hashed = git_.run(top_, {"hash-object", "--no-filters", "--stdin-paths"}, input);
        if (hashed.status != 0) return std::nullopt;
        const std::vector<std::string_view> names = piecesOf(hashed.text, '\n');
        if (names.size() != regular.size()) return std::nullopt;
        for (std::size_t i = 0; i < regular.size(); ++i) contents[regular[i]] = std::string(names[i]);
        return contents;
    }

    // Which of these files, which the index does not hold, git ignores; nothing when that cannot be told.
    std::optional<std::set<std::string>> ignored(const std::vector<std::string>& paths) const {
        std::set<std::string> found;
        if (paths.empty()) return found;
        std::vector<std::string> arguments{"ls-files", "-z", "--others", "--ignored", "--exclude-standard", "--"};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        const Git::Output listed = git_.run(top_, arguments);
        if (listed.status != 0) return std::nullopt;
        for (const std::string_view path : piecesOf(listed.text, '\0')) {
            if (!path.empty()) found.emplace(path);
        }
        return found;
    }

private:
    using Fields = std::vector<std::string_view>;

    // A file's mode as git keeps it: a plain file, not a link or a submodule.
    static bool isPlainFile(std::string_view mode) { return mode == "100644" || mode == "100755"; }

    // Gives `take` each entry of a listing git wrote ("<three fields>\t<path>", apart with NULs)
    // that is a watched file; false where the listing is not of that shape.
    bool readListing(std::string_view text, const std::function<void(const std::string&, const Fields&)>& take) const {
        for (const std::string_view entry : piecesOf(text, '\0')) {
            if (entry.empty()) continue;
            const std::size_t tab = entry.find('\t');
            if (tab == std::string_view::npos) return false;
            const std::string path(entry.substr(tab + 1));
            if (!watches(path)) continue;
            const Fields fields = piecesOf(entry.substr(0, tab), ' ');
            if (fields.size() != 3) return false;
            take(path, fields);
        }
        return true;
    }

    std::optional<Listing> readIndex() const {
        const Git::Output listed = git_.run(top_, {"ls-files", "-z", "--stage"});
        if (listed.status != 0) return std::nullopt;
        Listing listing;
        // "<mode> <object> <stage>"
        const bool read = readListing(listed.text, [&](const std::string& path, const Fields& fields) {
            const bool plain = fields[2] == "0" && isPlainFile(fields[0]);
            const auto [at, added] = listing.emplace(path, plain ? std::string(fields[1]) : std::string());
            if (!added) at->second.clear();  // several stages: a conflict
        });
        if (!read) return std::nullopt;
        return listing;
    }

    // The commit named, resolved first: a suffix joined to some names is not read as one
    // ("stash@{0}^3" names the stash itself where it has no third parent).
    std::optional<std::string> resolve(const std::string& revision) const {
        const Git::Output resolved = git_.run(top_, {"rev-parse", "-q", "--verify", revision + "^{commit}"});
        if (resolved.status == 1 || resolved.status == 128) return std::string();
        if (resolved.status != 0) return std::nullopt;
        return Text::trimWhiteSpace(resolved.text);
    }

    // Where HEAD and the commit part: nothing where that cannot be told (no common history, or
    // several merge bases).
    std::optional<std::string> mergeBase(const std::string& commit) const {
        const Git::Output bases = git_.run(top_, {"merge-base", "--all", "HEAD", commit});
        const std::vector<std::string_view> lines = piecesOf(bases.text, '\n');
        if (bases.status != 0 || lines.size() != 1) return std::nullopt;
        return std::string(lines.front());
    }

    std::optional<Commit> readCommit(const std::string& revision, int parent) const {
        std::optional<std::string> object = resolve(revision);
        if (object && !object->empty() && parent > 0) object = resolve(*object + "^" + std::to_string(parent));
        if (object && !object->empty() && parent == Side::kMergeBase) object = mergeBase(*object);
        if (!object) return std::nullopt;
        if (object->empty()) return Commit{};
        const Git::Output listed = git_.run(top_, {"ls-tree", "-r", "-z", "--full-tree", *object});
        if (listed.status != 0) return std::nullopt;
        Commit commit{true, {}};
        // "<mode> <type> <object>"
        const bool read = readListing(listed.text, [&](const std::string& path, const Fields& fields) {
            commit.files.emplace(path, isPlainFile(fields[0]) ? std::string(fields[2]) : std::string());
        });
        if (!read) return std::nullopt;
        return commit;
    }

    const Git& git_;
    std::string top_;
    const GitRecords::Watched& watched_;
    const FileInterface& files_;
    std::optional<std::optional<Listing>> index_;
    std::map<std::string, std::optional<Commit>> commits_;
};

// The top of the working tree that holds the folder: "" where it is in none, nothing where that
// cannot be told.
std::optional<std::string> topOf(const Git& git, const std::string& folder, const FileInterface& files) {
    try {
        const std::optional<FileInterface::Status> status = files.status(folder, FileInterface::FollowLinks::yes);
        if (!status) return std::string();  // git cannot run there
    } catch (const SystemError&) {
        return std::nullopt;
    }
    const Git::Output shown = git.run(folder, {"rev-parse", "--is-inside-work-tree", "--show-toplevel"});
    if (shown.status == 128 && shown.text.empty()) return std::string();
    if (shown.status != 0) return std::nullopt;
    const std::vector<std::string_view> lines = piecesOf(shown.text, '\n');
    if (lines.empty() || lines.front() != "true") return std::string();  // in a repository's own folder
    if (lines.size() != 2 || !Path::isAbsolute(lines[1])) return std::nullopt;
    return Path::standardized(lines[1]);
}

// Whether a path the command names covers the file (by its path from the working tree's real
// top): the file itself or a folder above it, read in the command's folder as named and where
// its links lead, as git reads it; a path git reads as a pattern, or one that cannot be told,
// covers all.
bool covers(const std::vector<ShellWords::Word>& paths, const std::string& folder, const std::string& file,
            const FileInterface& files) {
    if (paths.empty()) return true;
    for (const ShellWords::Word& path : paths) {
        if (!path.known || path.fields || path.zshPattern || !path.braceWords.empty() || path.text.empty() ||
            path.text.starts_with(':') || Glob::holdsWildcard(path.text)) {
            return true;
        }
        const std::string named = Path::isAbsolute(path.text) ? path.text : Path::join(folder, path.text);
        std::vector<std::string> readings{Path::standardized(named)};
        if (const std::optional<std::string> real = files.realPath(named)) readings.push_back(*real);
        if (!Path::isAbsolute(path.text)) {
            if (const std::optional<std::string> real = files.realPath(folder)) {
                readings.push_back(Path::standardized(Path::join(*real, path.text)));
            }
        }
        for (const std::string& absolute : readings) {
            if (absolute == "/" || file == absolute || file.starts_with(absolute + "/")) return true;
        }
    }
    return false;
}

// Whether the path names something there: in the working tree, or below it in the index.
bool namesSomething(const std::string& path, const std::string& folder, const FileInterface& files,
                    const std::optional<Listing>& index, const std::string& top) {
    const std::string absolute = Path::standardized(Path::isAbsolute(path) ? path : Path::join(folder, path));
    try {
        if (files.status(absolute, FileInterface::FollowLinks::no)) return true;
    } catch (const SystemError&) {
        return true;
    }
    // The index read holds only watched files: a path that names an unwatched one changes none.
    if (!index) return true;
    for (const auto& [entry, object] : *index) {
        const std::string file = Path::join(top, entry);
        if (file == absolute || file.starts_with(absolute + "/")) return true;
    }
    return false;
}

}  // namespace

Changes changedBy(const GitCommand::Change& change, const std::string& folder, const Watched& watched,
                  const Environment& environment, const FileInterface& files) {
    const Changes untold{false, {}};
    if (change.checks.empty() && !change.revisionOrPath && !change.untold && !change.appliesAutostash) {
        return Changes{};
    }
    const std::optional<Git> git = Git::find(environment, files);
    if (!git) return untold;
    const std::optional<std::string> top = topOf(*git, folder, files);
    if (!top) return untold;
    if (top->empty()) return Changes{};
    if (change.untold) return Changes{true, watched.below(*top)};
    Records records(*git, *top, watched, files);
    if (change.appliesAutostash) {
        const std::optional<Records::Commit>& autostash = records.commit("MERGE_AUTOSTASH");
        if (!autostash) return untold;
        if (autostash->exists) return Changes{true, watched.below(*top)};
        if (change.checks.empty() && !change.revisionOrPath) return Changes{};
    }

    std::vector<Check> checks = change.checks;
    if (const std::optional<GitCommand::RevisionOrPath>& either = change.revisionOrPath) {
        const std::optional<Records::Commit>& commit = records.commit(either->revision);
        if (!commit) return untold;
        const bool path = namesSomething(either->word.text, folder, files, records.index(), *top);
        if (commit->exists) checks.insert(checks.end(), either->asRevision.begin(), either->asRevision.end());
        if (path) checks.insert(checks.end(), either->asPath.begin(), either->asPath.end());
        // Neither: git may make a branch of a remote one of that name.
        if (!commit->exists && !path) return untold;
    }

    // Every watched file a record holds, or that is known below the top.
    const std::optional<Listing>& index = records.index();
    const std::optional<Records::Commit>& head = records.commit("HEAD");
    if (!index || !head) return untold;
    std::set<std::string> paths;
    for (const auto& [path, object] : *index) paths.insert(path);
    for (const auto& [path, object] : head->files) paths.insert(path);
    for (const Check& check : checks) {
        for (const Side* side : {&check.first, &check.second}) {
            if (side->record != Record::revision) continue;
            const std::optional<Records::Commit>& commit = records.commit(side->revision, side->parent);
            if (!commit || (!commit->exists && !side->optional)) return untold;
            for (const auto& [path, object] : commit->files) paths.insert(path);
        }
    }
    for (const std::string& file : watched.below(*top)) {
        if (file.starts_with(*top + "/")) paths.insert(file.substr(top->size() + 1));
    }
    const std::optional<std::map<std::string, Content>> work = records.workTree(paths);
    if (!work) return untold;

    const auto contentOf = [&](const Side& side, const std::string& path) -> Content {
        const auto in = [&](const Listing& listing) -> Content {
            const auto found = listing.find(path);
            return found == listing.end() ? std::nullopt : Content(found->second);
        };
        switch (side.record) {
            case Record::workTree: return work->at(path);
            case Record::index: return in(*index);
            case Record::revision: return in(records.commit(side.revision, side.parent)->files);
            case Record::nothing: return std::nullopt;
        }
        return std::string();
    };

    const bool asksIgnored = std::any_of(checks.begin(), checks.end(), [](const Check& check) {
        return check.files == Check::Files::untrackedNotIgnored || check.files == Check::Files::ignored;
    });
    std::set<std::string> ignored;
    if (asksIgnored) {
        std::vector<std::string> untracked;
        for (const std::string& path : paths) {
            if (!index->contains(path) && work->at(path)) untracked.push_back(path);
        }
        const std::optional<std::set<std::string>> found = records.ignored(untracked);
        if (!found) return untold;
        ignored = *found;
    }

    Changes changes;
    for (const std::string& path : paths) {
        const std::string file = Path::join(*top, path);
        const bool inIndex = index->contains(path);
        const bool tracked = inIndex || head->files.contains(path);
        const bool there = work->at(path).has_value();
        for (const Check& check : checks) {
            if (!covers(check.paths, folder, file, files)) continue;
            switch (check.files) {
                case Check::Files::all: break;
                case Check::Files::untracked:
                    if (inIndex || !there) continue;
                    break;
                case Check::Files::untrackedNotIgnored:
                    if (inIndex || !there || ignored.contains(path)) continue;
                    break;
                case Check::Files::ignored:
                    if (inIndex || !there || !ignored.contains(path)) continue;
                    break;
            }
            const Content first = contentOf(check.first, path);
            const Content second = contentOf(check.second, path);
            if (check.keepsUntracked && !tracked) {
                // Only a commit that holds the file brings it.
                const bool brought = (check.first.record == Record::revision && first) ||
                                     (check.second.record == Record::revision && second);
                if (!brought) continue;
            }
            const bool unknown = (first && first->empty()) || (second && second->empty());
            if (unknown || first != second) {
                changes.files.push_back(file);
                break;
            }
        }
    }
    return changes;
}

}  // namespace corvane::GitRecords
