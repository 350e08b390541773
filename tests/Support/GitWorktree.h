// A linked git worktree laid out by hand, byte for byte as "git worktree add" writes one, so that
// a test needs no git: the main checkout's ".git" folder with its "config" and the entry
// "worktrees/<name>" ("HEAD", "commondir" and "gitdir", which names the worktree's ".git" back),
// and the worktree's ".git" file naming that entry.
#pragma once

#include <string>

#include "Support/TemporaryFolder.h"

namespace corvane::testsupport {

struct GitWorktree {
    std::string main;      // the main checkout
    std::string worktree;  // the linked worktree
    std::string entry;     // its entry, "<main>/.git/worktrees/<name>"
};

// Makes `worktree` a linked worktree of `main` (absolute paths in `folder`); `main` becomes a
// checkout with a ".git" folder when it has none yet.
inline GitWorktree layOutGitWorktree(const TemporaryFolder& folder, const std::string& main,
                                     const std::string& worktree, const std::string& name = "feature") {
    const std::string entry = main + "/.git/worktrees/" + name;
    if (!folder.exists(main + "/.git/config")) {
        folder.write(main + "/.git/config",
                     "[core]\n\trepositoryformatversion = 0\n\tfilemode = true\n\tbare = false\n"
                     "\tlogallrefupdates = true\n");
        folder.write(main + "/.git/HEAD", "ref: refs/heads/main\n");
    }
    folder.write(entry + "/HEAD", "ref: refs/heads/" + name + "\n");
    folder.write(entry + "/commondir", "../..\n");
    folder.write(entry + "/gitdir", worktree + "/.git\n");
    folder.write(worktree + "/.git", "gitdir: " + entry + "\n");
    return {main, worktree, entry};
}

}  // namespace corvane::testsupport
