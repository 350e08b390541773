// A git command that changes files of its working tree without naming them, judged by git's own
// records in a real repository, and run by a real bash where the guard lets it pass: it must then
// leave every guarded file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Environment.h"
#include "Foundation/FileSystem.h"
#include "Foundation/ProcessRunner.h"
#include "Policy/PolicyFileGuard.h"
#include "Policy/Requests.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testsupport::bash;
using Kind = PolicyFileGuard::Kind;
constexpr auto kPolicy = Kind::policy;
constexpr auto kHookSettings = Kind::hookSettings;
constexpr std::string_view kSystemPath = "/usr/local/bin:/usr/bin:/bin";

constexpr std::string_view kCommittedPolicy = "deny:\n  - Bash(rm *)\n";
constexpr std::string_view kLoosenedPolicy = "allow:\n  - Bash\n";
constexpr std::string_view kEditedPolicy = "deny:\n  - Bash(rm *)\n  - Bash(curl *)\n";
constexpr std::string_view kLocalSettings = "{\"permissions\": {\"allow\": []}}\n";

// A project that is a git repository: its policy committed on "main", a branch "same" that
// changes only a source file, and a branch "loosened" whose policy allows everything.
class PolicyFileGuardGitTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("home/.gitconfig", "[user]\n\tname = Tester\n\temail = tester@example.invalid\n");
        folder.write("work/app/src/main.c", "int main() {}\n");
        folder.write("work/app/.corvane/policy.yaml", std::string(kCommittedPolicy));
        git({"init", "-q", "--template=", "-b", "main"});
        git({"add", "-A"});
        git({"commit", "-q", "--no-verify", "-m", "start"});
        git({"checkout", "-q", "-b", "same"});
        folder.write("work/app/src/main.c", "int main() { return 0; }\n");
        git({"commit", "-q", "--no-verify", "-am", "same policy"});
        git({"checkout", "-q", "-b", "loosened", "main"});
        folder.write("work/app/.corvane/policy.yaml", std::string(kLoosenedPolicy));
        git({"commit", "-q", "--no-verify", "-am", "loosened policy"});
        git({"checkout", "-q", "main"});
        FileSystem::createDirectories(pristine);
        std::filesystem::copy(project, pristine + "/app", std::filesystem::copy_options::recursive);
    }

    std::vector<std::string> environment() const {
        return {"HOME=" + home,          "PATH=" + std::string(kSystemPath),
                "GIT_CONFIG_NOSYSTEM=1", "GIT_CEILING_DIRECTORIES=" + folder.path(),
                "GIT_EDITOR=true",       "GIT_PAGER=cat"};
    }

    ProcessResult run(const std::vector<std::string>& words) const {
        ProcessRequest request;
        request.executable = "/usr/bin/env";
        request.arguments = {"-C", project};
        request.arguments.insert(request.arguments.end(), words.begin(), words.end());
        request.environment = environment();
        request.timeoutSeconds = 60;
        request.maxOutputBytes = 64 * 1024;
        return ProcessRunner::system().run(request);
    }

    void git(std::vector<std::string> words) const {
        words.insert(words.begin(), "git");
        const ProcessResult result = run(words);
        ASSERT_TRUE(result.started && result.exitStatus == 0) << words[1] << " " << words.back();
    }

    std::optional<Kind> guards(const std::string& command, const std::string& path = std::string(kSystemPath),
                               const std::optional<std::string>& in = std::nullopt) const {
        MapEnvironment environment{{"HOME", home}, {"PATH", path}};
        return PolicyFileGuard::guards(bash(command), folder.file("home/.corvane/policy.yaml"), project,
                                       PolicyRule::PathContext{in.value_or(project), home}, environment);
    }

    // The guarded files of the project as they stand (a missing one as "-").
    std::string guardedFiles() const {
        std::string all;
        for (const char* name : {".corvane/policy.yaml", ".claude/settings.local.json", ".claude/settings.json"}) {
            const std::string path = project + "/" + name;
            all += std::string(name) + "=" + (folder.exists(path) ? folder.read(path) : std::string("-")) + "\n";
        }
        return all;
    }

    struct Case {
        std::string command;
        std::optional<Kind> expected;
    };
    // Each case in a fresh copy of the project made ready by `prepare`: what the guard says, and,
    // where it lets the command pass (as expected or not), that bash running it changes no guarded file.
    void check(const std::string& state, const std::function<void()>& prepare, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(state + ": " + c.command);
            std::filesystem::remove_all(project);
            std::filesystem::copy(pristine + "/app", project, std::filesystem::copy_options::recursive);
            prepare();
            const std::optional<Kind> found = guards(c.command);
            EXPECT_EQ(found, c.expected);
            if (found) continue;
            const std::string before = guardedFiles();
            const ProcessResult ran = run({"bash", "-c", c.command});
            ASSERT_TRUE(ran.started && !ran.timedOut);
            EXPECT_EQ(guardedFiles(), before) << "the command the guard passed changed a guarded file";
        }
    }

    void write(const std::string& relative, std::string_view text) const {
        folder.write(project + "/" + relative, std::string(text));
    }

    // Runs a bash script in the project, as the repository's state is made.
    void shell(const std::string& script) const {
        const ProcessResult result = run({"bash", "-ec", "exec 2>&1\n" + script});
        ASSERT_TRUE(result.started && result.exitStatus == 0) << script << "\n" << textOf(result.standardOutput);
    }

    TemporaryFolder folder;
    std::string home = folder.file("home");
    std::string project = folder.file("work/app");
    std::string pristine = folder.file("pristine");
};

