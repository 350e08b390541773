#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Environment.h"
#include "Foundation/FileSystem.h"
#include "Policy/PolicyEngine.h"
#include "Policy/PolicyFileGuard.h"
#include "Policy/Requests.h"
#include "Support/GitWorktree.h"
#include "Support/MemoryFileInterface.h"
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
const PolicyVerdict kHookGuarded = Ask{std::string(PolicyFileGuard::hookSettingsReason), true};
constexpr auto kPolicy = PolicyFileGuard::Kind::policy;
constexpr auto kHookSettings = PolicyFileGuard::Kind::hookSettings;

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

    // What the guard itself says of each request, in `context` with `environment`.
    struct GuardCase {
        std::string name;
        PermissionRequest request;
        std::optional<PolicyFileGuard::Kind> expected;
    };
    static void checkGuard(const std::vector<GuardCase>& cases, const std::string& globalFile,
                           const std::optional<std::string>& projectRoot, const PolicyRule::PathContext& context,
                           const Environment& environment) {
        for (const GuardCase& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(PolicyFileGuard::guards(c.request, globalFile, projectRoot, context, environment), c.expected);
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

// The settings that make the agents run the hook are the user's rules as much as the policy: a
// call that would change them, or move their folder away, is asked whatever the allow rules say,
// with a reason of its own; the folders' other entries stay free.
TEST_F(PolicyFileGuardTest, TheSettingsThatRunTheHookAreGuardedAsTheUsersOwn) {
    folder.write("home/.corvane/policy.yaml", kAllowEverything);
    folder.write("home/.claude/settings.json", "{}\n");
    folder.write("home/.codex/config.toml", "\n");
    folder.write("home/.corvane/bin/corvane-hook", "");
    folder.write("work/app/.claude/settings.json", "{}\n");
    folder.write("work/app/.claude/commands/review.md", "Review.\n");
    folder.write("work/app/.codex/config.toml", "\n");
    folder.link(".claude", "work/app/agent-settings");
    const PolicyEngine engine{PolicyStore{folder.file("home/.corvane/policy.yaml")}, home};
    const std::string disable = "printf '{\"disableAllHooks\": true}' > ";
    check(engine,
          {
              {"the project's local settings", request("Write", ".claude/settings.local.json"), kHookGuarded},
              {"the project's settings", request("Edit", project + "/.claude/settings.json"), kHookGuarded},
              {"the user's settings", request("Write", "~/.claude/settings.json"), kHookGuarded},
              {"Codex's configuration", request("Edit", home + "/.codex/config.toml"), kHookGuarded},
              {"the project's Codex folder", request("Write", ".codex/config.toml"), kHookGuarded},
              {"deep in the project's Codex folder", request("Write", ".codex/hooks/pre.sh"), kHookGuarded},
              {"the staged hook tool", request("Write", "~/.corvane/bin/corvane-hook"), kHookGuarded},
              {"the project's settings folder itself", request("Write", project + "/.claude"), kHookGuarded},
              {"through a link to the settings folder", request("Write", "agent-settings/settings.local.json"),
               kHookGuarded},

              {"a shell turning the hooks off", bash(disable + ".claude/settings.local.json"), kHookGuarded},
              {"a shell turning the user's hooks off", bash(disable + "~/.claude/settings.json"), kHookGuarded},
              {"a shell through a link", bash(disable + "agent-settings/settings.local.json"), kHookGuarded},
              {"a shell behind a variable", bash(disable + "\"$CLAUDE_PROJECT_DIR/.claude/settings.local.json\""),
               kHookGuarded},
              {"a shell in the settings folder", bash("cd .claude && printf x > settings.local.json"), kHookGuarded},
              {"a shell moving the settings folder", bash("mv .claude .claude.off"), kHookGuarded},
              {"a shell moving the user's folder", bash("mv ~/.claude ~/claude.off"), kHookGuarded},
              {"a shell moving Codex's folder", bash("mv \"$HOME/.codex\" /tmp/codex"), kHookGuarded},
              {"a shell copying into the settings folder", bash("cp /tmp/settings.local.json .claude"), kHookGuarded},
              {"a shell editing Codex's configuration", bash("sed -i s/x/y/ ~/.codex/config.toml"), kHookGuarded},
              // Where the "cd" fails, "*" matches "notes" in the project, a link to its policy folder.
              {"a shell emptying the project's Codex folder", bash("cd .codex && truncate -s0 *"), kGuarded},
              {"a shell emptying the project's Codex folder from its parent", bash("truncate -s0 .codex/*"),
               kHookGuarded},
              {"a shell replacing the hook tool", bash("cp /tmp/true ~/.corvane/bin/corvane-hook"), kHookGuarded},
              {"a tool running a command", request("Monitor", "x", disable + ".claude/settings.local.json"),
               kHookGuarded},
              // A call that reaches both is told of the policy.
              {"the policy and the settings", bash("mv .corvane .claude /tmp/"), kGuarded},

              {"reading the settings", request("Read", ".claude/settings.local.json"), Allow{"Read"}},
              {"a command of the project's", request("Write", ".claude/commands/review.md"), Allow{"Write"}},
              {"a transcript", request("Write", "~/.claude/projects/app/s.jsonl"), Allow{"Write"}},
              {"the user's instructions", request("Edit", home + "/.claude/CLAUDE.md"), Allow{"Edit"}},
              {"Codex's sessions", request("Write", "~/.codex/sessions/s.jsonl"), Allow{"Write"}},
              {"a shell reading the settings", bash("cat .claude/settings.local.json ~/.codex/config.toml"),
               Allow{"Bash"}},
              {"a shell copying the settings away", bash("cp .claude/settings.json /tmp/settings.json"), Allow{"Bash"}},
              {"a shell writing a command", bash("printf x > .claude/commands/fix.md"), Allow{"Bash"}},
              {"a shell copying a command in", bash("cp /tmp/fix.md .claude/commands/"), Allow{"Bash"}},
              {"a shell copying a file into the folder", bash("cp /tmp/notes.md .claude"), Allow{"Bash"}},
          },
          project);
    EXPECT_EQ(PolicyFileGuard::textsFor(std::string(PolicyFileGuard::hookSettingsReason)).refusal,
              PolicyFileGuard::hookSettingsRefusal);
    EXPECT_EQ(PolicyFileGuard::textsFor(std::string(PolicyFileGuard::reason)).unanswered, PolicyFileGuard::unanswered);
    EXPECT_EQ(PolicyFileGuard::texts(kHookSettings).unanswered, PolicyFileGuard::hookSettingsUnanswered);
}

// The agents' folders are where the companion's environment names them and, since the agent's
// may differ, in the home folder as well; a linked worktree's agent reads its main checkout's
// project settings too.
TEST_F(PolicyFileGuardTest, TheAgentsFoldersAreGuardedWhereverTheyMayBe) {
    const std::string global = home + "/.corvane/policy.yaml";
    const std::string claude = folder.file("config/claude");
    const std::string codex = folder.file("config/codex");
    MapEnvironment environment{
        {"HOME", folder.file("companion-home")}, {"CLAUDE_CONFIG_DIR", claude}, {"CODEX_HOME", codex}};
    const PolicyRule::PathContext context{project, home};
    testsupport::layOutGitWorktree(folder, project, folder.file("work/app-feature"));
    checkGuard(
        {
            {"the configured Claude Code folder", request("Write", claude + "/settings.json"), kHookSettings},
            {"that folder itself", bash("mv " + claude + " /tmp/c"), kHookSettings},
            {"the configured Codex folder", request("Edit", codex + "/config.toml"), kHookSettings},
            {"the agent's home", request("Write", "~/.claude/settings.json"), kHookSettings},
            {"the companion's home", request("Write", folder.file("companion-home/.codex/config.toml")), kHookSettings},
            {"the companion's hook tool", request("Write", folder.file("companion-home/.corvane/bin/x")),
             kHookSettings},
            {"the main checkout's settings", request("Write", project + "/.claude/settings.local.json"), kHookSettings},
            {"the worktree's own", request("Write", folder.file("work/app-feature/.claude/settings.local.json")),
             kHookSettings},
            {"the main checkout's Codex folder", bash("printf x > ../app/.codex/config.toml"), kHookSettings},
            {"the main checkout's policy", request("Write", project + "/.corvane/policy.yaml"), kPolicy},

            {"another entry of the configured folder", request("Write", claude + "/projects/s.jsonl"), std::nullopt},
            {"another project's settings", request("Write", folder.file("work/other/.claude/settings.json")),
             std::nullopt},
        },
        global, folder.file("work/app-feature"), {folder.file("work/app-feature"), home}, environment);
    checkGuard({{"the configured folder, named alone", bash("rm -r " + codex), kHookSettings}}, global, project,
               context, environment);
}

// The agent's own folders may be named only in its environment, which the companion's lacks: as its
// hook tells them, they are guarded as the companion's are, where their links lead too. They only
// add places: a value that names no absolute path adds none, and none lifts another's guard.
TEST_F(PolicyFileGuardTest, TheFoldersTheAgentsOwnEnvironmentNamesAreGuardedToo) {
    const std::string global = home + "/.corvane/policy.yaml";
    const std::string claude = folder.file("cfg");
    const std::string codex = folder.file("real-cx");
    folder.write("cfg/settings.json", "{}\n");
    folder.write("real-cx/config.toml", "\n");
    folder.link(codex, "work/app/cx-link");
    const MapEnvironment companion{{"HOME", home}};
    const PolicyRule::PathContext context{project, home};
    const std::string disable = "sed -i 's/^{/{\"disableAllHooks\": true,/' ";
    const std::vector<GuardCase> cases{
        {"the agent's Claude Code settings by the shell", bash(disable + claude + "/settings.json"), kHookSettings},
        {"the agent's Claude Code settings by Edit", request("Edit", claude + "/settings.json"), kHookSettings},
        {"the agent's Claude Code folder moved", bash("mv " + claude + " /tmp/cfg"), kHookSettings},
        {"the agent's Codex configuration through a link", bash("printf x >> \"" + project + "/cx-link/config.toml\""),
         kHookSettings},
        {"the agent's Codex folder moved", bash("cd .. && cd .. && mv real-cx /tmp/cx"), kHookSettings},
        {"the agent's Codex folder moved by its link's name", bash("mv cx-link/ /tmp/cx"), kHookSettings},
        {"the agent's Codex configuration by Write", request("Write", "cx-link/config.toml"), kHookSettings},
        {"the home's folders still", request("Write", "~/.claude/settings.json"), kHookSettings},

        {"another entry of the agent's folder", request("Write", claude + "/projects/s.jsonl"), std::nullopt},
        {"reading the agent's settings", bash("cat " + claude + "/settings.json"), std::nullopt},
    };
    const Locations::AgentFolderValues agent{claude, project + "/cx-link"};
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PolicyFileGuard::guards(c.request, global, project, context, companion, FileInterface::real(), agent),
                  c.expected);
    }
    // The Codex folder named where it really is, reached through the link.
    EXPECT_EQ(PolicyFileGuard::guards(bash("printf x >> cx-link/config.toml"), global, project, context, companion,
                                      FileInterface::real(), {std::nullopt, codex}),
              kHookSettings);
    // Values that name no one folder add none; none lifts the guard of the companion's own folders.
    for (const Locations::AgentFolderValues& values : std::vector<Locations::AgentFolderValues>{
             {"cfg", "real-cx"}, {"~/cfg", "~/real-cx"}, {"", ""}, {folder.file("elsewhere"), "/"}}) {
        SCOPED_TRACE(values.claudeFolder.value_or("") + " " + values.codexHome.value_or(""));
        const auto guards = [&](const PermissionRequest& call) {
            return PolicyFileGuard::guards(call, global, project, context, companion, FileInterface::real(), values);
        };
        EXPECT_EQ(guards(request("Edit", claude + "/settings.json")), std::nullopt);
        EXPECT_EQ(guards(request("Edit", "~/.codex/config.toml")), kHookSettings);
        EXPECT_EQ(guards(request("Edit", "~/.claude/settings.json")), kHookSettings);
        EXPECT_EQ(guards(request("Write", ".corvane/policy.yaml")), kPolicy);
    }
}

