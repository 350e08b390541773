// Which checkout of a git repository a project folder is. "git worktree add" (and so Claude
// Code's "claude -w", which starts its session in "<project>/.claude/worktrees/<name>") makes a
// linked worktree: another folder checked out from the project's repository, whose ".git" is a
// file naming its entry among the main checkout's worktrees. Such a folder stays the main
// checkout's project: that checkout's policy file counts there too, the rules written for it go
// to that file, and its sessions are that project's. Only what git writes is recognised, from a
// few small files read in one pass; a folder where anything does not fit is a project of its own,
// but for the repository's configuration, which only a bare repository's fails, as git reads it:
// one that tells nothing of it keeps the worktree its main checkout's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/FileInterface.h"

namespace corvane::ProjectCheckout {

// The most bytes of ".git", "commondir" or "gitdir" that are read; a longer file names nothing.
inline constexpr std::size_t maxPathFileSize = 4096;
// The most bytes of the repository's "config" that are read; a longer one is not looked through,
// and tells nothing of a bare repository.
inline constexpr std::size_t maxConfigSize = 1 << 16;

// The main checkout (a real path, every link resolved) of the repository whose linked worktree
// `root` is; nothing unless every step fits: `root` is absolute, its ".git" is a regular file
// "gitdir: <entry>", the entry is a folder "worktrees/<name>" of a git folder, the entry's
// "commondir" leads to that same git folder, its "gitdir" names `root`'s ".git" back, and the git
// folder is the ".git" folder of another folder and not bare. Relative paths in these files are
// read as git reads them (".git"'s in `root`, the entry's in the entry). The git folder is bare
// when its "config" sets "core.bare" true as git reads the file (sections, quotes, escapes,
// comments, a "\" that continues a value on the next line whatever that line holds, and git's
// booleans and whole numbers), the last setting winning; a "config" that is missing, no regular
// file, longer than `maxConfigSize`, or refused by git (a line, or a value of "core.bare", it
// cannot read) is not, and files it includes are not read. Never throws.
std::optional<std::string> mainCheckout(std::string_view root, const FileInterface& files = FileInterface::real());

// The folder whose project `root` is: its main checkout when it is a linked worktree, else
// `root` as it is.
std::string project(std::string_view root, const FileInterface& files = FileInterface::real());

}  // namespace corvane::ProjectCheckout
