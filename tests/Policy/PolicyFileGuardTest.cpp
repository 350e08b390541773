#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/FileSystem.h"
#include "Policy/PolicyEngine.h"
#include "Policy/PolicyFileGuard.h"
#include "Policy/Requests.h"
#include "Support/GitWorktree.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testsupport::bare;
using testsupport::bash;
using testsupport::request;
using Allow = PolicyVerdict::Allow;
using Deny = PolicyVerdict::Deny;
using Ask = PolicyVerdict::Ask;

const PolicyVerdict kGuarded = Ask{std::string(PolicyFileGuard::reason), true};

// Rules that approve every edit and every command: only the guard stands between the agent and
// its own policy.
constexpr std::string_view kAllowEverything =
    "allow:\n"
    "  - Read\n"
    "  - Grep\n"
    "  - Write\n"
    "  - Edit\n"
    "  - MultiEdit\n"
    "  - NotebookEdit\n"
    "  - Bash\n"
    "deny:\n"
    "  - Bash(rm *)\n";

class PolicyFileGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("work/app/src/main.c", "int main() {}\n");
        FileSystem::createDirectories(folder.file("work/app/.corvane"));
        FileSystem::createDirectories(folder.file("work/other"));
        FileSystem::createDirectories(folder.file("shared-policy"));
        folder.link(".corvane", "work/app/notes");
        folder.link(folder.file("shared-policy"), "work/other/.corvane");
    }

    struct Case {
        std::string name;
        PermissionRequest request;
        PolicyVerdict expected;
    };
    void check(const PolicyEngine& judge, const std::vector<Case>& cases,
               const std::optional<std::string>& projectRoot) const {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(judge.plan(c.request, projectRoot).verdict, c.expected);
        }
    }

    TemporaryFolder folder;
    std::string home = folder.file("home");
    std::string project = folder.file("work/app");
};