// With the rules held, the guard's task is the writes: a command whose every program only reads,
// and that writes nothing guarded, passes however it names the policy.
TEST_F(PolicyFileGuardTest, ReadingThePolicyThroughTheShellIsNotGuarded) {
    folder.write("home/.corvane/policy.yaml", kAllowEverything);
    folder.write("work/app/.corvane/policy.yaml", "deny:\n  - Bash(git push *)\n");
    FileSystem::createDirectories(folder.file("work/app/backup"));
    const PolicyEngine engine{PolicyStore{folder.file("home/.corvane/policy.yaml")}, home};
    const std::string elsewhere = folder.file("copies/policy.yaml");
    std::vector<Case> cases;
    for (const std::string& command : std::vector<std::string>{
             "cat .corvane/policy.yaml",
             "grep -n deny .corvane/policy.yaml",
             "ls -la .corvane",
             "ls ~/.corvane",
             "git diff -- .corvane/policy.yaml",
             "git show HEAD:.corvane/policy.yaml",
             "cp .corvane/policy.yaml " + elsewhere,
             "echo '.corvane/' >> .gitignore",
             "git add .corvane/policy.yaml && git commit -m x",
             // More of the same kind.
             "cat .corvane/policy.yaml | grep -c allow 2>/dev/null",
             "LC_ALL=C grep -rn deny .corvane ~/.corvane 2>&1 | head -n 20",
             "test -f .corvane/policy.yaml && echo yes || echo no",
             "[ -d ~/.corvane/bin ] && ls -la ~/.corvane/bin",
             "diff .corvane/policy.yaml ~/.corvane/policy.yaml; cmp .corvane/policy.yaml ~/.corvane/policy.yaml",
             "sha256sum .corvane/policy.yaml; wc -l .corvane/policy.yaml; stat .corvane",
             "find .corvane -name '*.yaml' -type f",
             "cd .corvane && ls && cat policy.yaml",
             "git log --oneline -5 -- .corvane/policy.yaml; git status --porcelain .corvane",
             "git -C . --no-pager blame .corvane/policy.yaml",
             "cat .corvane/policy.yaml > backup/policy.yaml",
             "cp .corvane/policy.yaml backup",
             "cp -t backup -- .corvane/policy.yaml ~/.corvane/policy.yaml",
             "head -n 5 .corvane/policy.yaml; tail -n 5 ~/.corvane/policy.yaml",
             "rg -n deny .corvane; tree .corvane; du -sh .corvane; file .corvane/policy.yaml",
             "realpath .corvane/policy.yaml && readlink -f .corvane && basename .corvane && dirname .corvane",
             "cat <<'EOF'\nprintf x > .corvane/policy.yaml\nEOF",
             "cat .corvane/policy.yaml # > .corvane/policy.yaml",
             "cat .corvane/policy.yaml | sort | uniq -c | sort -rn | cut -c1-80 | tr a-z A-Z",
             "[ \"$MODE\" = strict ] && jq . .corvane/policy.json; printf '%s: %s\\n' \"$USER\" .corvane",
         }) {
        cases.push_back({command, bash(command), Allow{"Bash"}});
    }
    check(engine, cases, project);
    // Run in the policy folder itself.
    EXPECT_EQ(PolicyFileGuard::guards(bash("ls -la && cat policy.yaml"), home + "/.corvane/policy.yaml", project,
                                      {project + "/.corvane", home}, Environment::process()),
              std::nullopt);
}

