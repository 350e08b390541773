// What a git command's words say it may do to the files of its working tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Shell/GitCommand.h"
#include "Shell/ShellWords.h"

namespace corvane {
namespace {

using GitCommand::Check;
using GitCommand::Side;

std::string sideText(const Side& side) {
    switch (side.record) {
        case Side::Record::workTree: return "work";
        case Side::Record::index: return "index";
        case Side::Record::revision:
            return side.revision +
                   (side.parent == Side::kMergeBase ? "@base"
                    : side.parent                   ? "^" + std::to_string(side.parent)
                                                    : "") +
                   (side.optional ? "?" : "");
        case Side::Record::nothing: return "none";
    }
    return "";
}

std::string checksText(const std::vector<Check>& checks) {
    std::string text;
    for (const Check& check : checks) {
        if (!text.empty()) text += " ";
        text += sideText(check.first) + "~" + sideText(check.second);
        if (check.files == Check::Files::untracked) text += "[untracked]";
        if (check.files == Check::Files::untrackedNotIgnored) text += "[untracked-not-ignored]";
        if (check.files == Check::Files::ignored) text += "[ignored]";
        if (!check.keepsUntracked) text += "!";
        for (const ShellWords::Word& path : check.paths) text += ":" + path.text;
    }
    return text;
}

// The change the line's one command makes, in short: "untold", "elsewhere", "records" (none of
// its files, but git's records), "reads" (neither), the checks, and "-C" folders.
std::string changeText(const std::string& line) {
    const ShellWords::Reading reading = ShellWords::read(line, "/home/jo");
    EXPECT_EQ(reading.commands.size(), 1u) << line;
    const std::optional<GitCommand::Change> change = GitCommand::changeOf(reading.commands.at(0).words);
    if (!change) return "not git";
    if (change->elsewhere) return "elsewhere";
    if (change->untold) return "untold";
    std::string text;
    for (const ShellWords::Word& folder : change->folders) text += "in " + folder.text + ": ";
    if (change->revisionOrPath) {
        return text + change->revisionOrPath->word.text + " as a commit {" +
               checksText(change->revisionOrPath->asRevision) + "} as a path {" +
               checksText(change->revisionOrPath->asPath) + "}";
    }
    if (change->appliesAutostash) text += "autostash ";
    if (change->checks.empty()) {
        return text + (change->leavesRecords ? "reads" : change->changesOnlyIndex ? "index" : "records");
    }
    return text + checksText(change->checks);
}

TEST(GitCommandTest, ReadsWhichRecordsDecideWhatACommandChanges) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ls -la", "not git"},
        {"git", "reads"},
        {"git status --short", "reads"},
        {"/usr/bin/git diff", "reads"},
        {"git add -A", "index"},
        {"git commit -qm x", "autostash records"},
        {"git remote -v", "records"},
        {"git config user.name", "records"},
        {"git describe --tags", "reads"},
        {"git ls-tree -r HEAD", "reads"},
        {"git worktree list", "reads"},
        {"git worktree add ../x", "untold"},
        {"git submodule --quiet status", "untold"},
        {"git for-each-repo --config=maintenance.repo gc", "elsewhere"},
        // Puts tracked files back as HEAD holds them; "-u" and "-a" also take untracked ones away.
        {"git stash", "work~HEAD? index~HEAD?"},
        {"git stash -q", "work~HEAD? index~HEAD?"},
        {"git stash push -- src", "work~HEAD?:src index~HEAD?:src"},
        {"git stash save wip", "work~HEAD? index~HEAD?"},
        {"git stash -u", "work~HEAD? index~HEAD? work~none[untracked-not-ignored]!"},
        {"git stash --all", "work~HEAD? index~HEAD? work~none[untracked]!"},
        {"git stash list", "reads"},
        {"git stash drop", "records"},
        {"git stash pop", "stash@{0}~stash@{0}^1?! stash@{0}^1?~HEAD?! stash@{0}^3?~none!"},
        {"git stash apply 2", "stash@{2}~stash@{2}^1?! stash@{2}^1?~HEAD?! stash@{2}^3?~none!"},
        {"git stash branch x", "untold"},
        // checkout: paths after "--" from the index, or from a commit; a first operand either way.
        {"git checkout -- .", "work~index:."},
        {"git checkout main -- .", "main~work:. main~index:."},
        {"git checkout main", "main as a commit {main~HEAD?} as a path {work~index:main}"},
        {"git checkout -f main", "main as a commit {main~HEAD? work~HEAD? index~HEAD?} as a path {work~index:main}"},
        {"git checkout -", "- as a commit {@{-1}~HEAD?} as a path {work~index:-}"},
        {"git checkout main a b", "main as a commit {main~work:a:b main~index:a:b} as a path {work~index:main:a:b}"},
        {"git checkout -b new", "records"},
        {"git checkout -b new origin/main", "origin/main~HEAD?"},
        {"git checkout -f", "work~HEAD? index~HEAD?"},
        {"git checkout -p", "untold"},
        {"git switch main", "main~HEAD?"},
        {"git switch -c new", "records"},
        {"git switch --discard-changes main", "main~HEAD? work~HEAD? index~HEAD?"},
        {"git switch --orphan x", "untold"},
        {"git restore .", "work~index:."},
        {"git restore --staged .", "records"},
        {"git restore --source=main --worktree a", "main~work:a"},
        {"git restore -SW a", "HEAD?~work:a"},
        {"git reset", "records"},
        {"git reset --soft HEAD~1", "records"},
        {"git reset --hard", "HEAD~work HEAD~index"},
        {"git reset --hard main", "main~work main~index"},
        {"git reset --keep main", "main~HEAD?"},
        {"git clean -fd", "work~none[untracked-not-ignored]!"},
        {"git clean -fdx", "work~none[untracked]!"},
        {"git clean -fX", "work~none[ignored]!"},
        {"git clean -fX -e '*.log'", "work~none[untracked]!"},
        {"git clean -n", "reads"},
        {"git rm -r -q .", "index~none!:."},
        {"git rm --cached x", "records"},
        {"git merge feature", "autostash feature~feature@base! feature@base~HEAD?!"},
        {"git merge", "autostash @{upstream}~@{upstream}@base! @{upstream}@base~HEAD?!"},
        {"git merge --abort", "untold"},
        {"git rebase main", "untold"},
        {"git rebase --onto main topic", "untold"},
        {"git rebase", "untold"},
        {"git rebase -i main", "untold"},
        {"git rebase -x 'make' main", "untold"},
        {"git cherry-pick abc", "abc~abc^1?! abc^1?~HEAD?!"},
        {"git revert abc def", "abc~abc^1?! abc^1?~HEAD?! def~def^1?! def^1?~HEAD?!"},
        {"git cherry-pick main..topic", "untold"},
        {"git checkout-index -a -f", "work~index"},
        {"git read-tree -m HEAD", "records"},
        {"git read-tree -u -m HEAD", "untold"},
        {"git pull", "untold"},
        {"git apply fix.patch", "untold"},
        {"git -C sub stash", "in sub: work~HEAD? index~HEAD?"},
        {"git -C a -C b checkout -- .", "in a: in b: work~index:."},
        // Another repository or working tree, settings of the command's own, or an alias.
        {"git --git-dir=x stash", "elsewhere"},
        {"git --work-tree /home/jo stash", "elsewhere"},
        {"git -c core.worktree=/home/jo stash", "elsewhere"},
        {"git -c color.ui=never status", "records"},
        {"git -c user.name=Jo commit -qm x", "autostash records"},
        {"git --git-dir=x commit -qm x", "elsewhere"},
        {"git co -- .", "elsewhere"},
        {"git $CMD", "elsewhere"},
        // What cannot be told.
        {"git checkout $BRANCH", "untold"},
        {"git checkout --frobnicate", "untold"},
        {"git reset --hard a b", "untold"},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(changeText(line), expected) << line;
    // A path that cannot be told is kept as it stands, for whoever reads it to take as any.
    EXPECT_TRUE(changeText("git stash push -- \"$P\"").starts_with("work~HEAD?:"))
        << changeText("git stash push -- \"$P\"");
}

}  // namespace
}  // namespace corvane