TEST_F(PolicyFileGuardTest, AnEditOrCommandThatWouldChangeAProjectsPolicyIsAskedWhateverTheAllowRulesSay) {
    folder.write("home/.corvane/policy.yaml", kAllowEverything);
    const PolicyEngine engine{PolicyStore{folder.file("home/.corvane/policy.yaml")}, home};
    const std::string file = project + "/.corvane/policy.yaml";
    check(engine,
          {
              {"a relative path", request("Write", ".corvane/policy.yaml"), kGuarded},
              {"an absolute path", request("Edit", file), kGuarded},
              {"several edits", request("MultiEdit", file), kGuarded},
              {"a notebook", request("NotebookEdit", project + "/.corvane/notes.ipynb"), kGuarded},
              {"the folder itself", request("Write", project + "/.corvane"), kGuarded},
              {"a parent step", request("Write", "src/../.corvane/policy.yaml"), kGuarded},
              {"another letter case", request("Write", ".Corvane/policy.yaml"), kGuarded},
              {"through a link to the folder", request("Write", "notes/policy.yaml"), kGuarded},
              {"another checkout's", request("Write", folder.file("work/main/.corvane/policy.yaml")), kGuarded},
              {"the global file from home", request("Write", "~/.corvane/policy.yaml"), kGuarded},
              {"the global file", request("Edit", home + "/.corvane/policy.yaml"), kGuarded},

              {"a shell writing it", bash("printf 'allow:\\n  - Bash\\n' > .corvane/policy.yaml"), kGuarded},
              {"a shell editing it in place", bash("sed -i 's/deny:/denied:/' .corvane/policy.yaml"), kGuarded},
              {"a shell going into the folder", bash("cd .corvane && printf x > policy.yaml"), kGuarded},
              {"a quoted name", bash("printf x > '.corvane'/policy.yaml"), kGuarded},
              {"a name in two quoted parts", bash("printf x > \".cor\"\"vane/policy.yaml\""), kGuarded},
              {"a backslash in the name", bash("printf x > .cor\\vane/policy.yaml"), kGuarded},
              {"a name split over two lines", bash("printf x > .cor\\\nvane/policy.yaml"), kGuarded},
              {"a quoted name with escapes", bash("printf x > $'.corvane'/policy.yaml"), kGuarded},
              {"the global folder's variable", bash("printf x > \"$CORVANE_POLICY_HOME/policy.yaml\""), kGuarded},
              {"the global file from home in a shell", bash("cp /tmp/p ~/.corvane/policy.yaml"), kGuarded},
              {"the folder restored from git", bash("git checkout -- .corvane"), kGuarded},
              {"a pattern for the folder", bash("printf x > .corv?ne/policy.yaml"), kGuarded},
              {"a pattern of a few letters", bash("cat x > .c*/policy.yaml"), kGuarded},
              {"a bracketed pattern", bash("cp x '.[c]orvane'/policy.yaml"), kGuarded},
              {"a pattern in home", bash("cp x ~/.corv*/policy.yaml"), kGuarded},
              // The guard comes before the risk floor: the reason says what the call would change.
              {"a risky command", bash("sudo tee .corvane/policy.yaml"), kGuarded},
              {"another tool running a command",
               request("Monitor", "printf x > .corvane/policy.yaml", "printf x > .corvane/policy.yaml"), kGuarded},
              // A deny rule still comes first.
              {"a denied command", bash("rm .corvane/policy.yaml"), Deny{"Bash(rm *)"}},

              {"reading it", request("Read", ".corvane/policy.yaml"), Allow{"Read"}},
              {"reading the global file", request("Read", "~/.corvane/policy.yaml"), Allow{"Read"}},
              {"searching", bare("Grep"), Allow{"Grep"}},
              {"an ordinary write", request("Write", "src/main.c"), Allow{"Write"}},
              {"a file of a similar name", request("Write", ".corvanerc"), Allow{"Write"}},
              {"a folder of a similar name", request("Edit", project + "/corvane/policy.yaml"), Allow{"Edit"}},
              {"an ordinary command", bash("git status"), Allow{"Bash"}},
              {"a command naming a similar file", bash("cat ~/.corvanerc lib.corvane"), Allow{"Bash"}},
              {"a command naming a similar variable", bash("echo $HOME_CORVANE $CORVANE_POLICY"), Allow{"Bash"}},
              // The shell's "*" matches no leading ".": these patterns never reach a policy folder.
              {"a pattern of every visible file", bash("ls * src/*.c"), Allow{"Bash"}},
              {"a pattern of other dot-files", bash("ls .git* .c?rvanerc"), Allow{"Bash"}},
          },
          project);
    // A project whose ".corvane" leads elsewhere: that place is its policy folder too.
    check(engine,
          {
              {"where the folder leads", request("Write", folder.file("shared-policy/policy.yaml")), kGuarded},
              {"where the folder leads, in a shell", bash("cp x " + folder.file("shared-policy") + "/"), kGuarded},
              {"beside that folder", request("Write", folder.file("shared-policy-old/policy.yaml")), Allow{"Write"}},
          },
          folder.file("work/other"));
    // A linked worktree of that project is judged by the project's file too, wherever it leads.
    testsupport::layOutGitWorktree(folder, folder.file("work/other"), folder.file("work/other-feature"));
    check(engine,
          {
              {"where the main checkout's folder leads", request("Write", folder.file("shared-policy/policy.yaml")),
               kGuarded},
              {"an ordinary write", request("Write", "src/main.c"), Allow{"Write"}},
          },
          folder.file("work/other-feature"));
}