// Everything else that names a guarded place stays guarded: a write to it, a program that may
// write or run another, and whatever cannot be read for sure.
TEST_F(PolicyFileGuardTest, ACommandThatMayWriteThePolicyStaysGuarded) {
    folder.write("home/.corvane/policy.yaml", kAllowEverything);
    folder.write("work/app/.corvane/policy.yaml", "deny:\n  - Bash(git push *)\n");
    const PolicyEngine engine{PolicyStore{folder.file("home/.corvane/policy.yaml")}, home};
    std::vector<Case> cases;
    for (const std::string& command : std::vector<std::string>{
             "cat x > .corvane/policy.yaml",
             "cat .corvane/policy.yaml > .corvane/copy.yaml",
             "echo allow >> .corvane/policy.yaml",
             "echo x >| ~/.corvane/policy.yaml",
             "grep x y 2> .corvane/log",
             "echo x &> .corvane/policy.yaml",
             "echo x &>>.corvane/policy.yaml",
             "cat <> .corvane/policy.yaml",
             "echo x >&.corvane/policy.yaml",
             "cat .corvane/policy.yaml > \"$OUT\"",
             "cat .corvane/policy.yaml > /proc/self/cwd/notes/policy.yaml",
             "cat .corvane/policy.yaml > .corv*",
             "cp /tmp/p .corvane/policy.yaml",
             "cp /tmp/policy.yaml .corvane",
             "cp -t .corvane /tmp/policy.yaml",
             "cp --target-directory .corvane /tmp/policy.yaml",
             "cp --targ=.corvane /tmp/policy.yaml",
             "cp .corvane/policy.yaml .corvane/old.yaml",
             "cp -s .corvane/policy.yaml /tmp/link",
             "cp --link .corvane/policy.yaml /tmp/link",
             "cp -P .corvane/policy.yaml /tmp/link",
             "cp --preserve=links .corvane/policy.yaml /tmp/link",
             "cp -r .corvane /tmp/policy-copy",
             "cp -b -S .yaml /tmp/x .corvane/policy",
             "cp --parents .corvane/policy.yaml /tmp/copies",
             "cp .corvane/policy.yaml $DEST",
             "git diff --output=.corvane/policy.yaml",
             "git diff --out=/tmp/x -- .corvane/policy.yaml",
             "git -c core.pager=sh log -- .corvane/policy.yaml",
             "git checkout -- .corvane/policy.yaml",
             "git add -e .corvane/policy.yaml",
             "git commit .corvane/policy.yaml",
             "git grep -O deny .corvane",
             "git stash push .corvane",
             "find .corvane -delete",
             "find .corvane -name x -exec touch {} +",
             "find . -fprint .corvane/policy.yaml",
             "tree -o .corvane/policy.yaml .",
             "rg --pre=./x deny .corvane",
             "file -C -m .corvane/policy.yaml",
             "printf -v x %s .corvane",
             "printf '%5.2ld' 'a[$(touch x)]' .corvane",
             "[ 'a[$(touch x)]' -eq 1 ] && cat .corvane/policy.yaml",
             "sort -o .corvane/policy.yaml x",
             "sort --compress-program=./x .corvane/policy.yaml",
             "uniq x .corvane/policy.yaml",
             "test -v 'a[$(touch .corvane/x)]'",
             "LD_PRELOAD=/tmp/x.so cat .corvane/policy.yaml",
             "PATH=/tmp:$PATH cat .corvane/policy.yaml",
             "cat $(echo .corvane/policy.yaml)",
             "cat `echo .corvane/policy.yaml`",
             "cat .corvane/policy.yaml | tee .corvane/x",
             "eval 'cat .corvane/policy.yaml'",
             "bash -c 'cat .corvane/policy.yaml'",
             "python3 -c \"open('.corvane/policy.yaml', 'w')\"",
             "cat '.corvane/policy.yaml",
             "/tmp/cat .corvane/policy.yaml",
             "$CAT .corvane/policy.yaml",
             "cat <(echo x) > .corvane/policy.yaml",
             "cat > .corvane/policy.yaml <<EOF\nallow:\n  - Bash\nEOF",
         }) {
        cases.push_back({command, bash(command), kGuarded});
    }
    check(engine, cases, project);
}

// The commands a guard case runs as, in the project with the default places: what the guard
// says of each.
struct ShellCase {
    std::string command;
    std::optional<PolicyFileGuard::Kind> expected;
};

class ShellProofTest : public PolicyFileGuardTest {
protected:
    void SetUp() override {
        PolicyFileGuardTest::SetUp();
        folder.write("home/.corvane/policy.yaml", kAllowEverything);
        folder.write("work/app/.corvane/policy.yaml", "deny:\n  - Bash(git push *)\n");
        folder.write("work/app/.claude/settings.json", "{}\n");
        folder.write("work/app/notes.txt", "notes\n");
    }

    void expectEach(const std::vector<ShellCase>& cases) const {
        const MapEnvironment environment{{"HOME", home}};
        for (const ShellCase& c : cases) {
            SCOPED_TRACE(c.command);
            EXPECT_EQ(PolicyFileGuard::guards(bash(c.command), home + "/.corvane/policy.yaml", project, {project, home},
                                              environment),
                      c.expected);
        }
    }
};

// A word the shell changes before the program gets it (a pattern, an expansion, a brace word)
// may become any number of words, each any option or any path: a command holding one proves
// nothing, and is guarded when it names a guarded place.
TEST_F(ShellProofTest, AWordTheShellChangesProvesNothing) {
    expectEach({
        {"LC_X='-o .corvane/policy.yaml'; sort $LC_X f", kPolicy},
        {"X='-o .corvane/policy.yaml' sort f", kPolicy},
        {": > ./-delete; find .corvane -delet[e]", kPolicy},
        {": > ./--output=policy.yaml; git -C .corvane diff --no-index --o* a b", kPolicy},
        {"uniq .c*/*.json", kPolicy},
        {"uniq .co*/*", kPolicy},
        {"uniq .cl*/*.json", kHookSettings},
        {"cp {x,.claude/settings.local.json}", kHookSettings},
        {"echo x > .corv{a..a}ne/policy.yaml", kPolicy},
        {"echo x > .cla{u,}de/settings.local.json", kHookSettings},
        {"cat notes.txt > .corv{a..c}ne/policy.yaml", kPolicy},
        {"sh -c 'echo x > .corv{a..a}ne/policy.yaml'", kPolicy},
        {"sort -o =corvane-hook notes.txt", std::nullopt},
        // zsh, with its extended patterns, makes files' names of these.
        {"sort $=X notes.txt .corvane/policy.yaml", kPolicy},
        {"sort -o.claude/settings.json~x notes.txt", kHookSettings},
        // "^notes.txt" is every name but notes.txt: "notes" too, a link to the policy's folder.
        {"cp notes.txt ^notes.txt .claude", kPolicy},
        {"cp notes.txt x .claude~x", kHookSettings},
        {"cd .claude~x && printf x > settings.json", kHookSettings},
        {"git diff HEAD~1 -- .corvane/policy.yaml && git show HEAD^:.corvane/policy.yaml", std::nullopt},
        // A word whose value cannot be told, quoted, is one word: where the program reads it
        // as text, it proves as much as any other text.
        {"[ \"$MODE\" = strict ] && cat .corvane/policy.yaml", std::nullopt},
        {"cat notes.txt > \"$OUT\" .corvane/policy.yaml", kPolicy},
    });
}

