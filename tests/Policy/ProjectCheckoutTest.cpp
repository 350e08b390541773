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

using namespace std::string_literals;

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
        // A configuration that cannot be read tells nothing of a bare repository: the worktree
        // keeps its main checkout's rules.
        {"a repository without config, which git reads as not bare",
         [](const TemporaryFolder&, const testsupport::GitWorktree& git) {
             FileSystem::removeFile(git.main + "/.git/config");
             return git.worktree;
         },
         true},
        {"a config longer than is read",
         config("[core]\n\tbare = true\n#" + std::string(ProjectCheckout::maxConfigSize, 'x') + "\n"), true},
        {"a folder at config",
         [](const TemporaryFolder&, const testsupport::GitWorktree& git) {
             FileSystem::removeFile(git.main + "/.git/config");
             FileSystem::createDirectories(git.main + "/.git/config");
             return git.worktree;
         },
         true},
        {"a FIFO at config",
         [](const TemporaryFolder&, const testsupport::GitWorktree& git) {
             FileSystem::removeFile(git.main + "/.git/config");
             EXPECT_EQ(::mkfifo((git.main + "/.git/config").c_str(), 0600), 0);
             return git.worktree;
         },
         true},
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

// The main checkout's repository is bare only where git reads its "core.bare" as true. Where git
// reads it as false or finds it unset, and where git refuses the file or the value (every git
// command in the checkout and its worktrees then fails), the worktree keeps its main checkout's
// rules. What git says of each configuration below is what "git config --file config --type=bool
// --get core.bare" of git 2.39 printed for it: "true", "false", "unset" (exit status 1) or
// "error" (exit status 128, the line or the value refused).
TEST(ProjectCheckout, TheMainCheckoutIsBareOnlyWhereGitReadsItAsBare) {
    struct Case {
        const char* name;
        std::string config;
        std::string gitSays;
    };
    const std::vector<Case> cases = {
        {"\"bare\" true", "[core]\n\tbare = true\n"s, "true"},
        {"the name alone", "[core]\n\tbare\n"s, "true"},
        {"the name alone at the end of the file", "[core]\n\tbare"s, "true"},
        {"on the header's line", "[core] bare = 1\n"s, "true"},
        {"in capitals", "[CORE]\n\tBaRe = TRUE\n"s, "true"},
        {"without a blank or a line break", "[core]bare=yes"s, "true"},
        {"indented header", "  [core]\n  bare = true\n"s, "true"},
        {"after a byte order mark", "\xef\xbb\xbf[core]\n\tbare = true\n"s, "true"},
        {"with CR LF line ends", "[core]\r\n\tbare = true\r\n"s, "true"},
        {"quoted in part", "[core]\n\tbare = \"tr\"ue\n"s, "true"},
        {"continued onto the next line", "[core]\n\tbare = o\\\nn\n"s, "true"},
        {"continued onto an empty line", "[core]\n\tbare = on\\\n\n"s, "true"},
        {"a backslash at the end of the file", "[core]\n\tbare = true\\"s, "true"},
        {"a backslash in a comment continues nothing", "[core]\n\tbare = true # see \\\n[x]\n"s, "true"},
        {"1k", "[core]\n\tbare = 1k\n"s, "true"},
        {"0x1", "[core]\n\tbare = 0x1\n"s, "true"},
        {"-1", "[core]\n\tbare = -1\n"s, "true"},
        {"+1", "[core]\n\tbare = +1\n"s, "true"},
        {"octal 010", "[core]\n\tbare = 010\n"s, "true"},
        {"the largest int", "[core]\n\tbare = 2147483647\n"s, "true"},
        {"the smallest int git takes", "[core]\n\tbare = -2147483647\n"s, "true"},
        {"1g", "[core]\n\tbare = 1g\n"s, "true"},
        {"a quoted number after a blank", "[core]\n\tbare = \" 1\"\n"s, "true"},
        {"a quoted number after an escaped tab", "[core]\n\tbare = \"\\t1\"\n"s, "true"},
        {"a zero byte ends the value", "[core]\n\tbare=true\x00junk\n"s, "true"},
        {"after a subsection with an escaped quote", "[core \"a\\\"b\"]\n\tx = 1\n[core]\n\tbare = yes\n"s, "true"},
        {"the last setting wins", "[core]\n\tbare = false\n[core]\n\tbare = on\n"s, "true"},
        {"another name after it", "[core]\n\tbare = true\n\tbare2\n"s, "true"},
        {"\"bare\" false", "[core]\n\tbare = false\n"s, "false"},
        {"the last setting wins, false", "[core]\n\tbare = true\n[core]\n\tbare\n\tbare = no\n"s, "false"},
        {"an empty value", "[core]\n\tbare =\n"s, "false"},
        {"an empty quoted value", "[core]\n\tbare = \"\"\n"s, "false"},
        {"0", "[core]\n\tbare = 0\n"s, "false"},
        {"-0", "[core]\n\tbare = -0\n"s, "false"},
        {"0k", "[core]\n\tbare = 0k\n"s, "false"},
        {"Off", "[core]\n\tbare = Off\n"s, "false"},
        {"in a subsection, old style", "[core.sub]\n\tbare = true\n"s, "unset"},
        {"in a subsection", "[core \"x\"]\n\tbare = true\n"s, "unset"},
        {"in an empty subsection", "[core \"\"]\n\tbare = true\n"s, "unset"},
        {"in a section ending in a dot", "[core.]\n\tbare = true\n"s, "unset"},
        {"in another section", "[core]\n\tbare = false\n[remote \"origin\"]\n\tbare = true\n"s, "false"},
        {"a longer name", "[core]\n\tbare-x = true\n"s, "unset"},
        {"in a comment", "[core]\n\t#bare = true\n"s, "unset"},
        {"a header inside a continued value", "[alias]\n\tx = !echo \\\n[core]\n\tbare = true\n"s, "unset"},
        {"an unclosed header inside a continued value", "[core]\n\tbare = false\n[alias]\n\tx = !echo \\\n[weird\n"s,
         "false"},
        {"a continued value that ends in a header", "[core]\n\tbare = true\\\n[x]\n"s, "error"},
        {"a continued value that ends in a bracket", "[core]\n\tbare = \\\n[\n"s, "error"},
        {"a continued false before a header", "[core]\n\tbare = false\\\n[core]\n\tbare = true\n"s, "error"},
        {"a comment after the name alone", "[core]\n\tbare # c\n"s, "error"},
        {"a semicolon comment after the name alone", "[core]\n\tbare ; c\n"s, "error"},
        {"blanks inside the brackets", "[ core ]\n\tbare = true\n"s, "error"},
        {"a blank before the closing bracket", "[core ]\n\tbare = true\n"s, "error"},
        {"two closing brackets", "[core]]\n\tbare = true\n"s, "error"},
        {"a carriage return before =", "[core]\n\tbare\r= true\n"s, "error"},
        {"two equals signs", "[core]\n\tbare == true\n"s, "error"},
        {"a lone carriage return in the value", "[core]\n\tbare = tru\re\n"s, "error"},
        {"a vertical tab before the name", "[core]\n\x0b bare = true\n"s, "error"},
        {"a form feed before the name", "[core]\n\x0c bare = true\n"s, "error"},
        {"an unclosed quote at the end of the file", "[core]\n\tbare = tr\"ue"s, "error"},
        {"an unclosed quote", "[core]\n\tbare = \"true\n"s, "error"},
        {"an unknown escape", "[core]\n\tbare = \\q\n"s, "error"},
        {"an escaped quote", "[core]\n\tbare = t\\\"rue\n"s, "error"},
        {"an escaped tab", "[core]\n\tbare = \\ttrue\n"s, "error"},
        {"a quoted blank after it", "[core]\n\tbare = \"true\" \"\" \n"s, "error"},
        {"an unclosed header later", "[core]\n\tbare = true\n[broken\n"s, "error"},
        {"an empty header later", "[core]\n\tbare = true\n[]\n"s, "error"},
        {"a name starting with a digit later", "[core]\n\tbare = true\n1x = 2\n"s, "error"},
        {"a byte order mark later", "[core]\n\tbare = true\n\xef\xbb\xbf\n"s, "error"},
        {"a line break in a subsection", "[core \"a\\\nb\"]\n\tbare = yes\n"s, "error"},
        {"a bad value before it", "[core]\n\tbare = maybe\n\tbare = true\n"s, "error"},
        {"a bad value after it", "[core]\n\tbare = true\n\tbare = maybe\n"s, "error"},
        {"08", "[core]\n\tbare = 08\n"s, "error"},
        {"beyond int", "[core]\n\tbare = 2147483648\n"s, "error"},
        {"below int", "[core]\n\tbare = -2147483648\n"s, "error"},
        {"2g", "[core]\n\tbare = 2g\n"s, "error"},
        {"0x alone", "[core]\n\tbare = 0x\n"s, "error"},
        {"0xg", "[core]\n\tbare = 0xg\n"s, "error"},
        {"a sign alone", "[core]\n\tbare = -\n"s, "error"},
        {"a quoted number before a blank", "[core]\n\tbare = \"1 \"\n"s, "error"},
        {"a quoted blank", "[core]\n\tbare = \" \"\n"s, "error"},
        {"1kb", "[core]\n\tbare = 1kb\n"s, "error"},
        {"1.0", "[core]\n\tbare = 1.0\n"s, "error"},
        {"a fullwidth digit", "[core]\n\tbare = \xef\xbc\x91\n"s, "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const testsupport::GitWorktree git =
            testsupport::layOutGitWorktree(folder, folder.file("main"), folder.file("main/.claude/worktrees/feature"));
        folder.write(git.main + "/.git/config", c.config);
        const bool bare = c.gitSays == "true";
        EXPECT_EQ(ProjectCheckout::mainCheckout(git.worktree).has_value(), !bare) << "git says " << c.gitSays;
    }
}

}  // namespace
}  // namespace corvane
