/*
 * Exercises the set-up command inside the test process, both its command-line reading through
 * SetupCommand::read and whole runs through runSetup, which return the exit status and the text
 * written to out and err. The fixture builds a temporary home holding a hook script and a set-up
 * executable side by side. It points Services at that home, so the installers and the
 * starter-policy writer act there and not on the real home. Tests check the exact messages and
 * which files exist afterwards. Status 0 means success or usage, 1 an action that failed, and 2 a
 * command line that was not understood.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "Foundation/Arguments.h"
#include "Foundation/Bytes.h"
#include "Foundation/Json.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/Text.h"
#include "Installers/ClaudeHookInstaller.h"
#include "Installers/CodexHookInstaller.h"
#include "Installers/CodexHooksFile.h"
#include "Installers/ConfigFiles.h"
#include "Integrations/AgentIntegration.h"
#include "Integrations/AgentRegistry.h"
#include "Policy/PolicyStore.h"
#include "Setup/SetupCommand.h"
#include "Setup/SetupRun.h"

namespace corvane {
namespace {

using nlohmann::json;
using testsupport::TemporaryHome;

using Outcome = testsupport::SetupOutcome;

class SetupCommandTest : public ::testing::Test {
protected:
    // Stages release/corvane-hook beside release/corvane-setup and makes the latter the executable
    // path, so install finds a hook tool next to the tool; NoHookToolFoundAsksForTheHookPath shows
    // the failure when none sits there.
    SetupCommandTest() {
        // Mode 0755 gives the owner read, write and execute and everyone else read and execute, as
        // a built tool would have.
        const std::string hook = home.folder.write("release/corvane-hook", "#!/bin/sh\n");
        ::chmod(hook.c_str(), 0755);
        home.folder.write("release/corvane-setup", "setup");
        services.environment = &home.environment;
        services.executablePath = home.path("release/corvane-setup");
        // A relative --hook-path is taken from this folder: "bin/corvane-hook" in
        // InstallForCodexWithAHookPath resolves to work/bin/corvane-hook.
        services.currentFolder = home.path("work");
        const Environment& environment = home.environment;
        // Captures the fixture's own environment by reference, so a CODEX_HOME a test sets later
        // on home.environment reaches every installer built during its runs; the fixture outlives
        // each run, so the reference stays valid.
        services.installerFor = [&environment](const AgentIntegration& agent) -> std::unique_ptr<HookInstaller> {
            // Every agent kind other than codex gets the Claude installer.
            if (agent.kind() == AgentKind::codex)
                return std::make_unique<CodexHookInstaller>(std::nullopt, environment);
            return std::make_unique<ClaudeHookInstaller>(std::nullopt, environment);
        };
        const std::string policy = home.path(".corvane/policy.yaml");
        // The policy path is captured by value; writeTemplateIfMissing reports whether it wrote,
        // which the command turns into "Wrote starter policy" or "Policy already exists".
        services.writeStarterPolicy = [policy] {
            const PolicyStore store{policy};
            return SetupCommand::StarterPolicy{store.writeTemplateIfMissing(std::nullopt), policy};
        };
    }

    // runSetup puts the program name in front, so callers pass only the words after it.
    Outcome run(std::vector<std::string> arguments) const {
        return testsupport::runSetup(std::move(arguments), services);
    }

    // Parses the Claude settings file of the temporary home as it stands after a run.
    json settings() const { return Json::parse(home.folder.read(home.settingsPath())); }

    // Declared before services, so home exists when the constructor body points services at it.
    TemporaryHome home;
    SetupCommand::Services services;
};

TEST(SetupCommandArguments, TheCommandLineIsReadWithOptionsAnywhere) {
    using Line = SetupCommand::CommandLine;
    struct Case {
        std::vector<std::string> arguments;
        Line line;
    };
    // Options may stand before or after the command. An option that needs a value takes the next
    // word even when it looks like an option ("--hook-path --agent" gives hookPath "--agent"). The
    // "=" form splits at the first "=", so "--hook-path=/x=y" keeps "/x=y" and "--hook-path="
    // gives "". In the last case the ignored list is "--agent" then "--hook-path", although
    // "--hook-path" comes first on the line.
    const std::vector<Case> cases = {
        {{"corvane-setup"}, Line{}},
        {{"corvane-setup", "install", "--agent", "codex"}, Line{.command = "install", .agent = "codex"}},
        {{"corvane-setup", "--agent", "codex", "status"}, Line{.command = "status", .agent = "codex"}},
        {{"corvane-setup", "--agent", "codex"}, Line{.agent = "codex"}},
        {{"corvane-setup", "--hook-path", "/x", "--agent", "codex", "install"},
         Line{.command = "install", .agent = "codex", .hookPath = "/x"}},
        {{"corvane-setup", "install", "--hook-path", "--agent"}, Line{.command = "install", .hookPath = "--agent"}},
        {{"corvane-setup", "install", "--help"}, Line{.command = "install", .help = true}},
        {{"corvane-setup", "-h"}, Line{.help = true}},
        {{"corvane-setup", "help"}, Line{.command = "help"}},
        {{"corvane-setup", "install", "--agent=codex"}, Line{.command = "install", .agent = "codex"}},
        {{"corvane-setup", "--hook-path=/x=y", "install"}, Line{.command = "install", .hookPath = "/x=y"}},
        {{"corvane-setup", "install", "--hook-path=", "--agent=--hook-path"},
         Line{.command = "install", .agent = "--hook-path", .hookPath = ""}},
        // "--" ends the options, as GNU tools take it.
        {{"corvane-setup", "--", "status"}, Line{.command = "status"}},
        {{"corvane-setup", "--agent", "codex", "--", "uninstall"}, Line{.command = "uninstall", .agent = "codex"}},
        // An option the command does not use is read, and named as ignored.
        {{"corvane-setup", "status", "--hook-path", "/x"},
         Line{.command = "status", .hookPath = "/x", .ignored = {"--hook-path"}}},
        {{"corvane-setup", "init-policy", "--agent=codex"},
         Line{.command = "init-policy", .agent = "codex", .ignored = {"--agent"}}},
        {{"corvane-setup", "--hook-path", "/x", "init-policy", "--agent", "codex"},
         Line{.command = "init-policy", .agent = "codex", .hookPath = "/x", .ignored = {"--agent", "--hook-path"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // Compares the whole CommandLine, ignored list included.
        EXPECT_TRUE(SetupCommand::read(c.arguments) == c.line);
    }
}

// Every word that is not understood is named; nothing is done.
TEST(SetupCommandArguments, AWordNotUnderstoodIsNamed) {
    struct Case {
        std::vector<std::string> arguments;
        std::string problem;
    };
    // "--agnet=codex" is named whole, value and all. A second --agent is caught whether either
    // copy uses "=" or a separate word. After "--", "--agent" is a plain word and so an unexpected
    // argument. A misspelt command lists every known command.
    const std::vector<Case> cases = {
        {{"install", "--agnet", "codex"}, "Unknown option '--agnet'"},
        {{"--verbose", "install"}, "Unknown option '--verbose'"},
        {{"instal"}, "Unknown command 'instal'. Known: install, status, uninstall, init-policy, help"},
        {{"status", "--agent"}, "Option '--agent' needs a value"},
        {{"install", "--hook-path"}, "Option '--hook-path' needs a value"},
        {{"install", "--agent", "codex", "--agent", "claude-code"}, "Option '--agent' is given twice"},
        {{"install", "codex"}, "Unexpected argument 'codex'"},
        {{"install", "--agent=codex", "--agent", "codex"}, "Option '--agent' is given twice"},
        {{"install", "--agnet=codex"}, "Unknown option '--agnet=codex'"},
        {{"install", "--help=yes"}, "Option '--help' takes no value"},
        {{"status", "--", "--agent", "codex"}, "Unexpected argument '--agent'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::vector<std::string> arguments = c.arguments;
        // read expects the program name first, as in argv.
        arguments.insert(arguments.begin(), "corvane-setup");
        try {
            SetupCommand::read(arguments);
            // Reached only when read returns instead of throwing ArgumentError.
            ADD_FAILURE() << "read";
        } catch (const Arguments::ArgumentError& error) {
            EXPECT_EQ(std::string(error.what()), c.problem);
        }
    }
}

// The usage names every agent, whichever one the command line names.
TEST_F(SetupCommandTest, NoCommandPrintsTheUsageNamingEveryAgent) {
    const std::string usage =
        "corvane-setup — wire a coding agent's hooks to the notch\n"
        "\n"
        "USAGE:\n"
        "  corvane-setup install     [--agent claude-code|codex] [--hook-path PATH]\n"
        "  corvane-setup status      [--agent claude-code|codex]\n"
        "  corvane-setup uninstall   [--agent claude-code|codex]\n"
        "  corvane-setup init-policy   write a starter ~/.corvane/policy.yaml\n"
        "\n"
        "The agent is claude-code unless --agent names another.\n";
    EXPECT_EQ(SetupCommand::usage(), usage);
    // Usage comes the same way with no words, with "help", with --help or -h after a command, and
    // with --agent codex alone, always on out with status 0 and nothing on err.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {}, {"help"}, {"--help"}, {"status", "-h"}, {"--agent", "codex"}, {"--agent", "codex", "--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, usage);
        EXPECT_EQ(outcome.err, "");
    }
}

// The agent is checked before the command, so "--agent cursor" alone fails with status 2, while
// "--agent codex" alone prints the usage with status 0; err holds the problem, a blank line, then
// the usage.
TEST_F(SetupCommandTest, AnAgentWithoutAnAdapterFailsBeforeTheCommandIsLookedAt) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"status", "--agent", "cursor"}, {"--agent", "cursor"}}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "Unknown agent 'cursor'. Known: claude-code, codex\n\n" + SetupCommand::usage());
    }
}

// An agent with no adapter does not stop init-policy. The first run writes
// PolicyStore::globalTemplate and the second, with the options in another order, finds the file
// and leaves it.
TEST_F(SetupCommandTest, InitPolicyWritesTheStarterOnceWhateverTheAgent) {
    const std::string policy = home.path(".corvane/policy.yaml");

    const Outcome first = run({"init-policy", "--agent", "cursor"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "Wrote starter policy → " + policy + "\n");
    EXPECT_EQ(home.folder.read(policy), PolicyStore::globalTemplate);

    const Outcome second = run({"--agent", "cursor", "init-policy"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "Policy already exists: " + policy + "\n");
}

// An option the command does not use changes nothing it does, and is said to be ignored.
TEST_F(SetupCommandTest, AnOptionTheCommandDoesNotUseIsIgnoredAndSaidSo) {
    // Each ignored option adds its note to err; the --agent note comes before the --hook-path note
    // whatever their order on the command line.
    const std::string hookPath = "Option '--hook-path' is ignored: it goes with install only\n";
    const std::string agent = "Option '--agent' is ignored: init-policy writes the one policy of every agent\n";
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> without;  // the same command line without the options ignored
        std::string notes;
    };
    const std::vector<Case> cases = {
        {{"status", "--hook-path", "/x"}, {"status"}, hookPath},
        {{"--hook-path=/x", "status", "--agent", "codex"}, {"status", "--agent", "codex"}, hookPath},
        {{"uninstall", "--hook-path", "/x"}, {"uninstall"}, hookPath},
        {{"init-policy", "--agent=codex"}, {"init-policy"}, agent},
        {{"init-policy", "--agent", "cursor", "--hook-path", "/x"}, {"init-policy"}, agent + hookPath},
        {{"--hook-path", "/x"}, {}, hookPath},
    };
    // The policy is removed before both runs; otherwise the second init-policy would find the file
    // the first wrote and print "Policy already exists", so out would differ.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::filesystem::remove(home.path(".corvane/policy.yaml"));
        const Outcome plain = run(c.without);
        std::filesystem::remove(home.path(".corvane/policy.yaml"));
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, plain.status);
        EXPECT_EQ(outcome.out, plain.out);
        // The notes go ahead of whatever the plain run wrote to err, and status and out stay the
        // same.
        EXPECT_EQ(outcome.err, c.notes + plain.err);
    }
}

TEST_F(SetupCommandTest, APolicyThatCannotBeWrittenIsReported) {
    // A writer that throws stands in for a folder that cannot be made; the exception text is
    // carried into the one-line failure with status 1.
    services.writeStarterPolicy = []() -> SetupCommand::StarterPolicy {
        throw std::runtime_error("mkdir /x: Permission denied");
    };
    const Outcome outcome = run({"init-policy"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Could not write policy: mkdir /x: Permission denied\n");
}

TEST_F(SetupCommandTest, InstallForClaudeCodeStagesTheToolAndWritesHooksAndStatusLine) {
    // An existing statusLine command, which install must chain and not replace.
    home.folder.write(".claude/settings.json", R"({"statusLine": {"type": "command", "command": "starship prompt"}})");

    const Outcome outcome = run({"install"});

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Installed Claude Code hooks → " + home.settingsPath() + "\n" + "Hook binary → " +
                               home.stagedPath() + "\n" +
                               "Status-line bridge installed (existing status line chained, display unchanged)\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(home.folder.read(home.stagedPath()), "#!/bin/sh\n");
    const json written = settings();
    EXPECT_EQ(written["hooks"]["Stop"][0]["hooks"][0]["command"],
              "'" + home.stagedPath() + "' --source claude-code --event Stop");
    // The previous status-line command travels Base64-encoded after --chain-b64, so the bridge can
    // run it and the display stays as it was.
    EXPECT_EQ(written["statusLine"]["command"],
              "'" + home.stagedPath() + "' --statusline --chain-b64 " + Base64::encode(std::string("starship prompt")));
}

TEST_F(SetupCommandTest, InstallForCodexWithAHookPath) {
    // The named hook tool holds "other build", so finding that text in the staged copy proves the
    // --hook-path file was staged and not the one beside the set-up tool.
    const std::string other = home.folder.write("work/bin/corvane-hook", "other build");

    const Outcome outcome = run({"install", "--agent", "codex", "--hook-path", "bin/corvane-hook"});

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Installed Codex hooks → " + home.codexPath() + "\nHook binary → " + home.stagedPath() +
                               "\nCodex runs these hooks only once they are trusted in its hooks review.\n");
    EXPECT_EQ(home.folder.read(home.stagedPath()), "other build");
    EXPECT_NE(home.folder.read(home.codexPath()).find("'" + home.stagedPath() + "' --source codex --event Stop"),
              std::string::npos);
    // Installing for codex leaves the Claude settings file uncreated.
    EXPECT_FALSE(home.folder.exists(".claude/settings.json"));
}

TEST_F(SetupCommandTest, AHookPathWithoutAValueIsNotUnderstood) {
    // The value is missing at the end of the line, so reading fails with status 2 before anything
    // is staged or written.
    const Outcome outcome = run({"install", "--agent", "codex", "--hook-path"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Option '--hook-path' needs a value\n\n" + SetupCommand::usage());
    EXPECT_FALSE(home.folder.exists(".corvane"));
    EXPECT_FALSE(home.folder.exists(".codex"));
}

TEST_F(SetupCommandTest, NoHookToolFoundAsksForTheHookPath) {
    // Both an unknown executable path and a set-up tool in work, where no corvane-hook sits beside
    // it, fail with status 1 and create neither .corvane nor .claude.
    for (const std::optional<std::string>& executable :
         {std::optional<std::string>(), std::optional<std::string>(home.path("work/corvane-setup"))}) {
        services.executablePath = executable;
        const Outcome outcome = run({"install"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "corvane-hook was not found next to this tool; name it with --hook-path PATH.\n");
        EXPECT_FALSE(home.folder.exists(".corvane"));
        EXPECT_FALSE(home.folder.exists(".claude"));
    }
}

// Status names the file it read.
TEST_F(SetupCommandTest, StatusLines) {
    const std::string claude = "Configuration: " + home.settingsPath() + "\n";
    const std::string codex = "Configuration: " + home.codexPath() + "\n";
    EXPECT_EQ(run({"status"}).out, "Claude Code: not installed\n" + claude);
    EXPECT_EQ(run({"--agent", "codex", "status"}).out, "Codex: not installed\n" + codex);

    // A Stop hook naming a corvane-hook but not in the managed form: status reports a conflict
    // with the line where it stands, still exiting 0.
    home.folder.write(".codex/config.toml",
                      "[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"/opt/corvane-hook\" }]\n");
    const Outcome conflict = run({"status", "--agent", "codex"});
    EXPECT_EQ(conflict.status, 0);
    EXPECT_EQ(conflict.out,
              "Codex: conflict — unmanaged Corvane entries in " + home.codexPath() + " (line 1)\n" + codex);

    // Installing for claude-code changes only the default agent's status line to installed.
    ASSERT_EQ(run({"install"}).status, 0);
    EXPECT_EQ(run({"status"}).out, "Claude Code: installed\n" + claude);
}

// A trust record of Codex's for our group of the event (each the event's first), holding the
// hash of `command`.
std::string trustRecord(const std::string& file, std::string_view event, const std::string& command) {
    // The key joins the file path, CodexHooksFile::snakeCase of the event and "0:0"; the value is
    // CodexHooksFile::trustedHash of the event and the command.
    return "\n[hooks.state.\"" + file + ":" + CodexHooksFile::snakeCase(event) + ":0:0\"]\ntrusted_hash = \"" +
           CodexHooksFile::trustedHash(event, command) + "\"\n";
}

// Codex runs a hook only once the user trusted it in its hooks review, and asks again when the
// command it trusted changed; status tells what Codex's records say of each hook, and no more.
TEST_F(SetupCommandTest, CodexStatusTellsWhetherEachHookIsTrusted) {
    // Install first, so installed holds the managed hooks; each case then appends trust records to
    // that text.
    ASSERT_EQ(run({"install", "--agent", "codex"}).status, 0);
    const std::string installed = home.folder.read(home.codexPath());
    // A record for the command managedCommand would build for tool, so a record for "/old" no
    // longer matches the staged tool's command.
    const auto record = [this](std::string_view event, const std::string& tool) {
        return trustRecord(home.codexPath(), event, CodexHooksFile::managedCommand(tool, event));
    };
    const std::string staged = home.stagedPath();
    const std::string state = "\n[hooks.state]\n";
    struct Case {
        const char* name;
        std::string text;
        std::string trust;
    };
    // Hooks are listed in the order SessionStart, UserPromptSubmit, Stop, and each state uses "it"
    // for one hook and "them" for several. When every hook shares one state, a single whole
    // sentence is printed. A state table under [hooks] as "state = {}" is a form status does not
    // read, so it says trust cannot be told.
    const std::vector<Case> cases = {
        {"just installed", installed,
         "Not trusted yet: Codex runs these hooks only once they are trusted in its hooks review.\n"},
        {"trusted in Codex",
         installed + state + record("SessionStart", staged) + record("UserPromptSubmit", staged) +
             record("Stop", staged),
         "Trusted: Codex runs these hooks.\n"},
        {"trusted for another tool",
         installed + state + record("SessionStart", "/old") + record("UserPromptSubmit", "/old") +
             record("Stop", "/old"),
         "Changed since trusted: Codex asks again before it runs these hooks.\n"},
        {"Stop trusted for another tool",
         installed + state + record("SessionStart", staged) + record("UserPromptSubmit", staged) +
             record("Stop", "/old"),
         "Trusted: SessionStart, UserPromptSubmit.\n"
         "Changed since trusted: Stop (Codex asks again before it runs it).\n"},
        {"Stop never trusted", installed + state + record("SessionStart", staged) + record("UserPromptSubmit", staged),
         "Trusted: SessionStart, UserPromptSubmit.\n"
         "Not trusted yet: Stop (Codex runs it only once it is trusted in its hooks review).\n"},
        {"one in each state", installed + state + record("SessionStart", staged) + record("Stop", "/old"),
         "Trusted: SessionStart.\n"
         "Changed since trusted: Stop (Codex asks again before it runs it).\n"
         "Not trusted yet: UserPromptSubmit (Codex runs it only once it is trusted in its hooks review).\n"},
        {"two changed, one new", installed + state + record("SessionStart", "/old") + record("Stop", "/old"),
         "Changed since trusted: SessionStart, Stop (Codex asks again before it runs them).\n"
         "Not trusted yet: UserPromptSubmit (Codex runs it only once it is trusted in its hooks review).\n"},
        {"records Codex keeps in a form not read here", installed + "\n[hooks]\nstate = {}\n",
         "Whether Codex trusts these hooks cannot be told from its configuration.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home.folder.write(".codex/config.toml", c.text);
        const Outcome outcome = run({"status", "--agent", "codex"});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, "Codex: installed\nConfiguration: " + home.codexPath() + "\n" + c.trust);
        EXPECT_EQ(outcome.err, "");
        // Compared byte for byte: status reads the trust records and never rewrites the file.
        EXPECT_EQ(home.folder.read(home.codexPath()), c.text) << "trust is never written";
    }
}

// Install says which hooks Codex asks about again because their command changed, and whether
// any still waits for the hooks review.
TEST_F(SetupCommandTest, CodexInstallTellsWhatCodexAsksAgain) {
    const std::string file = home.codexPath();
    const std::string old = "/old/place/corvane-hook";
    const auto record = [&file](std::string_view event, const std::string& tool) {
        return trustRecord(file, event, CodexHooksFile::managedCommand(tool, event));
    };
    const std::string lines = "Installed Codex hooks → " + file + "\nHook binary → " + home.stagedPath() + "\n";
    struct Case {
        const char* name;
        std::string text;
        std::string said;
    };
    // Each case starts from a managed block and trust records for a given tool. Installing the
    // staged tool changes every hook's command, so hooks trusted for "/old" are reported as
    // changed, and hooks never trusted add the review reminder. When the records already match the
    // staged tool, nothing follows the two install lines.
    const std::vector<Case> cases = {
        {"every hook trusted for the old tool",
         CodexHookInstaller::managedBlock(old) + record("SessionStart", old) + record("UserPromptSubmit", old) +
             record("Stop", old),
         "Changed since trusted: SessionStart, UserPromptSubmit, Stop (Codex asks again before it runs them).\n"},
        {"Stop trusted for the old tool, the others never", CodexHookInstaller::managedBlock(old) + record("Stop", old),
         "Changed since trusted: Stop (Codex asks again before it runs it).\n"
         "Codex runs these hooks only once they are trusted in its hooks review.\n"},
        {"every hook trusted for the tool installed",
         CodexHookInstaller::managedBlock(home.stagedPath()) + record("SessionStart", home.stagedPath()) +
             record("UserPromptSubmit", home.stagedPath()) + record("Stop", home.stagedPath()),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home.folder.write(".codex/config.toml", c.text);
        const Outcome outcome = run({"install", "--agent", "codex"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, lines + c.said);
    }
}

TEST_F(SetupCommandTest, UninstallForClaudeCodeGivesBackThePreviousStatusLine) {
    // The original carries an unrelated key and an extra statusLine field, so equality after
    // uninstall shows both come back untouched.
    const json original = {{"model", "opus"},
                           {"statusLine", {{"type", "command"}, {"command", "starship prompt"}, {"padding", 1}}}};
    home.folder.write(".claude/settings.json", original.dump());
    ASSERT_EQ(run({"install"}).status, 0);

    const Outcome outcome = run({"uninstall"});

    EXPECT_EQ(outcome.status, 0);
    // Uninstall keeps the backup taken before install and the staged hook binary, and names both.
    EXPECT_EQ(outcome.out, "Removed Claude Code managed hooks from " + home.settingsPath() +
                               "\nStatus-line bridge removed (previous status line given back)\nBackup of the file as "
                               "it was before install kept → " +
                               home.settingsPath() + ".corvane.bak\nHook binary kept → " + home.stagedPath() +
                               " (no agent runs it now; delete it if nothing else does)\n");
    EXPECT_EQ(settings(), original);
}

TEST_F(SetupCommandTest, FailuresAreOneLineWithTheErrorsText) {
    // The trailing comma makes the file invalid JSON.
    home.folder.write(".claude/settings.json", "{\"model\": \"opus\",}");

    const Outcome install = run({"install"});
    EXPECT_EQ(install.status, 1);
    EXPECT_EQ(install.out, "");
    EXPECT_TRUE(install.err.starts_with("Install failed: " + home.settingsPath() + ": ")) << install.err;
    // Exactly one newline: the parse error is folded into a single line after the file path.
    EXPECT_EQ(std::count(install.err.begin(), install.err.end(), '\n'), 1);

    const Outcome uninstall = run({"uninstall"});
    EXPECT_EQ(uninstall.status, 1);
    EXPECT_TRUE(uninstall.err.starts_with("Uninstall failed: " + home.settingsPath() + ": ")) << uninstall.err;
    // A failed uninstall leaves the unreadable file byte for byte as it was.
    EXPECT_EQ(home.folder.read(home.settingsPath()), "{\"model\": \"opus\",}");
}

// Without a home folder, or with a relative one, nothing is written and status, which writes
// nothing, reports it as what it found.
TEST_F(SetupCommandTest, WithoutAHomeFolderNothingIsWritten) {
    struct Case {
        std::optional<std::string> home;
        std::optional<std::string> userDatabaseHome;
        std::string line;
    };
    // An unset or empty HOME counts as no home folder. A relative HOME is refused even when the
    // user database names an absolute home, so that home is not taken in its place.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "No home folder; set HOME to your home folder\n"},
        {"", std::nullopt, "No home folder; set HOME to your home folder\n"},
        {"relative/home", std::nullopt, "HOME is not an absolute path; set HOME to your home folder\n"},
        {".", "/home/dana", "HOME is not an absolute path; set HOME to your home folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home.value_or("no HOME"));
        MapEnvironment homeless;
        if (c.home) homeless.set("HOME", *c.home);
        homeless.setUserDatabaseHome(c.userDatabaseHome);
        services.environment = &homeless;
        // install and uninstall fail with status 1 and write the line to err, while status exits 0
        // and prints the same line on out.
        for (const std::string command : {"install", "uninstall"}) {
            const Outcome outcome = run({command, "--agent", "codex"});
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(outcome.err, c.line);
        }
        const Outcome status = run({"status"});
        EXPECT_EQ(status.status, 0);
        EXPECT_EQ(status.out, c.line);
        EXPECT_EQ(status.err, "");
    }
    // The fixture's own home stays empty: nothing was written anywhere while HOME was missing or
    // relative.
    EXPECT_FALSE(home.folder.exists(".corvane"));
    EXPECT_FALSE(home.folder.exists(".codex"));
}

TEST(SetupCommandAdapters, EachAdapterHandsOutItsInstallerOnTheDefaultFile) {
    // Uses the real process environment; without a home folder the expected paths are joined onto
    // an empty string.
    const std::string home = Locations::homeFolder(Environment::process()).value_or("");
    const AgentRegistry& registry = AgentRegistry::shared();

    // The shared registry hands out the installer type for each agent name, and each installer's
    // configPath is its default file under the home folder.
    const auto claude = registry.find("claude-code")->installer();
    ASSERT_NE(dynamic_cast<ClaudeHookInstaller*>(claude.get()), nullptr);
    EXPECT_EQ(claude->configPath(), Path::join(home, ".claude/settings.json"));

    const auto codex = registry.find("codex")->installer();
    ASSERT_NE(dynamic_cast<CodexHookInstaller*>(codex.get()), nullptr);
    EXPECT_EQ(codex->configPath(), Path::join(home, ".codex/config.toml"));
}

// A hook tool's path from the command line is shown as the other words from outside are: quoted,
// its control characters escaped, and cut short.
TEST_F(SetupCommandTest, AHookPathIsQuotedEscapedAndCutInTheFailure) {
    // A path in work whose name holds terminal control bytes and a newline.
    const std::string escape = home.path("work/\x1b]0;owned\x07\x1b[31mred\n");
    // 128 KiB of 'a' after a slash, far longer than the message may be.
    const std::string longPath = "/" + std::string(128 * 1024, 'a');
    struct Case {
        const char* name;
        std::string path;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"terminal control bytes", escape, Text::quotedForMessage(escape)},
        {"128 KiB", longPath, Text::quotedForMessage(longPath)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run({"install", "--hook-path", c.path});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(outcome.err.starts_with("Install failed: ")) << outcome.err;
        // The message carries Text::quotedForMessage of the path, so the escaped and shortened
        // form is what the user sees.
        EXPECT_NE(outcome.err.find(c.shown), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos);
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        // One line under 400 bytes, even for the 128 KiB path.
        EXPECT_LT(outcome.err.size(), 400u);
        EXPECT_FALSE(home.folder.exists(".corvane"));
    }
}

// CODEX_HOME that names no one folder (a relative one, or one whose "~" no shell expanded) is not
// used, as Claude Code's own folder variable is not: every command says so.
TEST_F(SetupCommandTest, ACodexHomeThatNamesNoOneFolderIsNotUsedAndSaidSo) {
    struct Case {
        std::string value;
        std::string said;
    };
    // A relative value and one starting with an unexpanded "~" each get their own reason in the
    // note.
    const std::vector<Case> cases = {
        {"relative/codex",
         "CODEX_HOME ('relative/codex') is not used: it is not an absolute path, so Codex takes it relative to "
         "whatever folder it is started in.\n"},
        {"~/.codex",
         "CODEX_HOME ('~/.codex') is not used: no shell expanded its \"~\", so Codex takes it as a folder named \"~\" "
         "inside whatever folder it is started in, and does not start where there is none.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Set on home.environment, which the fixture's installers captured.
        home.environment.set("CODEX_HOME", c.value);
        for (const std::string command : {"install", "status", "uninstall"}) {
            SCOPED_TRACE(command);
            // Each codex command still succeeds with status 0 and prints the note on out.
            const Outcome outcome = run({command, "--agent", "codex"});
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_NE(outcome.out.find(c.said), std::string::npos) << outcome.out;
        }
        // Only the codex agent reads CODEX_HOME, so status for the default agent never mentions
        // it.
        EXPECT_EQ(run({"status"}).out.find("CODEX_HOME"), std::string::npos);
    }
}

// A Codex file that Codex cannot read holds no hooks Codex runs: status says why, naming the line.
TEST_F(SetupCommandTest, CodexStatusSaysWhenCodexCannotReadTheFile) {
    // The second line is not TOML, so Codex cannot read the file: status reports not installed and
    // names that line.
    home.folder.write(".codex/config.toml", "model = \"o3\"\nthis is not toml\n");
    const Outcome outcome = run({"status", "--agent", "codex"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.starts_with("Codex: not installed\nConfiguration: " + home.codexPath() +
                                        "\nCodex cannot read it: line 2 is not TOML Codex can read ("))
        << outcome.out;
}

}  // namespace
}  // namespace corvane