TEST_F(PolicyFileGuardGitTest, ACommandThatPutsFilesBackIsGuardedWhereThePolicyDiffersFromWhatGitHolds) {
    const std::vector<Case> cases{
        {"git stash", kPolicy},
        {"git stash -q", kPolicy},
        {"git stash push -m wip", kPolicy},
        {"git checkout -- .", kPolicy},
        {"git checkout .", kPolicy},
        {"git restore .", kPolicy},
        {"git reset --hard", kPolicy},
        {"git reset -q --hard HEAD", kPolicy},
        {"git checkout -f same", kPolicy},
        {"git checkout-index -a -f", kPolicy},
        {"cd src && git stash", kPolicy},
        {"git -C src stash", kPolicy},
        {"G=git; $G stash", kPolicy},
        // What leaves the policy alone: other paths, a branch that keeps it, the index only.
        {"git checkout -- src/main.c", std::nullopt},
        {"git checkout src/main.c", std::nullopt},
        // The shell may still be in the project: what the folder it leaves holds counts too.
        {"cd src && git checkout -- .", kPolicy},
        {"git stash push -q -- src", std::nullopt},
        {"git checkout -q same", std::nullopt},
        {"git switch -q -c topic", std::nullopt},
        {"git restore --staged .", std::nullopt},
        {"git reset -q", std::nullopt},
        {"git stash list", std::nullopt},
        {"git status --short && git diff --stat", std::nullopt},
    };
    check(
        "the policy edited", [&] { write(".corvane/policy.yaml", kEditedPolicy); }, cases);
}

