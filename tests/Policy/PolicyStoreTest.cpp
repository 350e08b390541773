#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

#include "Foundation/Environment.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Json.h"
#include "Foundation/SystemError.h"
#include "Policy/PolicyFile.h"
#include "Policy/PolicyFolder.h"
#include "Policy/PolicyStore.h"
#include "Support/GitWorktree.h"
#include "Support/ManualClock.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using Kind = PolicyRuleKind;

mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// What was loaded, without the origins the rules carry (see OriginsNameTheFileAndTheRoot).
PolicyStore::LoadResult withoutOrigins(PolicyStore::LoadResult result) {
    for (std::vector<PolicyRule>* rules : {&result.policy.allow, &result.policy.deny, &result.policy.keptDeny}) {
        for (PolicyRule& rule : *rules) rule.origin.reset();
    }
    return result;
}

std::vector<PolicyRule> rules(std::initializer_list<std::string_view> texts) {
    std::vector<PolicyRule> result;
    for (std::string_view text : texts) result.push_back(PolicyRule::parse(text));
    return result;
}

// A store whose edits run `step` once the file's folder is open and checked, just before each
// write takes the file's name.
class SteppingInStore : public PolicyStore {
public:
    SteppingInStore(const PolicyStore& store, PolicyFolder::Hook step) : PolicyStore(store) {
        beforeWrite_.step = std::move(step);
    }
};

class PolicyStoreTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    PolicyStore store{folder.file("home/.corvane/policy.yaml")};
    std::string project = folder.file("work/app");
    std::string projectFile = folder.file("work/app/.corvane/policy.yaml");
};

