#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Path.h"
#include "Policy/ProjectCheckout.h"
#include "Support/GitWorktree.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

// What "git worktree add" wrote is a linked worktree of its main checkout; anything that does not
// fit at every step (a ".git" that names an entry which does not name it back, an entry that is
// no worktree's, a bare repository, a file too long to be git's) leaves the folder a project of
// its own, without ever waiting on what stands at ".git".
TEST(ProjectCheckout, ALinkedWorktreeIsItsMainCheckoutsProjectAndNothingElseIs) {
    struct Case {
        const char* name;
        // Changes the layout of a worktree "main/.claude/worktrees/feature" of "main"; gives the
        // folder asked about.
        std::function<std::string(const TemporaryFolder&, const testsupport::GitWorktree&)> change;
        bool linked;
    };
    const auto same = [](const TemporaryFolder&, const testsupport::GitWorktree& git) { return git.worktree; };
    const auto config = [](std::string text) {
        return [text](const TemporaryFolder& folder, const testsupport::GitWorktree& git) {
            folder.write(git.main + "/.git/config", text);
            return git.worktree;
        };
    };
    const std::vector<Case> cases = {
        {"as git writes it", same, true},
        {"with the relative paths git writes when asked to",
         [](const TemporaryFolder& folder, const testsupport::GitWorktree& git) {
             folder.write(git.worktree + "/.git", "gitdir: ../../../.git/worktrees/feature\n");
             folder.write(git.entry + "/gitdir", "../../../.claude/worktrees/feature/.git\n");
             return git.worktree;
         },
         true},
        {"named through a link and with a trailing slash",
         [](const TemporaryFolder& folder, const testsupport::GitWorktree& git) {
             EXPECT_EQ(::symlink(git.worktree.c_str(), folder.file("alias").c_str()), 0);
             return folder.file("alias/");
         },
         true},
        {"a forged .git naming an entry that names another folder back",
         [](const TemporaryFolder& folder, const testsupport::GitWorktree& git) {
             return Path::parent(folder.write("forged/.git", "gitdir: " + git.entry + "\n"));
         },
         false},
        {"an entry whose gitdir names nothing",
         [](const TemporaryFolder& folder, const testsupport::GitWorktree& git) {
             folder.write(git.entry + "/gitdir", folder.file("gone/.git") + "\n");
             return git.worktree;
         },
         false},
        {"an entry without gitdir",
         [](const TemporaryFolder&, const testsupport::GitWorktree& git) {
             FileSystem::removeFile(git.entry + "/gitdir");
             return git.worktree;
         },
         false},
        {"an entry that is no worktree's (a submodule's)",
         [](const TemporaryFolder& folder, const testsupport::GitWorktree& git) {
             const std::string module = git.main + "/.git/modules/feature";
             folder.write(module + "/commondir", "../..\n");
             folder.write(module + "/gitdir", git.worktree + "/.git\n");
             folder.write(git.worktree + "/.git", "gitdir: " + module + "\n");
             return git.worktree;
         },
         false},
        {"a commondir that leads to another git folder",
         [](const TemporaryFolder& folder, const testsupport::GitWorktree& git) {
             folder.write("other/.git/config", "[core]\n\tbare = false\n");
             folder.write(git.entry + "/commondir", folder.file("other/.git") + "\n");
             return git.worktree;
         },
         false},
        {"an entry without commondir",
         [](const TemporaryFolder&, const testsupport::GitWorktree& git) {
             FileSystem::removeFile(git.entry + "/commondir");
             return git.worktree;
         },
         false},
        {"a .git that does not start with \"gitdir: \"",
         [](const TemporaryFolder& folder, const testsupport::GitWorktree& git) {
             folder.write(git.worktree + "/.git", "gitdir:" + git.entry + "\n");
             return git.worktree;
         },
         false},
        {"a .git longer than git's",
         [](const TemporaryFolder& folder, const testsupport::GitWorktree& git) {
             folder.write(git.worktree + "/.git",
                          "gitdir: " + git.entry + std::string(ProjectCheckout::maxPathFileSize, '\n'));
             return git.worktree;
         },
         false},
        {"a FIFO at .git",
         [](const TemporaryFolder&, const testsupport::GitWorktree& git) {
             FileSystem::removeFile(git.worktree + "/.git");
             EXPECT_EQ(::mkfifo((git.worktree + "/.git").c_str(), 0600), 0);
             return git.worktree;
         },
         false},
        {"the main checkout itself, whose .git is a folder",
         [](const TemporaryFolder&, const testsupport::GitWorktree& git) { return git.main; }, false},
        {"a folder without .git",
         [](const TemporaryFolder& folder, const testsupport::GitWorktree&) {
             return Path::parent(folder.write("plain/README", ""));
         },
         false},
        {"a relative root", [](const TemporaryFolder&, const testsupport::GitWorktree&) { return std::string("main"); },
         false},
        {"a bare repository", config("[core]\n\tbare = true\n"), false},
        {"a bare repository, said another way", config("[Core]\n  BARE = Yes ; set by hand\n"), false},
        {"a bare repository, said by the name alone", config("[core]\n\tbare\n"), false},
        {"a bare repository, on the header's line", config("[core] bare = 1\n"), false},
        {"a repository made bare by a later line", config("[core]\n\tbare = false\n[core]\n\tbare = on\n"), false},
        {"a repository made non-bare by a later line", config("[core]\n\tbare = true\n\tbare = false\n"), true},
        {"\"bare\" in another section", config("[core]\n\tbare = false\n[remote \"origin\"]\n\tbare = true\n"), true},
        {"a repository without config",
         [](const TemporaryFolder&, const testsupport::GitWorktree& git) {
             FileSystem::removeFile(git.main + "/.git/config");
             return git.worktree;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const testsupport::GitWorktree git =
            testsupport::layOutGitWorktree(folder, folder.file("main"), folder.file("main/.claude/worktrees/feature"));
        const std::string root = c.change(folder, git);
        const std::optional<std::string> main = FileSystem::realPath(git.main);
        ASSERT_TRUE(main);
        EXPECT_EQ(ProjectCheckout::mainCheckout(root), c.linked ? main : std::nullopt);
        EXPECT_EQ(ProjectCheckout::project(root), c.linked ? *main : root);
    }
}

}  // namespace
}  // namespace corvane