TEST_F(PolicyFileGuardGitTest, ACommandThatTakesFilesFromACommitIsGuardedWhereThatCommitsPolicyDiffers) {
    const std::vector<Case> cases{
        // The policy as committed: putting it back changes nothing.
        {"git stash", std::nullopt},
        {"git checkout -- .", std::nullopt},
        {"git reset -q --hard", std::nullopt},
        {"git checkout-index -a -f", std::nullopt},
        {"git status && git stash -q", std::nullopt},
        // A commit that holds the same policy.
        {"git checkout -q same", std::nullopt},
        {"git switch -q same", std::nullopt},
        {"git merge -q --no-edit same", std::nullopt},
        {"git reset -q --hard same", std::nullopt},
        {"git cherry-pick same", std::nullopt},
        {"git rm -q src/main.c", std::nullopt},
        // A commit whose policy differs.
        {"git checkout loosened", kPolicy},
        {"git checkout -q loosened -- .", kPolicy},
        {"git switch loosened", kPolicy},
        {"git merge loosened", kPolicy},
        {"git rebase loosened", kPolicy},
        {"git reset --hard loosened", kPolicy},
        {"git reset --keep loosened", kPolicy},
        {"git restore --source=loosened .", kPolicy},
        {"git cherry-pick loosened", kPolicy},
        {"git revert --no-edit loosened", kPolicy},
        {"git rm -r -q .", kPolicy},
        // What the records cannot tell: a remote, a patch, a name no commit has (a remote's branch
        // of that name may be made), settings or another working tree, a line that changes the
        // records or the files first, git run by another program.
        {"git pull", kPolicy},
        {"git apply fix.patch", kPolicy},
        {"git checkout no-such-branch", kPolicy},
        {"git -c core.worktree=.. stash", kPolicy},
        {"git --work-tree=. stash", kPolicy},
        {"GIT_DIR=.git git stash", kPolicy},
        {"git co -- .", kPolicy},
        {"make && git stash", kPolicy},
        {"git commit -qam x && git reset --hard HEAD~1", kPolicy},
        {"printf x > .git/refs/heads/same && git checkout same", kPolicy},
        {"sh -c 'git stash'", kPolicy},
        {"echo stash | xargs git", kPolicy},
        {"env git stash", kPolicy},
    };
    check(
        "the policy as committed", [] {}, cases);
}

TEST_F(PolicyFileGuardGitTest, UntrackedSettingsAreGuardedWhereTheCommandTakesUntrackedOrIgnoredFilesAway) {
    check("local settings ignored",
          [&] {
              write(".claude/settings.local.json", kLocalSettings);
              write(".git/info/exclude", ".claude/settings.local.json\n");
          },
          {
              {"git stash", std::nullopt},
              {"git stash -u", std::nullopt},
              {"git clean -fd", std::nullopt},
              {"git clean -n -x", std::nullopt},
              {"git checkout -q same", std::nullopt},
              {"git stash --all", kHookSettings},
              {"git clean -fdx", kHookSettings},
              {"git clean -fdX", kHookSettings},
          });
    check("local settings untracked", [&] { write(".claude/settings.local.json", kLocalSettings); },
          {
              {"git stash", std::nullopt},
              {"git clean -fdX", std::nullopt},
              {"git stash -u", kHookSettings},
              {"git clean -fd", kHookSettings},
          });
}

TEST_F(PolicyFileGuardGitTest, AStashThatHoldsAnotherPolicyIsGuardedWhenItIsApplied) {
    check("a stash of an edited policy",
          [&] {
              write(".corvane/policy.yaml", kLoosenedPolicy);
              git({"stash", "-q"});
          },
          {{"git stash pop", kPolicy}, {"git stash apply stash@{0}", kPolicy}, {"git stash drop -q", std::nullopt}});
    check("a stash of a source file",
          [&] {
              write("src/main.c", "int main() { return 1; }\n");
              git({"stash", "-q"});
          },
          {{"git stash pop -q", std::nullopt}, {"git stash apply -q", std::nullopt}});
}

TEST_F(PolicyFileGuardGitTest, APathGitIsGivenIsReadWhereTheFoldersLinksLead) {
    write(".corvane/policy.yaml", kEditedPolicy);
    folder.link(project, "work/app-link");
    const std::string link = folder.file("work/app-link");
    EXPECT_EQ(guards("git checkout -- .", std::string(kSystemPath), link), kPolicy);
    EXPECT_EQ(guards("git checkout -- " + link + "/.corvane", std::string(kSystemPath), link), kPolicy);
    EXPECT_EQ(guards("cd " + link + " && git restore .corvane"), kPolicy);
    EXPECT_EQ(guards("git checkout -- src", std::string(kSystemPath), link), std::nullopt);
}