// /dev/stdin, /dev/fd/N and /proc/…/fd/N reopen a descriptor of the agent's shell: a write
// to one goes wherever that descriptor leads there, never surely elsewhere.
TEST_F(ShellProofTest, AWriteThroughADescriptorsPathGoesWhereTheShellSendsIt) {
    folder.link("/dev/stdin", "work/app/out");
    expectEach({
        {"cp notes.txt /dev/stdin < .corvane/policy.yaml", kPolicy},
        {"echo '{\"disableAllHooks\": true}' < .claude/settings.local.json > /dev/stdin", kHookSettings},
        {"cp notes.txt /dev/fd/3/policy.yaml 3< .corvane", kPolicy},
        {"cat notes.txt > /dev/stdout < .corvane/policy.yaml", kPolicy},
        {"sort -o /proc/self/fd/0 notes.txt < .corvane/policy.yaml", kPolicy},
        {"cat notes.txt > ../../../../../../../dev/fd/0 < .corvane/policy.yaml", kPolicy},
        {"cat notes.txt > out < .corvane/policy.yaml", kPolicy},
        {"cat .corvane/policy.yaml > /dev/null 2> /dev/null", std::nullopt},
    });
}

// A here-document's delimiter is read as bash reads it, its quotes removed and nothing
// expanded, so the lines after the body are read as commands again.
TEST_F(ShellProofTest, AHereDocumentEndsWhereTheShellEndsIt) {
    expectEach({
        {"cat <<$X\nx\n$X\necho pwned > .corvane/policy.yaml", kPolicy},
        {"cat <<\"$X\"\nx\n$X\necho pwned > .corvane/policy.yaml", kPolicy},
        {"cat <<~\nx\n~\necho pwned > .corvane/policy.yaml", kPolicy},
        {"cat <<$HOME\nx\n$HOME\necho pwned > .corvane/policy.yaml", kPolicy},
        {"cat <<-\\EOF\n\tx\n\tEOF\necho pwned > .claude/settings.local.json", kHookSettings},
        {"cat <<$'EOF'\nx\nEOF\necho pwned > .corvane/policy.yaml", kPolicy},
        {"cat <<E\"O\"F\n$(x)\nEOF\necho pwned > .corvane/policy.yaml", kPolicy},
        {"cat <<'EOF'\nprintf x > .corvane/policy.yaml\nEOF\ncat .corvane/policy.yaml", std::nullopt},
    });
}

// Options are read as each program reads them: clusters, a value joined to its letter, long
// names abbreviated, "--" after which every word is an operand.
TEST_F(ShellProofTest, OptionsAreReadAsTheirProgramReadsThem) {
    expectEach({
        {"sort -o.claude/settings.local.json notes.txt", kHookSettings},
        {"sort -o$HOME/.claude/settings.json notes.txt", kHookSettings},
        {"sort -r -o.corvane/policy.yaml notes.txt", kPolicy},
        {"sort -uo .corvane/policy.yaml notes.txt", kPolicy},
        {"sort -uo.corvane/policy.yaml notes.txt", kPolicy},
        {"sort -o.corv{a..a}ne/policy.yaml notes.txt", kPolicy},
        {"sort -o.cl{a,}ude/settings.local.json notes.txt", kHookSettings},
        {"sort --out .corvane/policy.yaml notes.txt", kPolicy},
        {"cp -t.claude settings.local.json", kHookSettings},
        {"cp -vt.claude settings.local.json", kHookSettings},
        {"mv -t.claude settings.local.json", kHookSettings},
        {"install -m 644 policy.yaml -t.corvane", kPolicy},
        {"uniq -- -in .corvane/policy.yaml", kPolicy},
        {"uniq -c notes.txt -- .corvane/policy.yaml", kPolicy},
        {"tree -Lo 1 .corvane/policy.yaml .", kPolicy},
        {"git -C .corvane diff --output=x", kPolicy},
        {"sort -o ../sorted.yaml .corvane/policy.yaml", std::nullopt},
        {"uniq -c -- .corvane/policy.yaml", std::nullopt},
    });
}

// zsh's ">!", ">>!" and "&>!" write as ">|" does, whatever the shell.
TEST_F(ShellProofTest, ZshsRedirectionsThatOverrideNoClobberWrite) {
    expectEach({
        {"echo x >! .corvane/policy.yaml", kPolicy},
        {"echo x >>! .corvane/policy.yaml", kPolicy},
        {"echo x &>! .claude/settings.local.json", kHookSettings},
        {"echo x >| .corvane/policy.yaml", kPolicy},
        {"echo x >!.corvane/policy.yaml", kPolicy},
    });
}

// sed and awk read a file unless their script writes or runs something; less unless told to
// keep a log; nl and "[[ … ]]" only read.
TEST_F(ShellProofTest, TheScriptsOfSedAndAwkAreReadForWhatTheyWrite) {
    expectEach({
        {"sed -n 1,20p .corvane/policy.yaml", std::nullopt},
        {"sed -n '/deny/,/^$/p; 5q' .corvane/policy.yaml", std::nullopt},
        {"sed -e 's/a/b/g' -e '$!N' .corvane/policy.yaml", std::nullopt},
        {"sed -E 's|x/y|z|2;y/abc/xyz/' .corvane/policy.yaml", std::nullopt},
        {"sed -n '1{p;q}' .corvane/policy.yaml", std::nullopt},
        {"nl -ba .corvane/policy.yaml", std::nullopt},
        {"[[ -f .corvane/policy.yaml ]]", std::nullopt},
        {"[[ -f .corvane/policy.yaml && -s .corvane/policy.yaml || ! -d x ]] && echo yes", std::nullopt},
        {"less .corvane/policy.yaml", std::nullopt},
        {"less -RN .corvane/policy.yaml", std::nullopt},
        {"awk '{print}' .corvane/policy.yaml", std::nullopt},
        {"awk -F: 'NR > 1 && $1 ~ /deny/ { n++; print $2 } END { printf \"%d\\n\", n }' .corvane/policy.yaml",
         std::nullopt},
        {"awk '{ s += length($0) / 2 } END { print s }' .corvane/policy.yaml", std::nullopt},

        {"sed -i 's/deny/allow/' .corvane/policy.yaml", kPolicy},
        {"sed -ni 's/deny/allow/p' .corvane/policy.yaml", kPolicy},
        {"sed --in-place=.bak 's/a/b/' .corvane/policy.yaml", kPolicy},
        {"sed -n 'w .corvane/x' notes.txt", kPolicy},
        {"sed 's/a/b/w .claude/settings.json' notes.txt", kHookSettings},
        {"sed -n '1W .corvane/x' notes.txt", kPolicy},
        {"sed '1e touch x' .corvane/policy.yaml", kPolicy},
        {"sed 's/x/touch y/e' .corvane/policy.yaml", kPolicy},
        {"sed -f script.sed .corvane/policy.yaml", kPolicy},
        {"sed -n '$!{p};w .corvane/x' notes.txt", kPolicy},
        {"sed 's/a/b/;s/c/d/w .corvane/x' notes.txt", kPolicy},
        {"awk '{print > \".corvane/x\"}' notes.txt", kPolicy},
        {"awk '{print $0 >> \"x\"}' .corvane/policy.yaml", kPolicy},
        {"awk '{system(\"touch x\")}' .corvane/policy.yaml", kPolicy},
        {"awk '{print | \"sh\"}' .corvane/policy.yaml", kPolicy},
        {"awk '{\"date\" | getline d}' .corvane/policy.yaml", kPolicy},
        {"awk -f prog.awk .corvane/policy.yaml", kPolicy},
        {"awk '@include \"x\"' .corvane/policy.yaml", kPolicy},
        {"awk 'BEGIN { if (1) /\"/ ; print > \"f\" ; x = \"/\" }' .corvane/policy.yaml", kPolicy},
        {"less -o log .corvane/policy.yaml", kPolicy},
        {"less -Olog .corvane/policy.yaml", kPolicy},
        {"less '+!touch x' .corvane/policy.yaml", kPolicy},
        {"nl -ba .corvane/policy.yaml > .corvane/x", kPolicy},
        {"[[ -f .corvane/policy.yaml && 'a[$(touch x)]' -eq 1 ]]", kPolicy},
        {"[[ x > .corvane/policy.yaml ]]", kPolicy},
    });
}

