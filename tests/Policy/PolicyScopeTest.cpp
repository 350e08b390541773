#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Policy/PolicyScope.h"
#include "Policy/RulesListState.h"
#include "Support/GitWorktree.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

class PolicyScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileSystem::createDirectories(folder.file("home/.corvane"));
        FileSystem::createDirectories(folder.file("work/app"));
        FileSystem::createDirectories(folder.file("work/lib"));
        folder.write("work/notes.txt", "not a folder");
    }
    TemporaryFolder folder;
    std::string globalFile = folder.file("home/.corvane/policy.yaml");
};

PolicyScope project(std::string root) { return PolicyScope(PolicyScope::Project{std::move(root)}); }

TEST_F(PolicyScopeTest, ProjectNeedsAnExistingAbsoluteFolder) {
    struct Case {
        std::string name;
        std::string path;
        std::optional<PolicyScope> expected;
    };
    const Case cases[] = {
        {"folder", folder.file("work/app"), project(folder.file("work/app"))},
        {"spaces and trailing slash", " \u00A0" + folder.file("work/app/") + "\n ", project(folder.file("work/app"))},
        {"dot segments", folder.file("work/lib/../app/."), project(folder.file("work/app"))},
        {"relative", "work/app", std::nullopt},
        {"file", folder.file("work/notes.txt"), std::nullopt},
        {"missing", folder.file("work/gone"), std::nullopt},
        {"empty", "  ", std::nullopt},
        {"the global file's folder", folder.file("home/.corvane"), std::nullopt},
        {"the global file's folder, written another way", folder.file("home/./.corvane/"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PolicyScope::project(c.path, globalFile), c.expected);
    }
    // The home folder itself is a project like any other.
    EXPECT_EQ(PolicyScope::project(folder.file("home"), globalFile), project(folder.file("home")));
}

TEST_F(PolicyScopeTest, LabelsAndRoots) {
    EXPECT_EQ(PolicyScope::everywhere().label(), "Everywhere");
    EXPECT_EQ(PolicyScope::everywhere().projectRoot(), std::nullopt);
    EXPECT_EQ(project("/work/notch app").label(), "notch app");
    EXPECT_EQ(project("/work/notch app").projectRoot(), "/work/notch app");
    EXPECT_EQ(project("/").label(), "/");
}

TEST_F(PolicyScopeTest, CandidatesKeepFirstAppearancesOfValidFolders) {
    const std::string app = folder.file("work/app");
    const std::string lib = folder.file("work/lib");
    const std::vector<PolicyScope> scopes = PolicyScope::candidates(
        project(app), lib, {folder.file("work/gone"), app + "/", lib, folder.file("home/.corvane"), "relative"},
        globalFile);
    EXPECT_EQ(scopes, (std::vector<PolicyScope>{project(app), project(lib)}));

    EXPECT_EQ(PolicyScope::candidates(PolicyScope::everywhere(), std::nullopt, {lib, app}, globalFile),
              (std::vector<PolicyScope>{project(lib), project(app)}));
    EXPECT_TRUE(PolicyScope::candidates(PolicyScope::everywhere(), std::nullopt, {}, globalFile).empty());
}

// A session in a linked worktree of the project (Claude Code's "claude -w") offers the project:
// its rules go to the main checkout's file, and it is offered once beside the main checkout's.
TEST_F(PolicyScopeTest, ALinkedWorktreeIsOfferedAsItsMainCheckout) {
    const std::string app = *FileSystem::realPath(folder.file("work/app"));
    const testsupport::GitWorktree git =
        testsupport::layOutGitWorktree(folder, app, folder.file("work/app/.claude/worktrees/feature"));
    EXPECT_EQ(PolicyScope::project(git.worktree + "/", globalFile), project(app));
    EXPECT_EQ(PolicyScope::project(git.worktree, globalFile)->label(), "app");
    EXPECT_EQ(PolicyScope::candidates(PolicyScope::everywhere(), std::nullopt, {git.worktree, app}, globalFile),
              std::vector<PolicyScope>{project(app)});
}

TEST(RulesListStateTest, ParseFailureWinsThenExistenceThenEmptiness) {
    struct Case {
        RulesListFacts facts;
        RulesListState expected;
    };
    const Case cases[] = {
        {{.exists = false, .parseFailed = true, .isEmpty = false}, RulesListState::unreadable},
        {{.exists = true, .parseFailed = true, .isEmpty = true}, RulesListState::unreadable},
        {{.exists = true, .parseFailed = false, .isEmpty = true}, RulesListState::empty},
        {{.exists = true, .parseFailed = false, .isEmpty = false}, RulesListState::listing},
        {{.exists = false, .parseFailed = false, .isEmpty = true}, RulesListState::missing},
        {{.exists = false, .parseFailed = false, .isEmpty = false}, RulesListState::missing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rulesListState(c.facts), c.expected) << c.facts.exists << c.facts.parseFailed << c.facts.isEmpty;
    }
    // Facts left out are false: no file.
    EXPECT_EQ(rulesListState({}), RulesListState::missing);
    EXPECT_EQ(rulesListState({.exists = true}), RulesListState::listing);
}

}  // namespace
}  // namespace corvane