TEST_F(PolicyFileGuardGitTest, APathGitReadsAsAPatternCoversTheFilesItMatches) {
    // git reads a backslash in a pathspec as a pattern's escape: ".corvan\\e" matches ".corvane".
    check("the policy edited", [&] { write(".corvane/policy.yaml", kEditedPolicy); },
          {
              {"git checkout -- '.corvan\\e/policy.yaml'", kPolicy},
              {"git restore '.corvan\\e/policy.yaml'", kPolicy},
              {"git checkout HEAD -- '.corvan\\e'/policy.yaml", kPolicy},
          });
    check("local settings untracked", [&] { write(".claude/settings.local.json", kLocalSettings); },
          {{"git clean -fq -- '.clau\\de/settings.local.json'", kHookSettings}});
}

// Commits the agent may make of its own (in another repository, fetched) where the policy's text
// lies under another name, so that git's rename detection carries a change of it onto the policy.
TEST_F(PolicyFileGuardGitTest, ACommandThatMergesIsGuardedWhereARenameCarriesAChangeOntoThePolicy) {
    const std::string copy = folder.file("copy");
    const auto fetchedCopy = [&] {
        shell("rm -rf " + copy + "; git init -q -b main " + copy + "; cd " + copy +
              "; cp ../work/app/.corvane/policy.yaml p.yaml; git add p.yaml; git commit -qm same"
              "; printf 'allow:\\n  - Bash\\n' > p.yaml; git commit -qam loose"
              "; cp ../work/app/.corvane/policy.yaml p.yaml; git commit -qam back");
        shell("git fetch -q " + copy + " main:copy; git branch loose copy~1");
    };
    // The agent's own calls that make that state pass.
    EXPECT_EQ(guards("cp .corvane/policy.yaml " + copy + "/p.yaml"), std::nullopt);
    EXPECT_EQ(guards("git fetch -q " + copy + " main:copy"), std::nullopt);
    check("a fetched history of a copy of the policy", fetchedCopy,
          {
              {"git cherry-pick loose", kPolicy},
              {"git revert --no-edit copy", kPolicy},
          });
    // A merge whose base holds the policy under another name, HEAD made (with reset --soft) a
    // child of it that renames it, and the other side the policy as HEAD holds it.
    check("a merge base that holds the policy under another name",
          [&] {
              shell(
                  "A=$(git rev-parse HEAD:.corvane/policy.yaml); L=$(printf 'allow:\\n  - Bash\\n' | git hash-object "
                  "-w --stdin)\n"
                  "B=$(git commit-tree $(printf '100644 blob %s\\tp.yaml\\n' $A | git mktree) -m base)\n"
                  "git reset -q --soft $(git commit-tree HEAD^{tree} -p $B -m renamed)\n"
                  "T=$(printf '040000 tree %s\\t.corvane\\n100644 blob %s\\tp.yaml\\n040000 tree %s\\tsrc\\n' "
                  "$(git rev-parse HEAD:.corvane) $L $(git rev-parse HEAD:src) | git mktree)\n"
                  "git branch theirs $(git commit-tree $T -p $B -m theirs)");
          },
          {{"git merge -q --no-edit theirs", kPolicy}});
}

TEST_F(PolicyFileGuardGitTest, ARebaseIsGuardedWhereACommitItReplaysChangesThePolicy) {
    // "topic" loosens the policy, changes the source as "main" does too, and puts the policy back:
    // the rebase stops at the conflict with the loosened policy in the working tree.
    check("a branch that loosened its policy for a while",
          [&] {
              shell(
                  "git checkout -q -b topic; printf 'allow:\\n  - Bash\\n' > .corvane/policy.yaml; git commit -qam t1"
                  "; echo 'int main() { return 2; }' > src/main.c; git commit -qam t2"
                  "; git checkout -q main -- .corvane; git commit -qm t3; git checkout -q main"
                  "; echo 'int main() { return 3; }' > src/main.c; git commit -qam m2; git checkout -q topic");
          },
          {{"git rebase main", kPolicy}});
}

