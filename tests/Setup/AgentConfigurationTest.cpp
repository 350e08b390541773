// The agents' configuration files as the agents themselves read them, through the set-up
// command line: which file each agent reads, what Codex runs and trusts, and what uninstall
// says it removed. Codex's records come from the files Codex 0.172.0 wrote itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Installers/ClaudeHookInstaller.h"
#include "Installers/CodexHookInstaller.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/ConfigFiles.h"
#include "Integrations/AgentIntegration.h"
#include "Model/AgentKind.h"
#include "Setup/SetupCommand.h"
#include "Setup/SetupRun.h"

namespace corvane {
namespace {

using testsupport::kCapturedCodexConfig;
using testsupport::replacingAll;
using testsupport::TemporaryHome;
using testsupport::tomlProblem;
using testsupport::tomlValue;

using Outcome = testsupport::SetupOutcome;

class AgentConfigurationTest : public ::testing::Test {
protected:
    AgentConfigurationTest() {
        home.folder.write("release/corvane-hook", "#!/bin/sh\n");
        services.environment = &home.environment;
        services.executablePath = home.path("release/corvane-setup");
        services.currentFolder = home.folder.path();
        const Environment& environment = home.environment;
        services.installerFor = [&environment](const AgentIntegration& agent) -> std::unique_ptr<HookInstaller> {
            if (agent.kind() == AgentKind::codex)
                return std::make_unique<CodexHookInstaller>(std::nullopt, environment);
            return std::make_unique<ClaudeHookInstaller>(std::nullopt, environment);
        };
    }

    Outcome run(std::vector<std::string> arguments) const {
        return testsupport::runSetup(std::move(arguments), services);
    }
    Outcome codex(const std::string& command) const { return run({command, "--agent", "codex"}); }

    // A capture of Codex's, its records keyed by this home's configuration file.
    std::string capture(const std::string& name, const std::string& path) const {
        return replacingAll(testsupport::codexCapture(name), "\"" + std::string(kCapturedCodexConfig) + ":",
                            "\"" + path + ":");
    }
    std::string capture(const std::string& name) const { return capture(name, home.codexPath()); }
    std::string write(const std::string& text) { return home.folder.write(".codex/config.toml", text); }
    std::string contents() const { return home.folder.read(home.codexPath()); }