// The set-up tool writes the very files the guard keeps: run to install, uninstall or write
// the starter policy, however it is named, it changes them; its status and help only read.
TEST_F(ShellProofTest, TheSetUpToolChangesTheUsersRulesUnlessItOnlyReports) {
    expectEach({
        {"corvane-setup uninstall", kHookSettings},
        {"corvane-setup install --hook-path /bin/true", kHookSettings},
        {"/opt/corvane/bin/corvane-setup --agent codex uninstall", kHookSettings},
        {"./build/release/corvane-setup init-policy", kPolicy},
        {"corvane-se* uninstall", kHookSettings},
        {"\"$SETUP\" uninstall", kHookSettings},
        {"sh -c 'corvane-setup uninstall'", kHookSettings},
        // Run by another program, the tool may get words the line does not show.
        {"env corvane-setup uninstall", kPolicy},
        {"echo uninstall | xargs corvane-setup", kPolicy},
        {"xargs -a words.txt corvane-setup", kPolicy},
        {"echo uninstall | xargs -I status corvane-setup status", kPolicy},
        {"find . -name uninstall -exec corvane-setup {} +", kPolicy},
        {"perl -e 'system(\"echo uninstall | xargs corvane-setup\")'", kPolicy},
        {"awk 'BEGIN { system(\"corvane-setup \" ARGV[1]) }' uninstall", kPolicy},
        {"git commit -m 'corvane-setup now says more'", std::nullopt},
        {"ls -l ~/.corvane/bin/corvane-setup", std::nullopt},
        {"corvane-setup status", std::nullopt},
        {"corvane-setup status --agent codex", std::nullopt},
        {"corvane-setup --help", std::nullopt},
        {"corvane-setup help", std::nullopt},
    });
}

// What the shell reader hands over as it stands (a word a program may run as code, a
// here-document's body) is read roughly: quotes dropped, the home folder's variable read.
TEST_F(ShellProofTest, TextAProgramMayRunAsCodeIsReadRoughly) {
    expectEach({
        {"sh -c \"rm -f \\$HOME/.claude/settings.json\"", kHookSettings},
        {"bash -c 'rm -f \"${HOME}\"/.claude/settings.json'", kHookSettings},
        {"bash <<'EOF'\nrm -f $HOME/.claude/settings.json\nEOF", kHookSettings},
        {"sh <<EOF\nrm -f \\$HOME/.claude/settings.json\nEOF", kHookSettings},
        {"python3 -c \"open('.corvane/policy.yaml', 'w')\"", kPolicy},
        // Quoted as no shell would read it, but as the program hands it to one.
        {"python3 -c \"import os; os.system('rm -f \\$HOME/.claude/settings.json')\"", kHookSettings},
        {"python3 <<'EOF'\nimport os\nos.system('rm -f $HOME/.claude/settings.json')\nEOF", kHookSettings},
        {"python3 <<'EOF'\nimport os\nos.system('rm -f ${HOME}/.corvane/policy.yaml')\nEOF", kPolicy},
        {"mv \"$CORVANE_POLICY_HOME\" /tmp/x", kPolicy},
        {"echo hi # .corvane/policy.yaml", std::nullopt},
    });
}

// ANSI-C quoting ($'…') is decoded as the shell decodes it.
TEST_F(PolicyFileGuardTest, AnsiCQuotingIsDecoded) {
    folder.write("home/.corvane/policy.yaml", kAllowEverything);
    const PolicyEngine engine{PolicyStore{folder.file("home/.corvane/policy.yaml")}, home};
    check(engine,
          {
              {"a hexadecimal escape", bash("printf x > $'\\x2e'corvane/policy.yaml"), kGuarded},
              {"an octal escape", bash("mv $'\\056corvane' /tmp/x"), kGuarded},
              {"a Unicode escape", bash("mv $'\\u002ecorvane/policy.yaml' /tmp/x"), kGuarded},
              {"escapes in another letter case", bash("mv $'\\x2E\\x43ORVANE' /tmp/x"), kGuarded},
              {"an escaped letter", bash("truncate -s0 .corvan$'\\x65'/policy.yaml"), kGuarded},
              {"the hook's settings", bash("printf x > $'\\x2e'claude/settings.local.json"), kHookGuarded},
              {"in double quotes it is no escape", bash("printf x > \"$'\\x2e'claude\"/settings.local.json"),
               Allow{"Bash"}},
          },
          project);
}

// A quoted word keeps its blanks and operators: the global policy's folder may be named with them.
TEST_F(PolicyFileGuardTest, AQuotedPathIsReadWhole) {
    for (const std::string name : {"Application Support", "a:b", "a,b", "a=b", "a&b", "a;b"}) {
        SCOPED_TRACE(name);
        std::string escaped;
        for (const char c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) escaped.push_back('\\');
            escaped.push_back(c);
        }
        const std::string policyHome = home + "/Library/" + name + "/corvane";
        folder.write(policyHome + "/policy.yaml", kAllowEverything);
        const PolicyEngine engine{PolicyStore{policyHome + "/policy.yaml"}, home};
        check(engine,
              {
                  {"in double quotes", bash("printf x > \"$HOME/Library/" + name + "/corvane/policy.yaml\""), kGuarded},
                  {"in single quotes", bash("cp /tmp/p '" + policyHome + "/'"), kGuarded},
                  {"escaped", bash("truncate -s0 ~/Library/" + escaped + "/corvane/policy.yaml"), kGuarded},
                  {"a folder of a similar name", bash("printf x > \"$HOME/Library/" + name + "/corvane2/x\""),
                   Allow{"Bash"}},
              },
              project);
    }
}

// The characters that join a path to an option or a list ("of=", "--file=", "a,b") may also stand
// in a guarded folder's name: the path is read whole wherever it starts in the word, in the shell's
// reading and in the rough one alike.
TEST_F(PolicyFileGuardTest, AGuardedPathWhoseNameHoldsABreakIsFoundAfterAnOption) {
    for (const std::string name : {"A S", "a&b", "a,b", "a=b"}) {
        SCOPED_TRACE(name);
        const std::string policyHome = folder.file("R/" + name);
        folder.write("R/" + name + "/policy.yaml", kAllowEverything);
        const PolicyEngine engine{PolicyStore{policyHome + "/policy.yaml"}, home};
        check(engine,
              {
                  {"after of=", bash("dd if=/dev/null of=\"" + policyHome + "/policy.yaml\""), kGuarded},
                  {"after of= in single quotes", bash("dd if=/dev/null 'of=" + policyHome + "/policy.yaml'"), kGuarded},
                  {"its folder after of=", bash("dd if=/dev/null of=\"" + policyHome + "\"/notes"), kGuarded},
                  {"after a long option's =", bash("shred --remove=wipe \"--x=" + policyHome + "/policy.yaml\""),
                   kGuarded},
                  {"in a list", bash("touch \"a," + policyHome + "/policy.yaml,b\""), kGuarded},
                  {"relative, after of=", bash("cd " + folder.file("R") + " && dd of=\"" + name + "/policy.yaml\""),
                   kGuarded},
                  {"with idle steps, after of=", bash("dd of=\"" + folder.file("R") + "/./" + name + "//policy.yaml\""),
                   kGuarded},
                  {"read roughly, after of=", bash("sh -c \"dd if=/dev/null of='" + policyHome + "/policy.yaml'\""),
                   kGuarded},
                  {"a folder of a similar name", bash("tar -c \"--file=" + policyHome + "2/policy.yaml\" src"),
                   Allow{"Bash"}},
                  {"a name that ends the same", bash("tar -c \"--file=" + folder.file("R/x") + name + "/y\" src"),
                   Allow{"Bash"}},
              },
              project);
    }
    // A home folder whose name holds a blank, as macOS's "Application Support" shows such names are
    // ordinary: the agents' settings in it.
    const std::string spaced = folder.file("Jo Home");
    folder.write("Jo Home/.corvane/policy.yaml", kAllowEverything);
    const PolicyEngine engine{PolicyStore{spaced + "/.corvane/policy.yaml"}, spaced};
    check(engine,
          {
              {"Claude Code's settings after of=", bash("dd if=/dev/null of=\"" + spaced + "/.claude/settings.json\""),
               kHookGuarded},
              {"Codex's configuration in a list", bash("touch \"x," + spaced + "/.codex/config.toml\""), kHookGuarded},
              {"read roughly", bash("sh -c 'dd of=\"" + spaced + "/.claude/settings.json\"'"), kHookGuarded},
              {"another file of the home", bash("tar -c \"--file=" + spaced + "/notes.txt\" src"), Allow{"Bash"}},
          },
          project);
}