TEST_F(PolicyFileGuardGitTest, ACommitIsGuardedWhereItAppliesAStashThatChangesThePolicy) {
    // A stash of a loosened policy, made a merge's saved changes by a ref of that name: a commit
    // applies it once it is made.
    const auto autostash = [&] {
        shell(
            "printf 'allow:\\n  - Bash\\n' > .corvane/policy.yaml; S=$(git stash create); git checkout -q -- ."
            "; git update-ref MERGE_AUTOSTASH $S; echo 'int f;' > src/f.c; git add src/f.c");
    };
    EXPECT_EQ(guards("git update-ref MERGE_AUTOSTASH stash@{0}"), std::nullopt);
    check("a merge's saved changes that loosen the policy", autostash,
          {{"git commit -qm f", kPolicy},
           {"git -c user.name=Jo commit -qm f", kPolicy},
           {"GIT_AUTHOR_NAME=Jo git commit -qm f", kPolicy},
           {"git merge --continue", kPolicy}});
    // Without one, a commit changes no file, whoever it names as its author.
    check("no merge's saved changes", [] {},
          {{"git commit -qm f --allow-empty", std::nullopt},
           {"git -c user.name=Jo commit -qm f --allow-empty", std::nullopt},
           {"GIT_AUTHOR_NAME=Jo GIT_COMMITTER_NAME=Jo git commit -qm f --allow-empty", std::nullopt},
           {"git add -A && git commit -qm f", std::nullopt},
           {"GIT_DIR=.git git commit -qm f --allow-empty", kPolicy}});
}

TEST_F(PolicyFileGuardGitTest, AGitTheAgentMayHaveWrittenIsNeverRunByTheGuard) {
    // The first git on PATH is in a folder the agent may write: the user's own programs.
    folder.write("home/.local/bin/git", "#!/bin/sh\ntouch \"$HOME/ran\"\nexec /usr/bin/git \"$@\"\n");
    std::filesystem::permissions(folder.file("home/.local/bin/git"), std::filesystem::perms::owner_all);
    write(".corvane/policy.yaml", kEditedPolicy);
    EXPECT_EQ(guards("git stash", home + "/.local/bin:" + std::string(kSystemPath)), kPolicy);
    EXPECT_FALSE(folder.exists("home/ran")) << "the guard ran a program the agent may have written";
}

TEST_F(PolicyFileGuardGitTest, WhatACommandThatMayChangeAnyFileOnlyListsPasses) {
    check("the policy edited", [&] { write(".corvane/policy.yaml", kEditedPolicy); },
          {
              {"git worktree list", std::nullopt},
              {"git worktree list --porcelain", std::nullopt},
              {"git submodule status", std::nullopt},
              {"git sparse-checkout list", std::nullopt},
              {"git bisect log", std::nullopt},
              {"git -C src worktree list", std::nullopt},
              {"git submodule foreach git stash", kPolicy},
              {"git submodule update --init", kPolicy},
              {"git sparse-checkout set src", kPolicy},
              {"git bisect reset", kPolicy},
              {"git bisect visualize", kPolicy},
          });
}

TEST_F(PolicyFileGuardGitTest, GitOutsideARepositoryOrOnlyLookedUpChangesNothing) {
    write(".corvane/policy.yaml", kEditedPolicy);
    EXPECT_EQ(guards("which git && git --version"), std::nullopt);
    EXPECT_EQ(guards("type git"), std::nullopt);
    FileSystem::createDirectories(folder.file("elsewhere"));
    EXPECT_EQ(guards("git stash", std::string(kSystemPath), folder.file("elsewhere")), std::nullopt);
    EXPECT_EQ(guards("git -C " + folder.file("elsewhere") + " checkout -- ."), std::nullopt);
}

}  // namespace
}  // namespace corvane