    TemporaryHome home;
    SetupCommand::Services services;
};

// Records as Codex wrote them: one table per hook under "[hooks.state]".
std::string recordHeader(const std::string& path, const std::string& key) {
    return "[hooks.state.\"" + path + ":" + key + "\"]\n";
}

// The hash Codex recorded under a key of a capture.
std::string recordedHash(const std::string& text, const std::string& path, const std::string& key) {
    const std::size_t header = text.find(recordHeader(path, key));
    if (header == std::string::npos) {
        ADD_FAILURE() << "no record " << key;
        return {};
    }
    const std::size_t start = text.find("trusted_hash = \"", header) + 16;
    return text.substr(start, text.find('"', start) - start);
}

// Uninstall takes our group out from ahead of the user's own, which then stands one place
// earlier: Codex's record of the user's hook must follow it there, and ours must go, or Codex
// finds our hash on the user's hook, calls it modified, and stops running it.
TEST_F(AgentConfigurationTest, UninstallKeepsCodexsTrustInTheUsersLaterGroup) {
    const std::string path = home.codexPath();
    // What Codex wrote after "Trust all": for our groups alone (t4), and for the user's own
    // Stop group running "true" (t3, where it is the first Stop group).
    const std::string ours = capture("t4-trusted.toml");
    const std::string usersHash = recordedHash(capture("t3-trusted.toml"), path, "stop:0:0");
    ASSERT_FALSE(usersHash.empty());
    for (const std::string event : {"Stop", "SessionStart", "UserPromptSubmit"}) {
        SCOPED_TRACE(event);
        const std::string snake = event == "Stop"           ? "stop"
                                  : event == "SessionStart" ? "session_start"
                                                            : "user_prompt_submit";
        // The user adds a group of their own after ours and trusts it.
        write(ours + "\n[[hooks." + event + "]]\nhooks = [{ type = \"command\", command = \"true\" }]\n\n" +
              recordHeader(path, snake + ":1:0") + "trusted_hash = \"" + usersHash + "\"\n");
        ASSERT_EQ(tomlProblem(path), "");

        const Outcome uninstall = codex("uninstall");
        EXPECT_EQ(uninstall.status, 0) << uninstall.err;
        EXPECT_EQ(tomlProblem(path), "");
        EXPECT_EQ(tomlValue(path, "[g['hooks'][0]['command'] for g in d['hooks']['" + event + "']]"), "['true']");
        // The user's record, now under the group's new place, and none of ours.
        EXPECT_EQ(tomlValue(path, "d['hooks']['state']"),
                  "{'" + path + ":" + snake + ":0:0': {'trusted_hash': '" + usersHash + "'}}");
    }
}

// Codex matches its records under the configuration's path as it spells it, normalised
// lexically but never through links: records under the path a link in HOME leads to are not
// its records of this file.
TEST_F(AgentConfigurationTest, RecordsUnderTheResolvedHomeAreNotTrust) {
    const std::string real = home.folder.path() + "/real-home";
    home.folder.write("real-home/.codex/config.toml", capture("t4-trusted.toml", real + "/.codex/config.toml"));
    ASSERT_EQ(::symlink(real.c_str(), (home.folder.path() + "/linked-home").c_str()), 0);
    home.environment.set("HOME", home.folder.path() + "/linked-home");
    const Outcome status = codex("status");
    EXPECT_EQ(status.out.find("Trusted"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("Not trusted yet"), std::string::npos) << status.out;

    // The same records under the path Codex spells, "/./" and "//" in HOME normalised.
    home.environment.set("HOME", home.folder.path() + "/.//linked-home");
    home.folder.write("real-home/.codex/config.toml",
                      capture("t4-trusted.toml", home.folder.path() + "/linked-home/.codex/config.toml"));
    EXPECT_NE(codex("status").out.find("Trusted: Codex runs these hooks."), std::string::npos);
}

// Codex resolves CODEX_HOME to its real path, and keys its records by the file there (HOME it
// does not resolve). Through a link, the records Codex wrote are its trust in our hooks, and
// uninstall takes them out and moves the record of the user's later Stop hook with it, so that
// Codex still runs that hook.
TEST_F(AgentConfigurationTest, CodexHomeThroughALinkKeysTheRecordsByItsRealPath) {
    FileSystem::createDirectories(home.path("dotfiles/codex"));
    home.folder.link(home.path("dotfiles/codex"), "codex-home");
    home.environment.set("CODEX_HOME", home.path("codex-home"));
    const std::string file = home.path("codex-home/config.toml");
    const std::string recordedAs = *FileSystem::realPath(home.path("dotfiles/codex")) + "/config.toml";
    const std::string usersHash = recordedHash(capture("t3-trusted.toml", recordedAs), recordedAs, "stop:0:0");
    ASSERT_FALSE(usersHash.empty());
    home.folder.write(file, capture("t4-trusted.toml", recordedAs) +
                                "\n[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"true\" }]\n\n" +
                                recordHeader(recordedAs, "stop:1:0") + "trusted_hash = \"" + usersHash + "\"\n");
    ASSERT_EQ(tomlProblem(file), "");

    const Outcome status = codex("status");
    EXPECT_NE(status.out.find("Trusted: Codex runs these hooks."), std::string::npos) << status.out;

    const Outcome uninstall = codex("uninstall");
    EXPECT_EQ(uninstall.status, 0) << uninstall.err;
    EXPECT_EQ(tomlValue(file, "[g['hooks'][0]['command'] for g in d['hooks']['Stop']]"), "['true']");
    EXPECT_EQ(tomlValue(file, "d['hooks']['state']"),
              "{'" + recordedAs + ":stop:0:0': {'trusted_hash': '" + usersHash + "'}}");
}

TEST_F(AgentConfigurationTest, HooksTurnedOffAreNeverTrusted) {
    write(capture("t4-trusted.toml") + "\n[features]\nhooks = false\n");
    const Outcome status = codex("status");
    EXPECT_EQ(status.out.find("Trusted"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("Codex has hooks turned off"), std::string::npos) << status.out;
}

// Status says what Codex runs: a hook turned off in its hooks review (which writes
// "enabled = false" into the hook's record), hooks turned off under the feature's former name,
// which Codex reads where "hooks" is not set, and a top-level profile, which Codex no longer
// starts with, are never "Trusted".
TEST_F(AgentConfigurationTest, StatusSaysWhatCodexRuns) {
    const std::string trusted = capture("t4-trusted.toml");
    const auto turnedOff = [&](std::string text, const std::vector<std::string>& events) {
        for (const std::string& event : events) {
            const std::size_t record = text.find("[hooks.state.\"" + home.codexPath() + ":" + event + ":0:0\"]\n");
            EXPECT_NE(record, std::string::npos) << event;
            const std::size_t end = text.find('\n', text.find("trusted_hash", record));
            text.insert(end + 1, "enabled = false\n");
        }
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        std::string told;  // what status says after the configuration's path
    };
    const std::vector<Case> cases = {
        {"the Stop hook turned off in Codex's hooks review", turnedOff(trusted, {"stop"}),
         "Trusted: SessionStart, UserPromptSubmit.\n"
         "Turned off: Stop (Codex does not run it until it is turned on again in its hooks review).\n"},
        {"every hook turned off there", turnedOff(trusted, {"session_start", "user_prompt_submit", "stop"}),
         "Turned off: Codex runs none of these hooks until they are turned on again in its hooks review.\n"},
        {"hooks turned off under the feature's former name", trusted + "\n[features]\ncodex_hooks = false\n",
         "Codex has hooks turned off (codex_hooks = false under [features]), so it runs none of these hooks.\n"},
        {"the former name where hooks is set", trusted + "\n[features]\nhooks = true\ncodex_hooks = false\n",
         "Trusted: Codex runs these hooks.\n"},
        {"a profile chosen at the top level", "profile = \"work\"\n\n" + trusted,
         "Codex refuses to start with the top-level key profile on line 1, so it runs none of these hooks.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        ASSERT_EQ(tomlProblem(home.codexPath()), "");
        const Outcome status = codex("status");
        EXPECT_EQ(status.out, "Codex: installed\nConfiguration: " + home.codexPath() + "\n" + c.told);
    }
}

// Status reads what Codex reads: hook groups by what they run, never text in strings or
// comments.
TEST_F(AgentConfigurationTest, StatusCountsHooksNotText) {
    const std::string block = CodexHookInstaller::managedBlock("/home/dev/.corvane/bin/corvane-hook");
    const std::string withoutMarkers = block.substr(block.find('\n') + 1, block.rfind("# <<<") - block.find('\n') - 1);
    struct Case {
        std::string name;
        std::string text;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"the marker in a string",
         "developer_instructions = \"" + std::string(CodexHookInstaller::beginMarker) + "\"\n",
         "Codex: not installed\n"},
        {"a project folder Codex trusts",
         "[projects.\"/home/dev/src/corvane/corvane-hook\"]\ntrust_level = \"trusted\"\n", "Codex: not installed\n"},
        {"our groups without the markers", "model = \"o3\"\n\n" + withoutMarkers, "Codex: installed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        ASSERT_EQ(tomlProblem(home.codexPath()), "");
        EXPECT_TRUE(codex("status").out.starts_with(c.status)) << codex("status").out;
    }
    // What uninstall said it removed is gone for status too.
    write("developer_instructions = \"" + std::string(CodexHookInstaller::beginMarker) + "\"\n" + block);
    ASSERT_EQ(codex("uninstall").status, 0);
    EXPECT_TRUE(codex("status").out.starts_with("Codex: not installed\n")) << codex("status").out;
}

// Codex reads a file that starts with a byte-order mark as if the mark were not there.
TEST_F(AgentConfigurationTest, AByteOrderMarkIsReadAsCodexReadsIt) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string user = "[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"true\" }]\n";
    write(mark + user);
    const Outcome install = codex("install");
    EXPECT_EQ(install.status, 0) << install.err;
    EXPECT_TRUE(contents().starts_with(mark + user)) << contents();
    EXPECT_NE(codex("status").out.find("Not trusted yet"), std::string::npos) << codex("status").out;

    write(mark + "model = \"o3\"\n");
    ASSERT_EQ(codex("install").status, 0);
    const Outcome status = codex("status");
    EXPECT_TRUE(status.out.starts_with("Codex: installed\n"));
    EXPECT_NE(status.out.find("Not trusted yet"), std::string::npos) << status.out;
}

// A deeper table makes "hooks.Stop" a table, which no "[[hooks.Stop]]" may follow: install
// refuses instead of writing a file Codex cannot read.
TEST_F(AgentConfigurationTest, InstallNeverWritesAFileThatIsNoLongerToml) {
    for (const std::string text : {"[[hooks.Stop.hooks]]\ntype = \"command\"\ncommand = \"true\"\n",
                                   "model = \"o3\"\n[hooks.Stop.x]\ny = 1\n"}) {
        SCOPED_TRACE(text);
        write(text);
        const Outcome install = codex("install");
        EXPECT_EQ(install.status, 1);
        EXPECT_EQ(contents(), text);
    }
}

// "Removed" only when something of ours was there and is gone.
TEST_F(AgentConfigurationTest, UninstallSaysRemovedOnlyWhenItRemoved) {
    ASSERT_EQ(codex("install").status, 0);
    const Outcome first = codex("uninstall");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "Removed Codex managed hooks from " + home.codexPath() + "\nDeleted " + home.codexPath() +
                             " (install had created it, and nothing else was in it)\nDeleted " + home.path(".codex") +
                             " (install had created the folder, and nothing else was in it)\nHook binary kept → " +
                             home.stagedPath() + " (no agent runs it now; delete it if nothing else does)\n");
    const Outcome second = codex("uninstall");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out,
              "Nothing to remove: no Codex managed hooks in " + home.codexPath() + " (there is no such file)\n");
    write("model = \"o3\"\n");
    EXPECT_EQ(codex("uninstall").out, "Nothing to remove: no Codex managed hooks in " + home.codexPath() + "\n");

    // One byte that is not UTF-8: Codex cannot read the file, and the hooks stay where they are.
    const std::string text = "model = \"o\xFF\"\n\n" + CodexHookInstaller::managedBlock(home.stagedPath());
    write(text);
    const Outcome failed = codex("uninstall");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("not UTF-8"), std::string::npos) << failed.err;
    EXPECT_EQ(contents(), text);
}

// The block as the former name wrote it for a home folder with a space: the tool's path
// unquoted. Its groups run our tool, so they are ours to replace and remove.
TEST_F(AgentConfigurationTest, GroupsRunningTheToolByAnUnquotedPathAreOurs) {
    std::string block = "# >>> quenfold hooks (managed block — do not edit)\n";
    for (const std::string event : {"SessionStart", "UserPromptSubmit", "Stop"})
        block += "[[hooks." + event +
                 "]]\nhooks = [{ type = \"command\", command = \"/home/John Doe/.quenfold/bin/"
                 "quenfold-hook --source codex --event " +
                 event + "\" }]\n";
    block += "# <<< quenfold hooks\n";
    const std::string user = "model = \"o3\"\n";
    write(user + "\n" + block);
    const Outcome uninstall = codex("uninstall");
    EXPECT_EQ(uninstall.status, 0) << uninstall.err;
    EXPECT_EQ(contents(), user);
    EXPECT_TRUE(codex("status").out.starts_with("Codex: not installed\n"));

    write(user + "\n" + block);
    ASSERT_EQ(codex("install").status, 0);
    EXPECT_EQ(tomlValue(home.codexPath(), "[len(d['hooks'][e]) for e in d['hooks']]"), "[1, 1, 1]");
    EXPECT_EQ(contents().find("quenfold"), std::string::npos) << contents();
}

// Each agent's folder where the agent looks for it: CODEX_HOME for Codex, CLAUDE_CONFIG_DIR
// for Claude Code, when set to an absolute path; else the home folder.
TEST_F(AgentConfigurationTest, TheAgentsOwnFolderSettingsNameTheirFiles) {
    home.environment.set("CODEX_HOME", home.folder.path() + "/codex-home");
    home.environment.set("CLAUDE_CONFIG_DIR", home.folder.path() + "/claude-home");
    EXPECT_EQ(CodexHookInstaller(std::nullopt, home.environment).configPath(),
              home.folder.path() + "/codex-home/config.toml");
    EXPECT_EQ(ClaudeHookInstaller(std::nullopt, home.environment).configPath(),
              home.folder.path() + "/claude-home/settings.json");
    const Outcome install = codex("install");
    EXPECT_EQ(install.status, 0) << install.err;
    EXPECT_TRUE(home.folder.exists("codex-home/config.toml"));
    EXPECT_FALSE(home.folder.exists(".codex"));

    home.environment.set("CODEX_HOME", "relative/codex");
    home.environment.set("CLAUDE_CONFIG_DIR", "");
    EXPECT_EQ(CodexHookInstaller(std::nullopt, home.environment).configPath(), home.codexPath());
    EXPECT_EQ(ClaudeHookInstaller(std::nullopt, home.environment).configPath(), home.settingsPath());
}

}  // namespace
}  // namespace corvane