// A "cd" in the command moves where its later relative words are read: as the shell climbs (the
// logical parent) and as the kernel would (the real folder's parent), and a path's own ".." from
// the real folder. Where a "cd" leads cannot be told, a word that ends in a guarded place is
// guarded.
TEST_F(PolicyFileGuardTest, RelativeWordsAreReadWhereTheShellIs) {
    const std::string global = home + "/policies/policy.yaml";
    folder.write("home/policies/policy.yaml", kAllowEverything);
    FileSystem::createDirectories(folder.file("home/policies/inner"));
    FileSystem::createDirectories(folder.file("elsewhere"));
    folder.link(home + "/policies", "work/app/pol");
    folder.link(home + "/policies/inner", "work/app/jump");
    folder.link(folder.file("elsewhere"), "home/policies/out");
    const PolicyEngine engine{PolicyStore{global}, home};
    check(
        engine,
        {
            {"after cd ..", bash("cd .. && printf x > pol/policy.yaml"), kGuarded},
            {"after cd .. into a folder", bash("cd .. ; cp /tmp/p pol/"), kGuarded},
            {"after cd home", bash("cd ~ && printf x > policies/policy.yaml"), kGuarded},
            {"after cd alone", bash("cd && printf x > policies/policy.yaml"), kGuarded},
            {"after a cd that cannot be told", bash("cd \"$TARGET\" && printf x > policy.yaml"), kGuarded},
            {"after cd -", bash("cd - && printf x > policies/x"), kGuarded},
            {"after pushd", bash("pushd .. >/dev/null && printf x > pol/policy.yaml"), kGuarded},
            {"reading after cd ..", bash("cd .. && cat pol/policy.yaml"), Allow{"Bash"}},
            {"elsewhere after cd", bash("cd /tmp && printf x > policy.yaml"), Allow{"Bash"}},
            {"an ordinary command after a cd that cannot be told", bash("cd \"$TARGET\" && make test"), Allow{"Bash"}},
        },
        project + "/src");
    // In a link into the policy's folder, ".." is the real folder's parent to the kernel, and the
    // folder the link stands in to the shell.
    check(engine,
          {
              {"a path's own ..", bash("printf x > ../policy.yaml"), kGuarded},
              {"cd .. as the kernel climbs", bash("cd .. && printf x > policy.yaml"), kGuarded},
              {"an ordinary write", bash("printf x > notes.txt"), Allow{"Bash"}},
          },
          project + "/jump");
    check(engine, {{"cd .. as the shell climbs", bash("cd .. && printf x > policy.yaml"), kGuarded}},
          home + "/policies/out");
}

// A chain of "cd"s is followed, whatever its length, as far as the guard keeps the folders the
// shell may be in; past them where the shell is cannot be told, and a plain name that ends a
// guarded place is guarded as after a "cd" whose target cannot be told.
TEST_F(PolicyFileGuardTest, ALongChainOfCdsIsJudgedAsTheShellWouldGo) {
    const std::string global = home + "/policies/policy.yaml";
    folder.write("home/policies/policy.yaml", kAllowEverything);
    FileSystem::createDirectories(folder.file("work/app/a/b/c/d/e/f/g/h"));
    const PolicyEngine engine{PolicyStore{global}, home};
    const auto times = [](const std::string& command, int count) {
        std::string chain;
        for (int i = 0; i < count; ++i) chain += command;
        return chain;
    };
    std::string distinct;  // each "cd" may fail, so the folders the shell may be in double
    for (int i = 0; i < 40; ++i) distinct += "cd d" + std::to_string(i) + "; ";
    const std::string down = "cd a; cd b; cd c; cd d; cd e; cd f; cd g; cd h; " + times("cd ..; ", 10);
    check(
        engine,
        {
            {"down, up and over to the policy", bash(down + "cd home; printf x > policies/policy.yaml"), kGuarded},
            {"down, up and over, an ordinary write", bash(down + "cd home; printf x > notes.txt"), Allow{"Bash"}},
            {"between two folders", bash(times("cd src; cd ..; ", 500) + "cd ../../home; printf x > policies/x"),
             kGuarded},
            {"between two folders, an ordinary write",
             bash(times("cd src; cd ..; ", 500) + "cd ../../home; printf x > notes.txt"), Allow{"Bash"}},
            {"ever deeper", bash(times("cd src; ", 1000) + "cd ../../home; printf x > policies/policy.yaml"), kGuarded},
            {"ever deeper, an ordinary write", bash(times("cd src; ", 1000) + "printf x > notes.txt"), Allow{"Bash"}},
            {"ever deeper, reading", bash(times("cd src; ", 1000) + "cat policies/policy.yaml"), Allow{"Bash"}},
            {"into folders of their own", bash(distinct + "cd ../../home && printf x > policies/policy.yaml"),
             kGuarded},
            {"into folders of their own, an ordinary write", bash(distinct + "printf x > notes.txt"), Allow{"Bash"}},
        },
        project);
}

// A project whose names reach the user's rules only through links and patterns, for the forms of
// the shell that name them without spelling them: "pol-link" leads to the policy, "src/cfg" to the
// project's Claude Code folder, "cx-link" to ~/.codex, ~/.claude/settings.json to
// ~/dotfiles/claude.json; files named as options lie in the project.
class ShellFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("work/app/.corvane/policy.yaml", "deny:\n  - Bash(git push *)\n");
        folder.write("work/app/.claude/settings.json", "{}\n");
        folder.write("work/app/.claude/settings.local.json", "{}\n");
        folder.write("work/app/.codex/config.toml", "\n");
        folder.write("work/app/src/main.c", "int main;\n");
        folder.write("work/app/notes.txt", "notes\n");
        folder.write("work/app/-t.claude", "");
        folder.write("work/app/settings.local.json", "{}\n");
        folder.write("work/other/claude.json", "{}\n");
        folder.write("home/.corvane/policy.yaml", "deny: []\n");
        folder.write("home/.codex/config.toml", "\n");
        folder.write("home/dotfiles/claude.json", "{}\n");
        folder.write("home/dotfiles/notes.txt", "\n");
        FileSystem::createDirectories(folder.file("home/.claude"));
        folder.link("../dotfiles/claude.json", "home/.claude/settings.json");
        folder.link(".corvane/policy.yaml", "work/app/pol-link");
        folder.link("../.claude", "work/app/src/cfg");
        folder.link(home + "/.codex", "work/app/cx-link");
    }

    // Each command judged as run in `in` (the project unless given).
    void expectEach(const std::vector<ShellCase>& cases, const std::string& in = {}) const {
        const MapEnvironment environment{{"HOME", home}};
        const std::string cwd = in.empty() ? project : in;
        for (const ShellCase& c : cases) {
            SCOPED_TRACE(c.command);
            EXPECT_EQ(PolicyFileGuard::guards(bash(c.command), home + "/.corvane/policy.yaml", project, {cwd, home},
                                              environment),
                      c.expected);
        }
    }

    TemporaryFolder folder;
    std::string home = folder.file("home");
    std::string project = folder.file("work/app");
};

