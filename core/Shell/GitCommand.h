// What a git command may do to the files of its working tree, as git reads its words: which files
// it may change, judged by comparing what git's records hold for each (the working tree, the
// index, HEAD, the commits it takes content from), and whether it leaves git's records alone.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Shell/OptionReader.h"
#include "Shell/ShellWords.h"

namespace corvane::GitCommand {

// git's global options: those that change no setting, and those that say where the repository
// and its working tree are. "-c", "--config-env" and "--exec-path" are not among them: a
// command with one proves nothing.
inline constexpr std::string_view kGlobalOptions =
    "C= git-dir= work-tree= namespace= no-pager P bare no-optional-locks literal-pathspecs glob-pathspecs "
    "noglob-pathspecs icase-pathspecs no-replace-objects no-lazy-fetch no-advice version help html-path man-path "
    "info-path";
// The first operand, the command, ends them; no clusters, values only in the next word or after "=".
inline constexpr OptionReader::Syntax kGlobalSyntax{
    .permutes = false, .clusters = false, .joinedValues = false, .abbreviations = false};

// One side of a comparison: what a record holds for a file.
struct Side {
    enum class Record { workTree, index, revision, nothing };
    Record record = Record::nothing;
    std::string revision;  // for a revision, as git reads it ("main", "HEAD", "stash@{0}")
    // Not the commit itself but its parent of this number (1 the first), where it is not 0; or,
    // kMergeBase, where it and HEAD part (their one merge base).
    static constexpr int kMergeBase = -1;
    int parent = 0;
    bool optional = false;  // a commit that may not exist holds no file; otherwise, that cannot be told

    bool operator==(const Side&) const = default;
};

// The command changes a file where the two sides differ for it.
struct Check {
    Side first;
    Side second;
    // Which files the check is about.
    enum class Files { all, untrackedNotIgnored, untracked, ignored };
    Files files = Files::all;
    // A file git does not track (neither the index nor HEAD holds it) is left alone when the first
    // side holds none either: git does not remove, nor put back, what it does not know.
    bool keepsUntracked = true;
    // The paths the command names (pathspecs, as written, read in the command's folder); none:
    // every file of the working tree.
    std::vector<ShellWords::Word> paths;

    bool operator==(const Check&) const = default;
};

// A command whose first operand git reads as a commit when it names one, else as a path
// ("git checkout main", "git checkout notes.txt"), and as neither where it names nothing: then
// git may make a branch of a remote one of that name, which cannot be told.
struct RevisionOrPath {
    ShellWords::Word word;
    std::string revision;  // the commit it names, as git reads it ("-" is "@{-1}")
    std::vector<Check> asRevision;
    std::vector<Check> asPath;

    bool operator==(const RevisionOrPath&) const = default;
};

struct Change {
    // The folders "-C" moves to, in order, from the folder the command runs in.
    std::vector<ShellWords::Word> folders;
    // What it changes cannot be told: it may change any file of its working tree (pull, apply,
    // an option not read here, a word not told).
    bool untold = false;
    // Nor where: it may act on another repository or working tree than the folder's, or run what
    // git's settings name ("--git-dir", "--work-tree", "-c", an alias). Such a change is untold too.
    bool elsewhere = false;
    // It changes no file of its working tree (its checks are empty) and no record of git's:
    // what git's records hold is the same after it.
    bool leavesRecords = false;
    // It changes no file of its working tree and of git's records only the index (git add).
    bool changesOnlyIndex = false;
    std::vector<Check> checks;
    std::optional<RevisionOrPath> revisionOrPath;
    // It applies the stash a merge left, where there is one ("MERGE_AUTOSTASH"), whose changes
    // cannot be told from its words.
    bool appliesAutostash = false;

    bool operator==(const Change&) const = default;
};

// Whether the word may be git, the program: named so by any path.
bool isGit(const ShellWords::Word& word);

// Whether git has a command of this name that this reading knows ("stash", "checkout", "status", …).
bool isCommandName(std::string_view name);

// What a simple command's words (the program first) may do as a git command: nothing when the
// program is not git.
std::optional<Change> changeOf(std::span<const ShellWords::Word> words);

}  // namespace corvane::GitCommand