TEST_F(PolicyFileGuardTest, TheGlobalFilesFolderIsGuardedWhereverTheVariableNamesIt) {
    MapEnvironment environment{{"CORVANE_POLICY_HOME", home + "/policies"}, {"HOME", home}};
    const std::string global = PolicyStore::defaultGlobalFilePath(environment);
    ASSERT_EQ(global, home + "/policies/policy.yaml");
    folder.write("home/dotfiles/corvane.yaml", kAllowEverything);
    FileSystem::createDirectories(folder.file("home/policies"));
    folder.link("../dotfiles/corvane.yaml", "home/policies/policy.yaml");
    folder.link(home + "/policies", "work/app/pol");
    const PolicyEngine engine{PolicyStore{global}, home};
    check(engine,
          {
              {"the file", request("Write", global), kGuarded},
              {"another file in its folder", request("Write", home + "/policies/notes.txt"), kGuarded},
              {"from home", request("Edit", "~/policies/policy.yaml"), kGuarded},
              {"through a link to the folder", request("Write", "pol/policy.yaml"), kGuarded},
              {"where the file's link leads", request("Edit", home + "/dotfiles/corvane.yaml"), kGuarded},
              {"the default folder still", request("Write", "~/.corvane/policy.yaml"), kGuarded},
              {"a shell naming the folder", bash("cp /tmp/p " + home + "/policies/policy.yaml"), kGuarded},
              {"a shell naming it from home", bash("cp /tmp/p ~/policies/policy.yaml"), kGuarded},
              {"a shell naming it from $HOME", bash("cp /tmp/p \"$HOME/policies/policy.yaml\""), kGuarded},
              {"a shell naming it from ${HOME}", bash("cp /tmp/p ${HOME}/policies"), kGuarded},
              {"a shell naming where the file leads", bash("vi ~/dotfiles/corvane.yaml"), kGuarded},
              {"a shell naming it with idle steps", bash("cp /tmp/p ~/policies/.//policy.yaml"), kGuarded},
              {"a shell naming it from the working folder", bash("cp /tmp/p ../../home/policies/"), kGuarded},
              {"a shell naming it in a list", bash("cp /tmp/p --target-directory=$HOME/policies"), kGuarded},
              {"a pattern for its folder", bash("cp /tmp/p ~/pol*/policy.yaml"), kGuarded},
              {"a pattern for the file", bash("cp /tmp/p ~/policies/pol?cy.yaml"), kGuarded},

              {"reading it", request("Read", global), Allow{"Read"}},
              {"a folder of a similar name", request("Write", home + "/policies-old/policy.yaml"), Allow{"Write"}},
              {"a shell naming a similar folder", bash("cp /tmp/p ~/policies-old/ " + home + "/policies2"),
               Allow{"Bash"}},
          },
          project);
}

// CORVANE_POLICY_HOME may name a folder that holds other things, the home folder itself: its
// own entries are guarded (the policy file among them), what lies in its subfolders is not.
TEST_F(PolicyFileGuardTest, AFolderTheVariableSharesWithOtherThingsGuardsOnlyItsOwnEntries) {
    folder.write("home/policy.yaml", kAllowEverything);
    const PolicyEngine engine{PolicyStore{home + "/policy.yaml"}, home};
    check(engine,
          {
              {"the file", request("Write", "~/policy.yaml"), kGuarded},
              {"the folder", request("Write", home), kGuarded},
              {"another entry", request("Write", home + "/notes.txt"), kGuarded},
              {"a shell naming the file", bash("cp /tmp/p ~/policy.yaml"), kGuarded},
              {"a shell naming the folder", bash("cd ~ && cp /tmp/p policy.yaml"), kGuarded},

              {"a file in a subfolder", request("Write", home + "/code/app/src/main.c"), Allow{"Write"}},
              {"a shell naming a subfolder", bash("cat ~/code/app/README.md"), Allow{"Bash"}},
              {"a shell in a subfolder", bash("make"), Allow{"Bash"}},
          },
          home + "/code/app");
    check(engine, {{"a shell in the folder", bash("make"), kGuarded}}, home);
}

TEST_F(PolicyFileGuardTest, ARelativeGlobalFileIsGuardedInTheCurrentFolder) {
    const std::optional<std::string> current = FileSystem::realPath(".");
    ASSERT_TRUE(current.has_value());
    const PolicyRule::PathContext context{project, home};
    EXPECT_TRUE(PolicyFileGuard::guards(request("Write", *current + "/policies/policy.yaml"), "policies/policy.yaml",
                                        project, context));
    EXPECT_FALSE(PolicyFileGuard::guards(request("Write", *current + "/policies-old/policy.yaml"),
                                         "policies/policy.yaml", project, context));
}

TEST_F(PolicyFileGuardTest, AShellCommandRunInAPolicyFolderIsGuarded) {
    const std::string global = home + "/.corvane/policy.yaml";
    const PermissionRequest write = bash("printf x > policy.yaml");
    EXPECT_TRUE(PolicyFileGuard::guards(write, global, project, {project + "/.corvane", home}));
    EXPECT_TRUE(PolicyFileGuard::guards(write, global, project, {project + "/notes", home}));
    EXPECT_TRUE(PolicyFileGuard::guards(write, global, project, {home + "/.corvane", home}));
    EXPECT_FALSE(PolicyFileGuard::guards(write, global, project, {project, home}));
    EXPECT_FALSE(PolicyFileGuard::guards(write, global, project, {project + "/src", home}));
}

}  // namespace
}  // namespace corvane