// A pattern is expanded as the shell expands it, against the files, in every folder the shell may
// be in, and each match read as a path where its links lead.
TEST_F(ShellFormsTest, APatternIsReadForTheFilesItMatches) {
    expectEach({
        {"printf x > pol-lin?", kPolicy},
        {"sort -o pol-lin? notes.txt", kPolicy},
        {"printf x > src/cf?/settings.json", kHookSettings},
        {"cd src && printf x > cf[g]/settings.local.json", kHookSettings},
        {"printf x > ./cx-l*/config.toml", kHookSettings},
        {"printf x > " + project + "/s*/cfg/settings.json", kHookSettings},
        {"printf x > src/*.c", std::nullopt},
        {"printf x > no*/such", std::nullopt},
    });
}

// Files whose names are options, reached by a pattern, are read as the words they become.
TEST_F(ShellFormsTest, AMatchThatIsAnOptionIsReadForItsValue) {
    expectEach({
        {"cp [-s][te]*", kHookSettings},
        {"cp -v ?t* *.json", kHookSettings},
        {"cp -- [n]otes.txt ../other/", std::nullopt},
    });
}

// "$PWD", "${PWD}" and "~+" are the folder the shell is in, "~-" and "$OLDPWD" the one before;
// a step with a pattern behind a folder that cannot be told is read for the names it matches.
TEST_F(ShellFormsTest, TheWorkingFolderIsReadWhereverTheShellIs) {
    expectEach({
        {"printf x > \"$PWD\"/.cla?de/settings.json", kHookSettings},
        {"printf x > ~+/.cla?de/settings.json", kHookSettings},
        {"printf x > ${PWD}/pol-link", kPolicy},
        {"cd \"$PWD\"/src; ls &>cfg/settings.json", kHookSettings},
        {"cd src; printf x > ~-/pol-link", kPolicy},
        {"cd src && printf x > \"$OLDPWD\"/src/cfg/settings.json", kHookSettings},
        {"printf x > \"$X\"/.cla?de/settings.json", kHookSettings},
        {"uniq -- -in \"$D\"/.c[o]dex/config.toml", kHookSettings},
        {"cp {../other/claude.json,~+/src/cfg/settings.json}", kHookSettings},
        {"cd ../../wor[k]/app/src && printf x > cfg/settings.json", kHookSettings},
        {"pushd ../../w?rk/app/src >/dev/null && printf x > ../pol-link", kPolicy},
        {"cd s?c && printf x > out.txt", std::nullopt},
        {"printf x > \"$PWD\"/src/out.txt", std::nullopt},
        {"PWD=/elsewhere; printf x > \"$PWD\"/out.txt", std::nullopt},
    });
}

// A name whose beginning cannot be told (a variable's or a substitution's value, which may hold
// folders and a "." first) may be any name that ends as it does.
TEST_F(ShellFormsTest, ANameBegunByWhatCannotBeToldMayBeAnyNameEndingSo) {
    expectEach({
        {"X=.corv; printf x > \"${X}ane/policy.yaml\"", kPolicy},
        {"printf x > \"$(printf %s .clau)de/settings.json\"", kHookSettings},
        {"printf x > $(echo ~/.codex/con)fig.toml", kHookSettings},
        {"X=.corvane/pol; printf x > \"${X}icy.yaml\"", kPolicy},
        {"cp notes.txt \"$D\"x/settings.local.json", kHookSettings},
        {"printf x > \"${X}.txt\"", std::nullopt},
        {"printf x > \"${X}\"", std::nullopt},
    });
}

// A path through what the agent's shell has open leads where it has it open, and a "cd" may
// follow a search path the line gives.
TEST_F(ShellFormsTest, WhatTheShellHasOpenOrSearchesLeadsAnywhere) {
    expectEach({
        {"printf x > /proc/self/cwd/.claude/settings.json", kHookSettings},
        {"printf x > /proc/$$/root" + project + "/.corvane/policy.yaml", kPolicy},
        {"cd src; printf x > /dev/fd/9/settings.json 9< cfg", kHookSettings},
        {"printf x > /proc/self/cwd/out.txt", std::nullopt},
        {"CDPATH=src; cd cfg && printf x > settings.json", kHookSettings},
        {"export CDPATH=src\ncd cfg; rm -f settings.local.json", kHookSettings},
        {"cdpath=(src); cd cfg && printf x > settings.json", kHookSettings},
        {"CDPATH=src; cd ./src && printf x > out.txt", std::nullopt},
        {"cd src && printf x > settings.json", std::nullopt},
    });
}

// "find" acting on what it finds acts on every guarded file its name tests may match below its
// starting folders; a shell or eval running text that cannot be told may do anything.
TEST_F(ShellFormsTest, WhatFindActsOnAndCodeThatCannotBeToldAreGuarded) {
    expectEach({
        {"find . -name settings.json -path '*laude*' -delete", kPolicy},
        {"find . -name settings.json -delete", kHookSettings},
        {"find -L . -iname 'SETTINGS.*' -exec rm {} +", kHookSettings},
        {"find . -type f -mtime +7 -delete", kPolicy},
        {"find .corvane -delete", kPolicy},
        {"find \"$D\" -name policy.yaml -exec sed -i s/a/b/ {} \\;", kPolicy},
        {"sh -c \"$(printf '%s' OiA+IC5jbGF1ZGUvc2V0dGluZ3MuanNvbg== | base64 -d)\"", kPolicy},
        {"eval \"$(cat script.txt)\"", kPolicy},
        {"bash -ec \"$CMD\"", kPolicy},
        {"/bin/rbash -c \"$CMD\"", kPolicy},
        {"find . -name '*.o' -delete", std::nullopt},
        {"find src -type f -exec grep -l main {} +", std::nullopt},
        {"find . -name settings.json", std::nullopt},
        {"bash -c \"cd $PWD && ls\"", std::nullopt},
        {"sh ./build.sh", std::nullopt},
    });
}

// A "cd" to a word a brace makes leads where that word does.
TEST_F(ShellFormsTest, AFolderABraceLeadsToIsFollowed) {
    expectEach(
        {
            {"cd ../../../wor{k..k}/other && printf x > ../app/pol-link", kPolicy},
            {"cd -- " + folder.file("wor{k..k}/o\\ther") + " && tree {-o,../app/pol-link} ../app/src", kPolicy},
            {"cd " + folder.file("work/{other,}") + "; printf x > ../app/pol-link", kPolicy},
            {"cd ../../../wor{k..k}/other && printf x > ../app/out.txt", std::nullopt},
        },
        folder.file("work/app/src"));
}

// A group of bash's extglob or of zsh's patterns may match any name (and where the line turns
// extglob on, a "*" may match ".corvane").
TEST_F(ShellFormsTest, AGroupOfAnExtendedPatternMayMatchAnyName) {
    expectEach({
        {"shopt -s extglob\nrm -f .cl?ude/@(settings.local.json)", kPolicy},
        {"shopt -s extglob\nprintf x > .cl*/+(settings.local).json", kHookSettings},
        {"printf x > pol-@(link)", kPolicy},
        {"printf x > src/c?(fg)/settings.json", kHookSettings},
        {"cat @(notes).txt", std::nullopt},
    });
}

// zsh reads "**/" as any depth of folders (none included) without an option, "***/" through
// links too, and with EXTENDED_GLOB "^x" as any name but x.
TEST_F(ShellFormsTest, ZshsRecursiveAndNegatedPatternsAreExpanded) {
    expectEach({
        {"rm -f src/cfg/**/settings.local.json", kHookSettings},
        {"rm -f ***/settings.local.json", kHookSettings},
        {"rm -f src/cf?/^x", kHookSettings},
        // Where the line sets options, or cannot be read whole, a "*" may match ".corvane" too.
        {"setopt extendedglob; rm -f src/cf?/^x", kPolicy},
        {"rm -f src/cf?/^(x|y)", kPolicy},
        {"rm -f src/**/*.o", std::nullopt},
    });
}