TEST(PolicyStoreLocationTest, GlobalFileFollowsThePolicyHomeVariable) {
    struct Case {
        std::string name;
        MapEnvironment environment;
        std::string expected;
    };
    Case cases[] = {
        {"set", MapEnvironment{{"HOME", "/home/ada"}, {"CORVANE_POLICY_HOME", "/etc/corvane"}},
         "/etc/corvane/policy.yaml"},
        {"set empty", MapEnvironment{{"HOME", "/home/ada"}, {"CORVANE_POLICY_HOME", ""}}, "policy.yaml"},
        {"relative", MapEnvironment{{"HOME", "/home/ada"}, {"CORVANE_POLICY_HOME", "conf"}}, "conf/policy.yaml"},
        {"unset", MapEnvironment{{"HOME", "/home/ada"}}, "/home/ada/.corvane/policy.yaml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PolicyStore::defaultGlobalFilePath(c.environment), c.expected);
    }
    MapEnvironment noHome;
    noHome.setUserDatabaseHome("/var/home/ada");
    EXPECT_EQ(PolicyStore::defaultGlobalFilePath(noHome), "/var/home/ada/.corvane/policy.yaml");
}

TEST(PolicyStoreLocationTest, ProjectFileIsBelowTheRootAsGiven) {
    EXPECT_EQ(PolicyStore::projectFilePath("/work/app"), "/work/app/.corvane/policy.yaml");
    EXPECT_EQ(PolicyStore::projectFilePath("/work/app/"), "/work/app/.corvane/policy.yaml");
    EXPECT_EQ(PolicyStore::projectFilePath("/work/../app"), "/work/../app/.corvane/policy.yaml");
}

TEST_F(PolicyStoreTest, MissingFilesLoadAsTheEmptyPolicyWithoutProblems) {
    EXPECT_EQ(withoutOrigins(store.load(std::nullopt)), PolicyStore::LoadResult{});
    EXPECT_EQ(withoutOrigins(store.load(project)), PolicyStore::LoadResult{});
    EXPECT_FALSE(folder.exists("home"));
    EXPECT_FALSE(folder.exists("work"));

    // An empty file, or one of comments only, is an empty policy too, and no problem.
    folder.write("home/.corvane/policy.yaml", "");
    folder.write("work/app/.corvane/policy.yaml", "# nothing yet\n\n");
    EXPECT_EQ(withoutOrigins(store.load(project)), PolicyStore::LoadResult{});
}

TEST_F(PolicyStoreTest, ProjectPolicyMergesOverTheGlobalOne) {
    folder.write("home/.corvane/policy.yaml", std::string(PolicyStore::globalTemplate) + "  - Bash(rm *)\n");
    folder.write("work/app/.corvane/policy.yaml",
                 "ask_timeout: 0\n"
                 "allow:\n"
                 "  - Edit(/work/app/*)\n"
                 "deny:\n"
                 "  - Read(*.env)\n");

    Policy expected;
    expected.version = 1;
    expected.askTimeout = 0;
    expected.allow = rules({"Read", "Glob", "Grep", "Bash(git status)", "Bash(git diff)", "Bash(git diff *)",
                            "Bash(git log *)", "Edit(/work/app/*)"});
    expected.deny = rules({"Bash(rm *)", "Read(*.env)"});
    EXPECT_EQ(withoutOrigins(store.load(project)), (PolicyStore::LoadResult{expected, {}}));

    expected.askTimeout = 300;
    expected.allow.pop_back();
    expected.deny.pop_back();
    EXPECT_EQ(withoutOrigins(store.load(std::nullopt)), (PolicyStore::LoadResult{expected, {}}));
}

TEST_F(PolicyStoreTest, TheHomeFolderAsProjectReadsTheGlobalFileOnce) {
    folder.write("home/.corvane/policy.yaml", "allow:\n  - Read\n");
    const PolicyStore::LoadResult result = withoutOrigins(store.load(folder.file("home")));
    EXPECT_EQ(result.policy.allow, rules({"Read"}));
    EXPECT_TRUE(result.problems.empty());
}

TEST_F(PolicyStoreTest, AFileWithAProblemCountsAsEmptyAndIsReported) {
    const std::string valid = "allow:\n  - Edit(/work/app/*)\n";
    struct Case {
        std::string name;
        std::string global;
        std::string problem;
    };
    const Case cases[] = {
        {"tab", "version: 1\nallow:\n\t- Read\n", "line 3: tabs are not allowed, indent with spaces"},
        {"tab in a comment", "allow:\n  - Read # \tall files\n", "line 2: tabs are not allowed, indent with spaces"},
        {"truncated rule", "allow:\n  - Bash(git st", "line 2: `Bash(git st` — missing a closing bracket"},
        {"wrong type", "[\"Read\"]\n", "line 1: expected `key:` or `key: value`"},
        {"not UTF-8", "allow:\n  - Read(caf\xE9)\n",
         "read " + store.globalFilePath + ": Invalid or incomplete multibyte or wide character"},
    };
    folder.write("work/app/.corvane/policy.yaml", valid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("home/.corvane/policy.yaml", c.global);
        const PolicyStore::LoadResult result = withoutOrigins(store.load(project));
        EXPECT_EQ(result.policy.allow, rules({"Edit(/work/app/*)"}));
        EXPECT_EQ(result.problems, std::vector<std::string>{store.globalFilePath + ": " + c.problem});
        // Reading never changes the file.
        EXPECT_EQ(folder.read("home/.corvane/policy.yaml"), c.global);
    }
}

TEST_F(PolicyStoreTest, ProblemsComeInReadingOrder) {
    folder.write("home/.corvane/policy.yaml", "Allow:\n");
    folder.write("work/app/.corvane/policy.yaml", "version: one\n");
    EXPECT_EQ(withoutOrigins(store.load(project)).problems,
              (std::vector<std::string>{
                  store.globalFilePath + ": line 1: unknown key `Allow` (known: version, ask_timeout, allow, deny)",
                  projectFile + ": line 1: invalid value for `version`"}));
    EXPECT_EQ(withoutOrigins(store.loadFile(projectFile)).problems,
              std::vector<std::string>{projectFile + ": line 1: invalid value for `version`"});
}

// A linked worktree of the project ("git worktree add", "claude -w") holds the project's own
// file only as far as git carries it: not when the user keeps it out of git, an old one when a rule
// came after the last commit. The main checkout's file counts there too, between the global
// file and the worktree's own; a folder that only claims to be a worktree gets nothing of it.
TEST_F(PolicyStoreTest, ALinkedWorktreeKeepsItsMainCheckoutsRulesBeforeItsOwn) {
    const testsupport::GitWorktree git =
        testsupport::layOutGitWorktree(folder, project, folder.file("work/app/.claude/worktrees/feature"));
    folder.write("home/.corvane/policy.yaml", "version: 1\nask_timeout: 300\nallow:\n  - Read\ndeny:\n  - Bash(a)\n");
    folder.write(projectFile, "ask_timeout: 20\nallow:\n  - Bash(x)\ndeny:\n  - Bash(b)\n");
    EXPECT_EQ(withoutOrigins(store.load(git.worktree)),
              (PolicyStore::LoadResult{Policy{1, 20, rules({"Read", "Bash(x)"}), rules({"Bash(a)", "Bash(b)"})}, {}}));

    folder.write(git.worktree + "/.corvane/policy.yaml", "version: 2\nallow:\n  - Bash(y)\ndeny:\n  - Bash(c)\n");
    EXPECT_EQ(withoutOrigins(store.load(git.worktree)),
              (PolicyStore::LoadResult{
                  Policy{2, 20, rules({"Read", "Bash(x)", "Bash(y)"}), rules({"Bash(a)", "Bash(b)", "Bash(c)"})}, {}}));

    // A ".git" naming the worktree's entry, which does not name it back.
    const std::string forged = folder.file("work/forged");
    folder.write(forged + "/.git", "gitdir: " + git.entry + "\n");
    folder.write(forged + "/.corvane/policy.yaml", "deny:\n  - Bash(c)\n");
    EXPECT_EQ(withoutOrigins(store.load(forged)),
              (PolicyStore::LoadResult{Policy{1, 300, rules({"Read"}), rules({"Bash(a)", "Bash(c)"})}, {}}));
}

// Every rule tells its file, and a project's rule the root its relative paths are read in: the
// main checkout's for its file, read in a worktree of it.
TEST_F(PolicyStoreTest, OriginsNameTheFileAndTheRoot) {
    const testsupport::GitWorktree git =
        testsupport::layOutGitWorktree(folder, project, folder.file("work/app/.claude/worktrees/feature"));
    const std::string mainRoot = *FileSystem::realPath(project);
    const std::string ownFile = git.worktree + "/.corvane/policy.yaml";
    folder.write("home/.corvane/policy.yaml", "allow:\n  - Read\n");
    folder.write(projectFile, "deny:\n  - Read(secrets/*)\n");
    folder.write(ownFile, "allow:\n  - Bash(y)\n");

    const Policy policy = store.load(git.worktree).policy;
    using Origin = PolicyRule::Origin;
    ASSERT_EQ(policy.allow.size(), 2u);
    EXPECT_EQ(policy.allow[0].origin, (Origin{store.globalFilePath, std::nullopt}));
    EXPECT_EQ(policy.allow[1].origin, (Origin{ownFile, git.worktree}));
    ASSERT_EQ(policy.deny.size(), 1u);
    EXPECT_EQ(policy.deny[0].origin, (Origin{mainRoot + "/.corvane/policy.yaml", mainRoot}));
}

// Whatever becomes of a deny rule's file once a session has met it, the session keeps the rule;
// another session is judged by the files as they are.
TEST_F(PolicyStoreTest, ASessionKeepsEveryDenyRuleItMetWhateverBecomesOfItsFile) {
    const std::string rule = "Bash(touch denied*)";
    const std::string file = "version: 1\nallow:\n  - Bash(*)\ndeny:\n  - " + rule + "\n";
    struct Case {
        std::string name;
        std::function<void()> change;
        std::vector<std::string> problems;  // of the load after the change
    };
    const std::vector<Case> cases{
        {"rewritten without it", [&] { folder.write(projectFile, "allow:\n  - Bash(*)\n"); }, {}},
        {"removed", [&] { FileSystem::removeFile(projectFile); }, {}},
        {"its folder removed", [&] { FileSystem::removeTree(folder.file("work/app/.corvane")); }, {}},
        {"the project moved", [&] { FileSystem::renameFile(project, folder.file("work/app-moved")); }, {}},
        {"writable by others",
         [&] { ::chmod(projectFile.c_str(), 0666); },
         {projectFile + ": other users can change it (mode 0666): only its deny rules are used"}},
        {"writable by others and emptied",
         [&] {
             folder.write(projectFile, "");
             ::chmod(projectFile.c_str(), 0666);
         },
         {projectFile + ": other users can change it (mode 0666): only its deny rules are used"}},
        {"unreadable",
         [&] { folder.write(projectFile, "deny:\n\t- x\n"); },
         {projectFile + ": line 2: tabs are not allowed, indent with spaces"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (folder.exists("work/app-moved")) FileSystem::renameFile(folder.file("work/app-moved"), project);
        folder.write(projectFile, file);
        ::chmod(projectFile.c_str(), 0644);
        const std::string session = "session-" + c.name;
        EXPECT_EQ(withoutOrigins(store.load(project, session)).policy.deny, rules({rule}));

        c.change();
        const PolicyStore::LoadResult after = store.load(project, session);
        EXPECT_EQ(after.problems, c.problems);
        // Another user's file may add deny rules, but has none of its own here but the rule.
        const bool stillInFile = c.name == "writable by others";
        EXPECT_EQ(withoutOrigins(after).policy.deny, stillInFile ? rules({rule}) : rules({}));
        EXPECT_EQ(withoutOrigins(after).policy.keptDeny, stillInFile ? rules({}) : rules({rule}));
        ASSERT_EQ(after.policy.keptDeny.size() + after.policy.deny.size(), 1u);
        // Kept as it was met: with its file and root.
        const PolicyRule& kept = stillInFile ? after.policy.deny[0] : after.policy.keptDeny[0];
        EXPECT_EQ(kept.origin, (PolicyRule::Origin{projectFile, project}));

        EXPECT_EQ(withoutOrigins(store.load(project, "later " + session)).policy.keptDeny, rules({}));
    }
}

// Rules added count at once; a rule the user removes through the store is lifted at once, for
// every session, where one removed by hand holds until the session ends. A copy of the store (the
// bridge's) sees what the application's store lifts.
TEST_F(PolicyStoreTest, OnlyARemovalThroughTheStoreLiftsAKeptRule) {
    folder.write("home/.corvane/policy.yaml", "deny:\n  - Bash(global *)\n");
    folder.write(projectFile, "deny:\n  - Bash(a *)\n  - Bash(b *)\n");
    const PolicyStore bridge = store;
    EXPECT_EQ(withoutOrigins(bridge.load(project, "s1")).policy.deny,
              rules({"Bash(global *)", "Bash(a *)", "Bash(b *)"}));
    EXPECT_EQ(withoutOrigins(bridge.load(project, "s2")).policy.deny,
              rules({"Bash(global *)", "Bash(a *)", "Bash(b *)"}));

    folder.write(projectFile, "deny:\n  - Bash(c *)\n");
    folder.write("home/.corvane/policy.yaml", "deny:\n  - Bash(global *)\n  - Bash(b *)\n");
    EXPECT_EQ(withoutOrigins(bridge.load(project, "s1")).policy.deny,
              rules({"Bash(global *)", "Bash(b *)", "Bash(c *)"}));
    // The project file's "Bash(b *)" is kept beside the global file's, which is another rule.
    EXPECT_EQ(withoutOrigins(bridge.load(project, "s1")).policy.keptDeny, rules({"Bash(a *)", "Bash(b *)"}));

    folder.write(projectFile, "deny:\n  - Bash(c *)\n  - Bash(a  *)\n");
    EXPECT_TRUE(store.remove("Bash(a *)", Kind::deny, project));
    EXPECT_FALSE(store.remove("Bash(b *)", Kind::deny, project));
    for (const std::string session : {"s1", "s2"}) {
        SCOPED_TRACE(session);
        const Policy policy = withoutOrigins(bridge.load(project, session)).policy;
        EXPECT_EQ(policy.deny, rules({"Bash(global *)", "Bash(b *)", "Bash(c *)"}));
        EXPECT_EQ(policy.keptDeny, rules({"Bash(b *)"}));
    }
    // Removed from the global file through the store, a rule is lifted from it alone.
    EXPECT_TRUE(store.remove("Bash(b *)", Kind::deny, std::nullopt));
    EXPECT_EQ(withoutOrigins(bridge.load(project, "s1")).policy.keptDeny, rules({"Bash(b *)"}));
}

// A session is held to a rule its file dropped however many sessions start after it, each made
// by no more than a session start with a new id (or a call with none).
TEST_F(PolicyStoreTest, SessionsStartedLaterNeverPushOutARuleASessionKeeps) {
    folder.write("home/.corvane/policy.yaml", "deny:\n  - Bash(rm -rf /*)\n");
    folder.write(projectFile, "deny:\n  - Bash(touch denied*)\n");
    store.load(project, "s");
    folder.write(projectFile, "version: 1\n");
    for (int i = 0; i < 1100; ++i) store.load(project, "forged-" + std::to_string(i));
    EXPECT_EQ(withoutOrigins(store.load(project, "s")).policy.keptDeny, rules({"Bash(touch denied*)"}));
}

// A call made with a session's id from a folder of many deny rules leaves room for the rules the
// user adds later: reverted, such a rule still holds for the session.
TEST_F(PolicyStoreTest, ARuleTheUserAddsLaterHoldsWhateverTheSessionMetBefore) {
    std::string crafted = "deny:\n";
    for (int i = 0; i < 4100; ++i)
        crafted += "  - Bash(junk-" + std::to_string(i) + " " + std::string(100, 'j') + ")\n";
    folder.write("tmp/x/.corvane/policy.yaml", crafted);
    folder.write(projectFile, "version: 1\n");
    store.load(project, "s");
    store.load(folder.file("tmp/x"), "s");
    folder.write(projectFile, "deny:\n  - Bash(touch denied*)\n");
    store.load(project, "s");
    folder.write(projectFile, "version: 1\n");
    const std::vector<PolicyRule> kept = withoutOrigins(store.load(project, "s")).policy.keptDeny;
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back().text, "Bash(touch denied*)");
}

// Room is made first from sessions not judged for a day whose files, read as they are then, hold
// every rule they keep; a session kept to a rule its file dropped stays.
TEST_F(PolicyStoreTest, RoomIsMadeFirstFromIdleSessionsTheirFilesStillHold) {
    const auto clock = std::make_shared<ManualClock>(SystemClock().now());
    PolicyStore small{store.globalFilePath, ::geteuid(), PolicyFileCache(clock)};
    small.sessions = SessionDenyRules(16 * 1024);
    const std::string other = folder.file("work/other");
    folder.write(projectFile, "deny:\n  - Bash(touch denied*)\n");
    folder.write("work/other/.corvane/policy.yaml", "deny:\n  - Bash(curl *)\n");
    small.load(project, "kept");
    small.load(other, "held");
    folder.write(projectFile, "version: 1\n");
    clock->advance(SessionDenyRules::idleSeconds + 1);
    for (int i = 0; i < 200; ++i) small.load(other, "new-" + std::to_string(i));
    EXPECT_LE(small.sessions.bytes(), 16u * 1024u);
    EXPECT_EQ(withoutOrigins(small.load(project, "kept")).policy.keptDeny, rules({"Bash(touch denied*)"}));
    // Had it been kept, the session would be held to its rule in the project too.
    EXPECT_EQ(withoutOrigins(small.load(project, "held")).policy.keptDeny, rules({}));
    EXPECT_EQ(withoutOrigins(small.load(project, "new-10")).policy.keptDeny, rules({"Bash(curl *)"}));
}

TEST_F(PolicyStoreTest, EveryFileOfALinkedWorktreeIsCheckedAndReportedInReadingOrder) {
    const testsupport::GitWorktree git =
        testsupport::layOutGitWorktree(folder, project, folder.file("work/app/.claude/worktrees/feature"));
    const std::string mainFile = *FileSystem::realPath(project) + "/.corvane/policy.yaml";
    const std::string ownFile = git.worktree + "/.corvane/policy.yaml";
    folder.write("home/.corvane/policy.yaml", "allow:\n  - Read\n");
    folder.write(projectFile, "allow:\n  - Bash(*)\n");
    ::chmod(projectFile.c_str(), 0666);
    folder.write(ownFile, "allow:\n\t- Grep\n");

    const PolicyStore::LoadResult result = withoutOrigins(store.load(git.worktree));
    EXPECT_EQ(result.policy.allow, rules({"Read"}));
    EXPECT_EQ(result.problems, (std::vector<std::string>{
                                   mainFile + ": other users can change it (mode 0666): only its deny rules are used",
                                   ownFile + ": line 2: tabs are not allowed, indent with spaces"}));
}

// A rule written for a worktree of the project (a suggestion taken, an "always allow") goes where
// it judges every worktree and the main checkout alike: to the main checkout's file.
TEST_F(PolicyStoreTest, EditsForALinkedWorktreeGoToItsMainCheckoutsFile) {
    const testsupport::GitWorktree git =
        testsupport::layOutGitWorktree(folder, project, folder.file("work/app/.claude/worktrees/feature"));
    const std::string own = folder.write(git.worktree + "/.corvane/policy.yaml", "allow:\n  - Bash(y)\n");

    EXPECT_TRUE(store.writeTemplateIfMissing(git.worktree));
    EXPECT_EQ(folder.read(projectFile), PolicyStore::projectTemplate);
    EXPECT_TRUE(store.add("Bash(deploy *)", Kind::deny, git.worktree));
    EXPECT_EQ(folder.read(projectFile), std::string(PolicyStore::projectTemplate) + "\ndeny:\n  - Bash(deploy *)\n");
    EXPECT_TRUE(store.remove("Bash(deploy *)", Kind::deny, git.worktree));
    EXPECT_FALSE(store.remove("Bash(y)", Kind::allow, git.worktree));
    EXPECT_EQ(folder.read(own), "allow:\n  - Bash(y)\n");
    EXPECT_FALSE(folder.exists("home"));
}

TEST_F(PolicyStoreTest, AFolderInPlaceOfTheFileIsAProblem) {
    FileSystem::createDirectories(store.globalFilePath);
    const PolicyStore::LoadResult result = withoutOrigins(store.load(std::nullopt));
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_TRUE(result.problems[0].starts_with(store.globalFilePath + ": ")) << result.problems[0];
}

TEST_F(PolicyStoreTest, AddingToAMissingProjectFileCreatesItFromTheStarter) {
    EXPECT_TRUE(store.add("Bash(npm test)", Kind::allow, project));
    EXPECT_EQ(folder.read(projectFile), std::string(PolicyStore::projectTemplate) + "  - Bash(npm test)\n");
    EXPECT_EQ(FileSystem::fileMode(folder.file("work/app/.corvane")), mode_t{0700});
    EXPECT_EQ(FileSystem::fileMode(projectFile), defaultFileMode() & ~mode_t{022});
    EXPECT_FALSE(folder.exists("home"));

    EXPECT_EQ(withoutOrigins(store.load(project)).policy.allow, rules({"Bash(npm test)"}));
}

TEST_F(PolicyStoreTest, AddingToTheGlobalFileKeepsEveryOtherLine) {
    const std::string text = "# my own notes\nversion: 1\nallow:   # trusted\n  - Read\n\ncolour: blue\n";
    folder.write("home/.corvane/policy.yaml", text);
    EXPECT_TRUE(store.add("Bash(git  push *)", Kind::deny, std::nullopt));
    EXPECT_EQ(folder.read("home/.corvane/policy.yaml"), text + "\ndeny:\n  - Bash(git push *)\n");
}

TEST_F(PolicyStoreTest, AnAddThatChangesNothingDoesNotWrite) {
    folder.write("home/.corvane/policy.yaml", std::string(PolicyStore::globalTemplate));
    const std::string before = folder.read("home/.corvane/policy.yaml");
    ::chmod(store.globalFilePath.c_str(), 0640);
    EXPECT_FALSE(store.add("Bash(git diff  *)", Kind::allow, std::nullopt));
    EXPECT_FALSE(store.appendAllowRule("Read", std::nullopt));
    EXPECT_FALSE(store.add("Bash()", Kind::allow, std::nullopt));
    EXPECT_EQ(folder.read("home/.corvane/policy.yaml"), before);
    EXPECT_EQ(FileSystem::fileMode(store.globalFilePath), mode_t{0640});
}

// The user's own permission bits (a private 0600 policy, a group-shared one) survive an edit.
TEST_F(PolicyStoreTest, EditsKeepThePermissionBitsOfTheFile) {
    const mode_t own = defaultFileMode() == 0600 ? mode_t{0640} : mode_t{0600};
    folder.write("home/.corvane/policy.yaml", "allow:\n  - Read\n");
    ::chmod(store.globalFilePath.c_str(), own);
    EXPECT_TRUE(store.add("Grep", Kind::allow, std::nullopt));
    EXPECT_EQ(FileSystem::fileMode(store.globalFilePath), own);
    EXPECT_TRUE(store.remove("Read", Kind::allow, std::nullopt));
    EXPECT_EQ(FileSystem::fileMode(store.globalFilePath), own);
    EXPECT_EQ(folder.read("home/.corvane/policy.yaml"), "allow:\n  - Grep\n");
}

TEST_F(PolicyStoreTest, AnInvalidRuleStillLeavesTheStarterFile) {
    EXPECT_FALSE(store.add("(nothing)", Kind::allow, std::nullopt));
    EXPECT_EQ(folder.read("home/.corvane/policy.yaml"), PolicyStore::globalTemplate);
}

TEST_F(PolicyStoreTest, TheHomeFolderAsProjectEditsTheGlobalFileFromTheProjectStarter) {
    EXPECT_TRUE(store.appendAllowRule("Read", folder.file("home")));
    EXPECT_EQ(folder.read("home/.corvane/policy.yaml"), std::string(PolicyStore::projectTemplate) + "  - Read\n");
}

TEST_F(PolicyStoreTest, RemovingRewritesTheFileWithoutTheRule) {
    const std::string text =
        "allow:\n  - Read\n  - Bash(npm test) # mine\n  - Bash(npm  test)\ndeny:\n  - Bash(npm test)\n";
    folder.write("work/app/.corvane/policy.yaml", text);
    EXPECT_TRUE(store.remove("Bash(npm test)", Kind::allow, project));
    EXPECT_EQ(folder.read(projectFile), "allow:\n  - Read\ndeny:\n  - Bash(npm test)\n");
    EXPECT_FALSE(store.remove("Bash(npm test)", Kind::allow, project));
    EXPECT_FALSE(store.remove("Bash(", Kind::deny, project));
    EXPECT_EQ(folder.read(projectFile), "allow:\n  - Read\ndeny:\n  - Bash(npm test)\n");
}

// A file saved by another editor, with a byte-order mark and CR LF line ends, is edited in its
// own form: a listed rule is removed, none is added twice, new lines end as the others do.
TEST_F(PolicyStoreTest, EditsKeepAFilesByteOrderMarkAndLineEnds) {
    const std::string bom = "\xEF\xBB\xBF";
    folder.write("work/app/.corvane/policy.yaml", bom + "allow:\r\n  - Read\r\ndeny:\r\n  - Bash(rm -rf *)\r\n");
    EXPECT_FALSE(store.add("Bash(rm  -rf *)", Kind::deny, project));
    EXPECT_TRUE(store.remove("Read", Kind::allow, project));
    EXPECT_TRUE(store.add("Grep", Kind::allow, project));
    EXPECT_EQ(folder.read(projectFile), bom + "allow:\r\n  - Grep\r\ndeny:\r\n  - Bash(rm -rf *)\r\n");
    const PolicyStore::LoadResult result = withoutOrigins(store.load(project));
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(result.policy.allow, rules({"Grep"}));
    EXPECT_EQ(result.policy.deny, rules({"Bash(rm -rf *)"}));
}

TEST_F(PolicyStoreTest, ACanonicallyEquivalentRuleIsNotAddedTwiceAndIsRemoved) {
    const std::string text = "allow:\n  - Edit(/home/ana/caf\u00E9/*)\n";
    folder.write("work/app/.corvane/policy.yaml", text);
    EXPECT_FALSE(store.add("Edit(/home/ana/cafe\u0301/*)", Kind::allow, project));
    EXPECT_EQ(folder.read(projectFile), text);
    EXPECT_TRUE(store.remove("Edit(/home/ana/cafe\u0301/*)", Kind::allow, project));
    EXPECT_EQ(folder.read(projectFile), "allow:\n");
}

// A project file counts only when no other user could have written it: one that another user
// could change contributes only its deny rules (a deny can only tighten), is reported, and is
// never edited.
TEST_F(PolicyStoreTest, AProjectFileOthersCanChangeCountsOnlyItsDenyRules) {
    folder.write("home/.corvane/policy.yaml", "allow:\n  - Read\n");
    folder.write("work/app/.corvane/policy.yaml", "ask_timeout: 9\nallow:\n  - Bash(*)\ndeny:\n  - Bash(rm *)\n");
    ::chmod(projectFile.c_str(), 0666);

    const PolicyStore::LoadResult result = withoutOrigins(store.load(project));
    EXPECT_EQ(result.policy.allow, rules({"Read"}));
    EXPECT_EQ(result.policy.deny, rules({"Bash(rm *)"}));
    EXPECT_EQ(result.policy.askTimeout, std::nullopt);
    EXPECT_EQ(result.problems,
              std::vector<std::string>{projectFile +
                                       ": other users can change it (mode 0666): only its deny rules are used"});

    EXPECT_THROW(store.add("Grep", Kind::allow, project), UntrustedPolicyFile);
    EXPECT_THROW(store.remove("Bash(*)", Kind::allow, project), UntrustedPolicyFile);
    EXPECT_EQ(folder.read(projectFile), "ask_timeout: 9\nallow:\n  - Bash(*)\ndeny:\n  - Bash(rm *)\n");

    // Nothing is made inside a folder others can change either.
    ::unlink(projectFile.c_str());
    ::chmod(folder.file("work/app/.corvane").c_str(), 0777);
    EXPECT_THROW(store.add("Grep", Kind::allow, project), UntrustedPolicyFile);
    EXPECT_FALSE(folder.exists(projectFile));
}

// Another user who can write the project folder may give ".corvane" to another folder, or to a
// link to a folder of the user's own, between the check and the write: the edit then writes only
// into the folder it checked, and fails rather than take effect anywhere else.
TEST_F(PolicyStoreTest, AFolderSwappedDuringAnEditIsNeverWrittenThrough) {
    const std::string global = "allow:\n  - Read\n";
    const std::string own = "allow:\n  - Bash(npm test)\n";
    const std::string theirs = "deny:\n  - Bash(*)\n";
    folder.write("home/.corvane/policy.yaml", global);

    using Edit = std::function<void(const PolicyStore&, const std::string&)>;
    const Edit add = [](const PolicyStore& s, const std::string& root) { s.add("Bash(*)", Kind::allow, root); };
    const Edit remove = [](const PolicyStore& s, const std::string& root) {
        s.remove("Bash(npm test)", Kind::allow, root);
    };
    const Edit starter = [](const PolicyStore& s, const std::string& root) { s.writeTemplateIfMissing(root); };
    struct Case {
        std::string name;
        std::optional<std::string> file;  // the project's file before the edit
        Edit edit;
        bool link;  // a link to the user's own ".corvane", else another folder
    };
    const Case cases[] = {
        {"a rule added, a link swapped in", own, add, true},
        {"a rule added, another folder swapped in", own, add, false},
        {"a rule removed, a link swapped in", own, remove, true},
        {"a rule removed, another folder swapped in", own, remove, false},
        {"a rule added to a new file, a link swapped in", std::nullopt, add, true},
        {"the starter policy, a link swapped in", std::nullopt, starter, true},
        {"the starter policy, another folder swapped in", std::nullopt, starter, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = folder.file("work/case" + std::to_string(++number));
        const std::string dot = root + "/.corvane";
        const std::string checked = root + "/.checked";
        FileSystem::createDirectories(dot, 0700);
        if (c.file) folder.write(dot + "/policy.yaml", *c.file);

        bool swapped = false;
        const SteppingInStore swapping(store, [&] {
            if (std::exchange(swapped, true)) return;
            ASSERT_EQ(::rename(dot.c_str(), checked.c_str()), 0);
            if (c.link) {
                ASSERT_EQ(::symlink(folder.file("home/.corvane").c_str(), dot.c_str()), 0);
            } else {
                folder.write(dot + "/policy.yaml", theirs);
            }
        });
        try {
            c.edit(swapping, root);
            ADD_FAILURE() << "the edit went through";
        } catch (const UntrustedPolicyFile& error) {
            EXPECT_EQ(error.reason(), UntrustedPolicyFile::Reason::replacedDuringEdit);
            EXPECT_EQ(error.description(), "its folder " + dot + " was replaced during the edit: nothing was written");
        }
        EXPECT_TRUE(swapped);

        // Nothing reached the user's own folder behind the link, nor the folder put in its place.
        EXPECT_EQ(folder.read("home/.corvane/policy.yaml"), global);
        EXPECT_EQ(FileSystem::listFolder(folder.file("home/.corvane")), std::vector<std::string>{"policy.yaml"});
        if (!c.link) {
            EXPECT_EQ(folder.read(dot + "/policy.yaml"), theirs);
            EXPECT_EQ(FileSystem::listFolder(dot), std::vector<std::string>{"policy.yaml"});
        }
        // The folder checked is as it was, without a temporary file.
        EXPECT_EQ(FileSystem::listFolder(checked),
                  c.file ? std::vector<std::string>{"policy.yaml"} : std::vector<std::string>{});
        if (c.file) {
            EXPECT_EQ(folder.read(checked + "/policy.yaml"), *c.file);
        }
    }
}

// The starter policy goes only into a ".corvane" that counts; where the folder is one that others
// can change, another user's, or a link in a root others can change, nothing is written.
TEST_F(PolicyStoreTest, TheStarterPolicyIsWrittenOnlyIntoAFolderThatCounts) {
    using Reason = UntrustedPolicyFile::Reason;
    const uid_t me = ::geteuid();
    struct Case {
        std::string name;
        mode_t rootMode;
        mode_t folderMode;
        bool foreign;  // the folder is another user's
        bool link;     // ".corvane" is a link to a folder of the user's own
        Reason reason;
    };
    const Case cases[] = {
        {"a folder the group can change", 0755, 0775, false, false, Reason::writableByOthers},
        {"a folder anyone can change", 0755, 01777, false, false, Reason::writableByOthers},
        {"a folder of another user", 0755, 0755, true, false, Reason::foreignOwner},
        {"a link in a root the group can change", 0775, 0755, false, true, Reason::linkInSharedPlace},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "case" + std::to_string(++number);
        const std::string root = folder.file("work/" + name);
        const std::string target = c.link ? folder.file("mine/" + name) : root + "/.corvane";
        FileSystem::createDirectories(root, c.rootMode);
        FileSystem::createDirectories(target, c.folderMode);
        if (c.link) {
            ASSERT_EQ(::symlink(target.c_str(), (root + "/.corvane").c_str()), 0);
        }

        // As root the folder is given away; as anyone else the companion is said to run as
        // another user, so that the test's own folder is someone else's.
        PolicyStore checking = store;
        if (c.foreign && me == 0) {
            ASSERT_EQ(::chown(target.c_str(), 4242, static_cast<gid_t>(-1)), 0);
        } else if (c.foreign) {
            checking.userId = me + 1;
        }
        try {
            checking.writeTemplateIfMissing(root);
            ADD_FAILURE() << "the starter was written";
        } catch (const UntrustedPolicyFile& error) {
            EXPECT_EQ(error.reason(), c.reason);
        }
        EXPECT_EQ(FileSystem::listFolder(target), std::vector<std::string>{});
    }

    // A root the group can change gets a ".corvane" of the user's own, where the starter counts.
    const std::string root = folder.file("work/shared");
    FileSystem::createDirectories(root, 0775);
    EXPECT_TRUE(store.writeTemplateIfMissing(root));
    EXPECT_EQ(FileSystem::fileMode(root + "/.corvane"), mode_t{0700});
    EXPECT_EQ(withoutOrigins(store.load(root)), (PolicyStore::LoadResult{Policy{1, {}, {}, {}}, {}}));
}

// A link at a project's file is the user's own (no one else can write a folder that counts), and
// reading follows it wherever it leads; an edit follows it only to another name in the same
// folder, since out of it the file would be replaced in a place no check covers.
TEST_F(PolicyStoreTest, AnEditFollowsALinkAtAProjectFileOnlyWithinItsFolder) {
    folder.write("work/app/.corvane/local.yaml", "allow:\n  - Read\n");
    ASSERT_EQ(::symlink("local.yaml", projectFile.c_str()), 0);
    EXPECT_TRUE(store.add("Grep", Kind::allow, project));
    EXPECT_TRUE(store.remove("Read", Kind::allow, project));
    EXPECT_TRUE(FileSystem::isSymbolicLink(projectFile));
    EXPECT_EQ(folder.read("work/app/.corvane/local.yaml"), "allow:\n  - Grep\n");
    EXPECT_EQ(FileSystem::listFolder(folder.file("work/app/.corvane")),
              (std::vector<std::string>{"local.yaml", "policy.yaml"}));

    ASSERT_EQ(::unlink(projectFile.c_str()), 0);
    const std::string outside = folder.write("dotfiles/app.yaml", "allow:\n  - Read\n");
    ASSERT_EQ(::symlink(outside.c_str(), projectFile.c_str()), 0);
    EXPECT_EQ(withoutOrigins(store.load(project)), (PolicyStore::LoadResult{Policy{{}, {}, rules({"Read"}), {}}, {}}));
    for (const bool adding : {true, false}) {
        SCOPED_TRACE(adding ? "add" : "remove");
        try {
            adding ? store.add("Grep", Kind::allow, project) : store.remove("Read", Kind::allow, project);
            ADD_FAILURE() << "the file was edited";
        } catch (const UntrustedPolicyFile& error) {
            EXPECT_EQ(error.reason(), UntrustedPolicyFile::Reason::linkOutOfFolder);
            EXPECT_EQ(error.path(), projectFile);
            EXPECT_EQ(error.description(), "it is a link out of its folder: edit the file it leads to by hand");
        }
    }
    EXPECT_EQ(folder.read(outside), "allow:\n  - Read\n");
    EXPECT_EQ(FileSystem::listFolder(folder.file("dotfiles")), std::vector<std::string>{"app.yaml"});
}

// The global file is the user's own wherever it lives, and so is a project root whose file is it.
TEST_F(PolicyStoreTest, TheGlobalFileIsNeverRefused) {
    folder.write("home/.corvane/policy.yaml", "allow:\n  - Read\n");
    ::chmod(store.globalFilePath.c_str(), 0666);
    EXPECT_EQ(withoutOrigins(store.load(folder.file("home"))),
              (PolicyStore::LoadResult{Policy{{}, {}, rules({"Read"}), {}}, {}}));
}

// With a umask that lets the group write, the file the editor makes must still count.
TEST_F(PolicyStoreTest, ANewProjectFileIsWritableByItsOwnerOnly) {
    const mode_t previous = ::umask(002);
    const bool added = store.add("Bash(npm test)", Kind::allow, project);
    ::umask(previous);
    EXPECT_TRUE(added);
    EXPECT_EQ(FileSystem::fileMode(projectFile), mode_t{0644});
    EXPECT_EQ(withoutOrigins(store.load(project)),
              (PolicyStore::LoadResult{Policy{1, {}, rules({"Bash(npm test)"}), {}}, {}}));
}

TEST_F(PolicyStoreTest, RemovingFromAMissingFileCreatesNothing) {
    EXPECT_FALSE(store.remove("Read", Kind::allow, std::nullopt));
    EXPECT_FALSE(store.remove("Read", Kind::allow, project));
    EXPECT_FALSE(folder.exists("home"));
    EXPECT_FALSE(folder.exists("work"));
}

TEST_F(PolicyStoreTest, EditsOfAFileThatCannotBeReadThrow) {
    folder.write("home/.corvane/policy.yaml", "allow:\n  - Read(caf\xE9)\n");
    EXPECT_THROW(store.remove("Read", Kind::allow, std::nullopt), SystemError);
    EXPECT_THROW(store.add("Read", Kind::allow, std::nullopt), SystemError);
    EXPECT_EQ(folder.read("home/.corvane/policy.yaml"), "allow:\n  - Read(caf\xE9)\n");

    FileSystem::createDirectories(projectFile);
    EXPECT_THROW(store.remove("Read", Kind::allow, project), SystemError);
    EXPECT_THROW(store.add("Read", Kind::allow, project), SystemError);
}

TEST_F(PolicyStoreTest, AFolderThatCannotBeCreatedIsThrown) {
    folder.write("work/app", "a file where the project folder should be");
    EXPECT_THROW(store.add("Read", Kind::allow, project), SystemError);
    EXPECT_THROW(store.writeTemplateIfMissing(project), SystemError);
}

TEST_F(PolicyStoreTest, WritesTheStarterOnlyWhenTheFileIsMissing) {
    EXPECT_TRUE(store.writeGlobalTemplateIfMissing());
    EXPECT_EQ(folder.read("home/.corvane/policy.yaml"), PolicyStore::globalTemplate);
    EXPECT_EQ(FileSystem::fileMode(folder.file("home")), mode_t{0700});
    EXPECT_EQ(FileSystem::fileMode(folder.file("home/.corvane")), mode_t{0700});
    EXPECT_EQ(FileSystem::fileMode(store.globalFilePath), defaultFileMode());
    folder.write("home/.corvane/policy.yaml", "# edited\n");
    EXPECT_FALSE(store.writeTemplateIfMissing(std::nullopt));
    EXPECT_EQ(folder.read("home/.corvane/policy.yaml"), "# edited\n");

    EXPECT_TRUE(store.writeTemplateIfMissing(project));
    EXPECT_EQ(folder.read(projectFile), PolicyStore::projectTemplate);
    EXPECT_FALSE(store.writeTemplateIfMissing(project));
}

TEST_F(PolicyStoreTest, ALinkThatLeadsNowhereIsNeverReplacedByAStarter) {
    FileSystem::createDirectories(folder.file("home/.corvane"));
    ASSERT_EQ(::symlink(folder.file("dotfiles/policy.yaml").c_str(), store.globalFilePath.c_str()), 0);
    EXPECT_FALSE(store.writeGlobalTemplateIfMissing());
    EXPECT_TRUE(FileSystem::isSymbolicLink(store.globalFilePath));
}

TEST_F(PolicyStoreTest, ALinkThatLeadsNowhereIsAProblemNotAnEmptyFile) {
    // The policy it stands for (say, on a folder not mounted yet) may hold deny rules.
    FileSystem::createDirectories(folder.file("work/app/.corvane"));
    ASSERT_EQ(::symlink(folder.file("dotfiles/app.yaml").c_str(), projectFile.c_str()), 0);
    folder.write("home/.corvane/policy.yaml", "allow:\n  - Read\n");

    const PolicyStore::LoadResult result = withoutOrigins(store.load(project));
    EXPECT_EQ(result.policy.allow, rules({"Read"}));
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_TRUE(result.problems[0].starts_with(projectFile + ": ")) << result.problems[0];

    EXPECT_THROW(store.add("Grep", Kind::allow, project), SystemError);
    EXPECT_THROW(store.remove("Grep", Kind::allow, project), SystemError);
    EXPECT_TRUE(FileSystem::isSymbolicLink(projectFile));
    EXPECT_FALSE(folder.exists("dotfiles"));
}

TEST_F(PolicyStoreTest, EditsThroughALinkChangeTheFileItLeadsTo) {
    folder.write("dotfiles/corvane.yaml", "allow:\n  - Read\n");
    FileSystem::createDirectories(folder.file("home/.corvane"));
    ASSERT_EQ(::symlink("../../dotfiles/corvane.yaml", store.globalFilePath.c_str()), 0);

    EXPECT_TRUE(store.add("Grep", Kind::allow, std::nullopt));
    EXPECT_TRUE(FileSystem::isSymbolicLink(store.globalFilePath));
    EXPECT_EQ(folder.read("dotfiles/corvane.yaml"), "allow:\n  - Grep\n  - Read\n");

    EXPECT_TRUE(store.remove("Read", Kind::allow, std::nullopt));
    EXPECT_TRUE(FileSystem::isSymbolicLink(store.globalFilePath));
    EXPECT_EQ(folder.read("dotfiles/corvane.yaml"), "allow:\n  - Grep\n");
    EXPECT_EQ(FileSystem::listFolder(folder.file("home/.corvane")), std::vector<std::string>{"policy.yaml"});
    EXPECT_EQ(withoutOrigins(store.load(std::nullopt)).policy.allow, rules({"Grep"}));
}

TEST(PolicyStarterTest, TheStarterTextsParse) {
    Policy global;
    global.version = 1;
    global.askTimeout = 300;
    global.allow =
        rules({"Read", "Glob", "Grep", "Bash(git status)", "Bash(git diff)", "Bash(git diff *)", "Bash(git log *)"});
    TemporaryFolder folder;
    const PolicyStore store{folder.write("policy.yaml", PolicyStore::globalTemplate)};
    EXPECT_EQ(withoutOrigins(store.load(std::nullopt)), (PolicyStore::LoadResult{global, {}}));

    Policy project;
    project.version = 1;
    EXPECT_EQ(withoutOrigins(store.loadFile(folder.write("project.yaml", PolicyStore::projectTemplate))),
              (PolicyStore::LoadResult{project, {}}));
}

TEST(PolicyRuleKindTest, RawValuesAndLabels) {
    EXPECT_EQ(toString(PolicyRuleKind::allow), "allow");
    EXPECT_EQ(toString(PolicyRuleKind::deny), "deny");
    EXPECT_EQ(label(PolicyRuleKind::allow), "Allow");
    EXPECT_EQ(label(PolicyRuleKind::deny), "Deny");
    EXPECT_EQ(fromString<PolicyRuleKind>("deny"), PolicyRuleKind::deny);
    EXPECT_EQ(fromString<PolicyRuleKind>("Deny"), std::nullopt);
    EXPECT_EQ(allPolicyRuleKinds[0], PolicyRuleKind::allow);
    EXPECT_EQ(Json::encode(PolicyRuleKind::deny, JsonOutput{}), "\"deny\"");
    EXPECT_THROW(Json::decode<PolicyRuleKind>("\"Allow\""), DecodeError);
}

}  // namespace
}  // namespace corvane
