// The user's own rules for the agents are the user's to change: the permission policy's files,
// and the settings that make the agents run the hook through which the policy is applied. A call
// that would change them (a file-editing tool aimed at one, or a shell command that may write
// one) is never approved by a rule and never runs without the user; reading them stays free.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"
#include "Foundation/Locations.h"
#include "Policy/PolicyRule.h"

namespace corvane {

class PermissionRequest;

namespace PolicyFileGuard {

// Which of the user's rules a guarded call would change.
enum class Kind {
    policy,        // the permission policy's files
    hookSettings,  // the settings that make the agents run the hook, and the staged hook tool
};

// Why the user is asked, in the place of the risk floor's reason.
inline constexpr std::string_view reason = "changes the permission policy";
// What the agent is told when it would make such a call without asking its user.
inline constexpr std::string_view refusal =
    "Denied by Corvane: the permission policy (a .corvane folder, or the folder of the global policy file) is "
    "edited by the user, not by the agent. If it needs a change, ask the user to make it.";

// What the agent is told when such a call was held for the user and no answer came (the time ran
// out, or the companion stopped): the agent is to ask its user itself, never to go on unasked.
inline constexpr std::string_view unanswered =
    "No decision from Corvane — this call would change the permission policy, which only you edit, so it needs "
    "your approval here";

// The same three for the hook's settings.
inline constexpr std::string_view hookSettingsReason = "changes the settings that run the agent's hooks";
inline constexpr std::string_view hookSettingsRefusal =
    "Denied by Corvane: the settings that make the agent run its hooks (Claude Code's settings files, Codex's "
    "config.toml and a project's .codex folder, the hook tool in ~/.corvane/bin) are edited by the user, not by "
    "the agent. If they need a change, ask the user to make it.";
inline constexpr std::string_view hookSettingsUnanswered =
    "No decision from Corvane — this call would change the settings that run the agent's hooks, which only you "
    "edit, so it needs your approval here";

struct Texts {
    std::string_view reason;
    std::string_view refusal;
    std::string_view unanswered;
};
const Texts& texts(Kind kind);
// The texts of the kind whose reason a guarded verdict gives; the policy's for any other reason.
const Texts& textsFor(const std::optional<std::string>& reason);

// Which of the user's rules the request would change, if any. Looks at the file system.
//
// Guarded places. For the policy (`Kind::policy`):
//  - every path with a step ".corvane", in any letter case (as a file system that ignores case
//    opens it): every project's policy folder, with everything in it;
//  - the global policy file's folder (a relative path read in the current folder) and its
//    entries, the folder of the project's ".corvane" (and of its main checkout's, when the
//    project is a linked git worktree, see PolicyStore::projectRoots) and its entries, and where
//    the global or a project's file really is. Only the entries themselves: a folder that
//    CORVANE_POLICY_HOME names may also hold other things (the home folder), whose subfolders
//    change no policy.
// For the hook's settings (`Kind::hookSettings`), which tell the agents to run the hook:
//  - Claude Code's ".claude/settings.json" and ".claude/settings.local.json" of the project and
//    of its main checkout, and the user's "settings.json" in `Locations::claudeFolder`, in
//    "~/.claude" and in the folder the agent's own environment names (`agentFolders`, see
//    Locations::agentFolderNamed: the companion's environment may differ from the agent's); the
//    project's ".claude" and those user folders themselves (moved away, they take the settings
//    along), but none of their other entries (".claude/commands/…", "~/.claude/projects/…" stay
//    free);
//  - Codex's "config.toml" in `Locations::codexHome`, in "~/.codex" and in the agent's own, those
//    folders themselves, and the project's (and its main checkout's) ".codex" with everything in
//    it;
//  - the staged hook tool's folder "~/.corvane/bin" with everything in it (a ".corvane" step,
//    told apart so that the agent hears the right reason).
// "~" is the home folder of `context`; the environment names the agents' folders. Each place
// counts as named and where its links lead; a call naming places of both kinds is the policy's.
//
// A file-editing tool (see isFileEditingTool) is guarded when its target is such a place: as
// written, read in `context` ("~" in the home folder, a relative path in the working folder) and
// tidied, or where its links lead (see TargetResolution::locate).
//
// A shell command (see runsShellCommand) is read as the shell cuts it (see ShellWords: quoted
// words keep their blanks, ":", ",", "=" and "&", and ANSI-C quoting is decoded; a
// here-document ends where bash and zsh end it, a continued line joined first; "<<" in
// arithmetic shifts). It passes as a proven read when the reading is complete and every word's
// final form is known (no pattern, expansion or brace word outside double quotes, which may
// become any number of words, each any option or any path; a quoted expansion only where the
// program takes its words as text; any word where every option and operand of the program
// only reads: cat, head, tail, wc, ls, stat, grep, egrep, fgrep, cmp, the checksums, realpath,
// readlink, basename, dirname, du, cut, tr, nl, jq), no variable is assigned but the locale's
// (to a locale's name), every program is one the program table knows (see ProgramTable: each
// program's options read as the program reads them, an option the table does not know
// proving nothing), and nothing it writes (a redirection, zsh's ">!" excepted, which bash
// reads otherwise; an option's value or an operand the table says is written) is a guarded
// place or cannot be told (a pattern, a folder a "cd" led to that cannot be told, a path that
// reaches /proc, /dev/fd or /dev/std*, which lead where the agent's shell has them lead).
// Otherwise it is guarded when something it writes is a guarded place, when it runs in a folder
// whose plain names are guarded (a policy folder, a folder of the hook's that is guarded with
// everything in it), or when it names a guarded place:
//  - one of its words (a redirection's target and a here-string's word included), whole or cut
//    at ; & | < > ( ) ` { } , = and :, each word a brace expansion makes of it, or a value a
//    word of single-letter options, or a piece of it, may hold joined to a letter ("-t.claude",
//    "LC_X=-o.claude/x"), is a guarded path: read in the home folder ("~", "$HOME", "${HOME}"),
//    or in every folder the shell may be in by then: the working folder and each folder a "cd"
//    or "pushd" before it leads to (a pattern or a brace word each folder it makes), as the
//    shell climbs (a logical "..") and as the kernel opens the path (the real folder's parent);
//    a path's own ".." is read both ways too, links followed. "$PWD", "${PWD}" and "~+" are
//    each folder the shell may be in, "$OLDPWD" and "~-" too once a "cd" was followed. Where the
//    line may give HOME another value (an assignment, a prefix one included, "export",
//    "declare", "read", "printf -v", "unset", "for HOME", a nameref, "${HOME:=…}", eval,
//    source, a program that cannot be told), "~", "$HOME", "${HOME}" and a bare "cd" stand for
//    every value it may have had since the line began, one that cannot be told as such; once it
//    may give PWD or OLDPWD one, their expansions cannot be told. A word whose folder cannot be
//    told (after a "cd" whose target cannot be told, or behind another variable:
//    "$DIR/.claude/settings.json") is guarded when its steps end a guarded place or lead from
//    such an ending into a guarded folder, a step with a pattern standing for each name it
//    matches; a name that what cannot be told begins ("${X}ane/policy.yaml") stands for every
//    name ending so, a leading "." and folders before it included. A word with a pattern ("*", "?", "[", quoted or not;
//    a group of an extended pattern, "@(…)", "!(…)", zsh's "(…)", read as a "*") is guarded when a step of it matches
//    ".corvane", or when it, or a folder above it that holds guarded entries, matches a guarded place; and it is
//    expanded as the shell expands it, against the files, in every folder the shell may be in (through the file
//    interface the guard is given), each match read as a path where its links lead and, as the word the program gets,
//    for the values it may hold joined to an option's letter ("cp [-s][te]*" may be "cp -t.claude
//    settings.local.json"). Its wildcards match no leading ".", as the shell's own expansion,
//    unless the line may change how it expands them (see ProgramTable::mayWidenPatterns);
//    "**" is folders at any depth, none included, as zsh reads it (and bash with globstar),
//    "***" the same through links; a step holding zsh's "^" or "#" is any name too. At most
//    20000 names are looked at and 2000 matches made for one request; past them, what a
//    pattern matches cannot be told, and it is guarded;
//  - one of its paths is a folder that holds a guarded place as its own entry, and another
//    (a word, a piece, a match) ends in that entry's name: whatever the program, a copy, move
//    or link into the folder ("install -t ~/dotfiles claude.json", where a guarded link leads
//    to ~/dotfiles/claude.json) lands on it;
//  - it runs the set-up tool (named by any path, or as the program by a pattern that matches
//    it or by what cannot be told) to install or uninstall (the hook's settings) or to write
//    the starter policy (the policy), or with words that cannot be told, which it has wherever
//    another program that may run it names it ("xargs corvane-setup", "find -exec"); its status
//    and help only read;
//  - "find" deletes, writes a list or runs a program that may write (-delete, -fprint…, -exec
//    and the like, the program not proven to only read), and a file its name tests may match
//    (any file without one, or with a test of the path) below a starting folder is guarded;
//  - a shell run with "-c", or "eval", is given text that cannot be told
//    ('sh -c "$(… | base64 -d)"'): the policy;
//  - git (named by any path, or as the program by a pattern or by what cannot be told, followed
//    by one of its commands) runs a command that may change files of its working tree without
//    naming them (see GitCommand: stash, checkout, switch, restore, reset, clean, rm, merge,
//    rebase, cherry-pick, revert, …), and git's own records say it would change a guarded file of
//    the working tree that holds the folder it runs in (each folder the shell may be in, its "-C"
//    folders followed; see GitRecords): a file it puts back where the working tree, the index
//    and HEAD do not all hold the same; one it takes from a commit whose file differs from HEAD's;
//    one a merge of changes may reach (merge, cherry-pick, revert, stash apply; a merge follows
//    renames) where the base, the other side and HEAD do not all hold the same; an untracked or
//    ignored one it takes away; any, where a commit applies a merge's saved stash. Where that
//    cannot be told, any guarded file of that working tree: a remote's or a patch's content
//    (pull, apply, am), the commits a rebase replays, a commit that is none (a remote's branch of
//    that name may be made), an option not read, no git of the system's own (the guard runs only
//    one in a folder only root may write, never one the agent may have put on PATH); and the policy
//    wherever the repository or working tree cannot be told (--git-dir, --work-tree, "-c",
//    GIT_DIR and the like set for it, an alias), after a command earlier in the line that may
//    change git's records or the files (anything but a proven read that writes no ".git" path,
//    git add and commit included), in code a program runs, or where git is named after another
//    program that may run it ("xargs git", "env git");
//  - or the text a program may run as code, which the reader hands over as it stands (each
//    word, each here-document's body, and the whole line when the reader could not read it
//    completely), names a guarded place: read as a command line of its own (four deep) as
//    above, and read roughly (line continuations joined, every quote and backslash and a "$"
//    before a quote dropped, cut at blanks and the characters above) for a guarded path
//    (tidied, and where its links lead from the folders known), the set-up tool's name followed
//    by one of its changing commands or by nothing plain (words may be added after it), the
//    name CORVANE_POLICY_HOME, or, where nothing else is found, ".corvane" as a whole name (in any
//    letter case, with no letter, digit, ".", "_", "-" or non-ASCII byte on either side). A
//    line that expands CORVANE_POLICY_HOME is guarded too.
// In both readings a word is also cut only at the characters outside the steps of guarded
// places' paths that hold one ("of=/a b/policy.yaml" names the folder "/a b"). At most 32
// folders the shell may be in are followed; past them, where it is cannot be told.
//
// The programs the table knows, each with its own options: cat, head, tail, grep, egrep,
// fgrep, ls, stat, wc, diff, cmp, md5sum, sha1sum, sha224sum, sha256sum, sha384sum, sha512sum,
// b2sum, cksum, realpath, readlink, basename, dirname, du, cut, tr, nl, jq, less (without a log
// file, a lesskey file or a "+" command), echo, pwd, true, false, ":", cd, pushd, popd, which,
// type; test,
// "[", "[[" and printf without "-v" or "-R", nor a number comparison or conversion of
// anything but a number as written ("[[ x -eq 0 ]]" reads the variable x as arithmetic, whose
// array subscripts run what they hold, as zsh's printf does its numbers' arguments), "[["
// without "<" or ">" (which a shell without it reads as redirections); sort,
// whose "-o" it writes (never "-T" or "--compress-program"); uniq, whose second file it writes;
// rg without "--pre" or "--hostname-bin" (which run a program); file without "-C" or "-p"; tree
// without "-o" or "-R" (which write files); find without -delete, -exec, -execdir, -ok,
// -okdir, -fprint, -fprint0, -fprintf or -fls; sed without "-i" or "-f", whose script writes
// and runs nothing (see SedScript); awk whose program writes and runs nothing (see
// AwkProgram), without "-f"; git with only the global options that change no setting ("-C",
// "--git-dir", "--work-tree", "--no-pager", …; never "-c") and one of status, diff, show, log,
// blame, grep (without "-O"), ls-files, rev-parse, add (without "-e", "-i", "-p") and commit
// (with its message given, without "-e", "-c", "-p"), never with "--output", "--ext-diff" or
// "--textconv"; and cp, which writes only its destination (after "-t"/"--target-directory", in
// a destination that is an existing folder as "dest/<source's name>"), without "-r", "-a",
// "-l", "-s", "-P", "-d", "--parents", links kept or backups. A program is named plainly, never
// by a path.
//
// Known not to be guarded: a variable other than HOME, PWD, OLDPWD and CORVANE_POLICY_HOME (its
// value is not known, beyond the endings above); a link behind a folder that cannot be told
// (a home folder given by "read HOME", "$DIR/cfg-link/x"), which the endings do not follow;
// after a "cd" whose target cannot be told, a plain name or a pattern it may have led into a
// guarded folder for ('cd "$D" && rm *'); a file or link made earlier in the same line, which
// a pattern is not expanded to (': > ./-t.claude; cp *' finds "-t.claude" only where it was
// already there); a folder change other than cd, pushd and popd, and a CDPATH the
// agent's environment holds ("cd name" is read in the current folder only; where the line may
// set CDPATH or zsh's cdpath, where it leads cannot be told); a script
// or interpreter that writes (python -c, a script file, eval: guarded only when the line names a
// guarded place); substitutions nested more than sixteen deep; a hard link made in one call and
// written through in a later one (a symbolic one is followed); a program on the list replaced in
// one call (a file earlier on PATH, a shell function) and run in a later one, and settings of
// the programs (git's hooks and configuration, the pager or editor a variable names, LESSOPEN,
// a ripgrep configuration) written in one call or in the agent's environment and acted on in a
// later one; a folder above a guarded one moved away; a write through /proc or a descriptor's
// path whose steps after it end no guarded place (they are read as an ending), or through a
// link made to one; a link below the starting folders of a "find" that follows links; GIT_DIR,
// GIT_WORK_TREE and the like in the agent's environment, git's settings and hooks (an alias,
// core.worktree, a hook script) written in one call and acted on in a later one, and git's
// records changed by another call running at the same time; Claude Code's managed settings;
// Codex's apply_patch, whose patch is not read for the files it changes. Every other tool, the
// reading ones included, is never guarded.
std::optional<Kind> guards(const PermissionRequest& request, const std::string& globalFilePath,
                           const std::optional<std::string>& projectRoot, const PolicyRule::PathContext& context,
                           const Environment& environment = Environment::process(),
                           const FileInterface& files = FileInterface::real(),
                           const Locations::AgentFolderValues& agentFolders = {});

}  // namespace PolicyFileGuard
}  // namespace corvane