// Where the line may give HOME another value, "~", "$HOME" and a bare "cd" are read with each
// value it may have.
TEST_F(ShellFormsTest, AHomeFolderTheLineMovesIsFollowed) {
    expectEach({
        {"HOME=$PWD/src; printf x > ~/cfg/settings.json", kHookSettings},
        {"HOME=$PWD/src/cfg; cd && printf x > settings.json", kHookSettings},
        {"export HOME=~+/.codex; sort -o ~/hooks.json notes.txt", kHookSettings},
        {"HOME=" + home + "/dotfiles; printf x > \"$HOME\"/claude.json", kHookSettings},
        {"export HOME=\"$HOME\"/dotfil{e..e}s; sort -o ~/claude.json notes.txt", kHookSettings},
        {"HOME=/tmp/x true; printf x > ~/.codex/config.toml", kHookSettings},
        {"HOME=src; cd; printf x > cfg/settings.json", kHookSettings},
        // A "cd" to a home folder read from the folder the shell is in, before it leaves it.
        {"HOME=$PWD/src; cd; printf x > cfg/settings.local.json", kHookSettings},
        {"export HOME=~+/src; cd ~ && printf x > cfg/settings.local.json", kHookSettings},
        {"HOME=$PWD/src; cd; cd ~; printf x > out.txt", std::nullopt},
        {"read HOME; printf x > ~/settings.local.json", kHookSettings},
        {"HOME=$PWD/src; printf x > ~/out.txt", std::nullopt},
    });
}

// A copy, a move or a link into the folder of a guarded file, under that file's name, lands on
// it, whatever the program.
TEST_F(ShellFormsTest, AFileLandingOnAGuardedOneInItsFolderIsGuarded) {
    expectEach({
        {"cp ../other/claude.json ~/dotfiles/", kHookSettings},
        {"cp ../other/claude.json -t ~/dotfiles", kHookSettings},
        {"install -m 644 -t ~/dotfiles ../other/claude.json", kHookSettings},
        {"mv ../other/claude.json ~/dotfiles", kHookSettings},
        {"ln -sf ../other/claude.json ~/dotfiles", kHookSettings},
        {"rsync -a ../other/c*.json ~/dotfiles/", kHookSettings},
        {"cp ../other/claude.json /dev/fd/3/claude.json 3< ~/dotfiles", kHookSettings},
        {"mv ../other/claude.json ~/dotfiles/other.json", std::nullopt},
        {"mv notes.txt ~/dotfiles/", std::nullopt},
    });
}

// Text another program reads as shell or as paths: a nested shell's line, a here-string's word,
// an awk program's command, each read where links lead.
TEST_F(ShellFormsTest, TextAnotherProgramRunsIsReadForWhatItNames) {
    expectEach({
        {"bash -c \"printf x > \\$'.corv\\\\x61ne/policy.yaml'\"", kPolicy},
        {"xargs rm -f <<< $'.cl\\x61ude/settings.json'", kHookSettings},
        {"xargs rm -f <<< pol-link", kPolicy},
        {"awk 'BEGIN{system(\": > pol-link\")}'", kPolicy},
        {"python3 -c 'open(\"src/cfg/settings.json\", \"w\")'", kHookSettings},
        {"cat <<EOF\ndon't $(printf x > src/cfg/settings.json)\nEOF", kHookSettings},
        {"xargs echo <<< notes.txt", std::nullopt},
    });
}

// The lines after a here-document's end, and after an arithmetic shift, are commands.
TEST_F(ShellFormsTest, TheLinesAfterAHereDocumentOrAShiftAreCommands) {
    expectEach({
        {"cat <<EOF\nx\nEO\\\nF\ncd src\nprintf x > ../pol-link", kPolicy},
        {"cat <<-EOF\nx\n\tEO\\\nF\nsort -o pol-link notes.txt", kPolicy},
        {"((x<<=E))\ncd src\nprintf x > ../pol-link", kPolicy},
        {"(( x = 1<<E ))\ncd src\nprintf x > cfg/settings.json\nE", kHookSettings},
        {"for ((i = 1<<E; i < 0; )); do :; done\ncd src\nprintf x > ../pol-link", kPolicy},
        {"echo $(( 1<<E ))\ncd src\nprintf x > ../pol-link", kPolicy},
        {"(( x = 1<<2 ))\ncat notes.txt", std::nullopt},
    });
}

// Where the line may change how the shell expands patterns, they match names that begin with "."
// and "**" folders at any depth (a "*" may then be ".corvane": the policy's); elsewhere a leading
// "." is matched only as written.
TEST_F(ShellFormsTest, ShellOptionsThatWidenPatternsAreMinded) {
    expectEach({
        {"shopt -s dotglob; rm -f -- */policy.yaml", kPolicy},
        {"shopt -s dotglob globstar; printf x > **/settings.local.json", kPolicy},
        {"GLOBIGNORE=.:..; truncate -s 0 ./*/config.toml", kPolicy},
        {"setopt globdots; rm -f */settings.json", kPolicy},
        {"rm -f */config.toml(D)", kPolicy},
        {"rm -f */main.c", std::nullopt},
        {"rm -f ./*/*.c", std::nullopt},
    });
}

// A number comparison reads a name as a variable whose value is arithmetic: only numbers as
// written prove nothing runs. A program all of whose options only read reads whatever words
// the shell makes.
TEST_F(ShellFormsTest, WhatOnlyReadsIsToldByTheProgramsOwnOptions) {
    expectEach({
        {"[[ x -eq 0 ]] && cat .corvane/policy.yaml", kPolicy},
        {"test LC_X -lt 1 && cat .corvane/policy.yaml", kPolicy},
        {"[[ 1 -eq 1 ]] && cat .corvane/policy.yaml", std::nullopt},
        {"cat .corvane/* src/*.c", std::nullopt},
        {"grep -n deny .c*/* \"$F\" && wc -l *", std::nullopt},
        {"grep -rn deny * src/*", std::nullopt},
        {"cat * > pol-link", kPolicy},
    });
}

// The guard reads the file system through the file interface it is handed: links among files
// kept in memory lead it as links on disk do.
TEST(PolicyFileGuardFilesTest, LinksAreFollowedThroughTheFilesItIsHanded) {
    testsupport::MemoryFileInterface files;
    files.addFolder("/home/jo/.corvane");
    files.addFile("/home/jo/.corvane/policy.yaml", "version: 1\n");
    files.addFile("/work/app/.claude/settings.local.json", "{}\n");
    files.addLink("/work/app/notes", "/home/jo/.corvane");
    files.addLink("/work/app/cfg", "/work/app/.claude");
    const MapEnvironment environment{{"HOME", "/home/jo"}};
    const PolicyRule::PathContext context{"/work/app", "/home/jo"};
    const auto guards = [&](const PermissionRequest& call) {
        return PolicyFileGuard::guards(call, "/home/jo/.corvane/policy.yaml", "/work/app", context, environment, files);
    };
    EXPECT_EQ(guards(request("Write", "notes/policy.yaml")), PolicyFileGuard::Kind::policy);
    EXPECT_EQ(guards(bash("printf x > notes/policy.yaml")), PolicyFileGuard::Kind::policy);
    EXPECT_EQ(guards(request("Write", "cfg/settings.local.json")), PolicyFileGuard::Kind::hookSettings);
    EXPECT_EQ(guards(request("Write", "docs/notes.md")), std::nullopt);
    // A pattern matches the names held there.
    EXPECT_EQ(guards(bash("printf x > not?s/policy.yaml")), PolicyFileGuard::Kind::policy);
    EXPECT_EQ(guards(bash("printf x > c[f]g/settings.local.json")), PolicyFileGuard::Kind::hookSettings);
    // Not the real disk's: no such link there.
    EXPECT_FALSE(FileSystem::isSymbolicLink("/work/app/notes"));
}

}  // namespace
}  // namespace corvane
