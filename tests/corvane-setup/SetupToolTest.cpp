// The built corvane-setup program, run as a child process with a temporary home folder.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Json.h"
#include "Foundation/Path.h"
#include "Foundation/ProcessRunner.h"
#include "Installers/CodexHooksFile.h"
#include "Installers/ConfigFiles.h"
#include "Policy/PolicyStore.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using nlohmann::json;
using testsupport::modeOf;
using testsupport::stampOf;
using testsupport::TemporaryHome;
using testsupport::tomlProblem;

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

struct Launch {
    std::string program = CORVANE_SETUP_PROGRAM;
    std::string folder{};                       // the working folder; the home folder when empty
    std::optional<std::string> argument0{};     // what the program is told its name is
    std::optional<unsigned> user{};             // run as this user id (and group id)
    bool withoutHome = false;                   // leave HOME out of the environment
    std::optional<std::string> homeVariable{};  // HOME's value when not the home folder's path
    std::vector<std::string> environment{};     // more variables, as "NAME=value"
};

class SetupToolTest : public ::testing::Test {
protected:
    Finished setup(const std::vector<std::string>& arguments, const Launch& launch = {}) const {
        const std::string errors = home.path("stderr.txt");
        // bash starts the program with the chosen name and working folder and keeps its
        // standard error apart (the process runner reads standard output only).
        std::string script = "cd \"$1\" && exec";
        if (launch.argument0) script += " -a \"$2\"";
        script += " \"$0\" \"${@:4}\" 2>\"$3\"";
        std::vector<std::string> shellArguments = {"-c",
                                                   script,
                                                   launch.program,
                                                   launch.folder.empty() ? home.folder.path() : launch.folder,
                                                   launch.argument0.value_or(""),
                                                   errors};
        shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());

        ProcessRequest request;
        request.executable = "/bin/bash";
        request.arguments = shellArguments;
        if (launch.user) {
            const std::string id = std::to_string(*launch.user);
            request.executable = "/usr/bin/setpriv";
            shellArguments.insert(shellArguments.begin(),
                                  {"--reuid=" + id, "--regid=" + id, "--clear-groups", "/bin/bash"});
            request.arguments = shellArguments;
        }
        request.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
        if (!launch.withoutHome)
            request.environment->push_back("HOME=" + launch.homeVariable.value_or(home.folder.path()));
        request.environment->insert(request.environment->end(), launch.environment.begin(), launch.environment.end());
        request.timeoutSeconds = 120;
        const ProcessResult result = ProcessRunner::system().run(request);
        Finished run;
        run.status = result.exitStatus.value_or(-1);
        run.out = textOf(result.standardOutput);
        run.err = FileSystem::readFile(errors).value_or("");
        ::unlink(errors.c_str());
        return run;
    }

    // The built set-up program where `user` can run it, with the hook tool beside it. A build
    // inside a folder only its owner may enter (a clone in a private home folder) is out of
    // another user's reach, so both are copied into a folder anyone may enter; nothing when
    // the user cannot run even those copies.
    std::optional<std::string> programFor(unsigned user) const {
        const std::string program = programs.file("corvane-setup");
        if (!FileSystem::fileExists(program)) {
            FileSystem::setFileMode(programs.path(), 0755);
            for (const auto& [built, copy] : {std::pair<std::string, std::string>{CORVANE_SETUP_PROGRAM, program},
                                              {CORVANE_HOOK_PROGRAM, programs.file("corvane-hook")}}) {
                FileSystem::copyFileIfAbsent(built, copy);
                FileSystem::setFileMode(copy, 0755);
            }
        }
        const std::string id = std::to_string(user);
        ProcessRequest request;
        request.executable = "/usr/bin/setpriv";
        request.arguments = {"--reuid=" + id,  "--regid=" + id, "--clear-groups", "/bin/sh", "-c",
                             "test -x \"$0\"", program};
        request.environment = std::vector<std::string>{"PATH=/usr/bin:/bin"};
        request.timeoutSeconds = 60;
        if (ProcessRunner::system().run(request).exitStatus != 0) return std::nullopt;
        return program;
    }

    std::string builtHook() const { return *FileSystem::readFile(CORVANE_HOOK_PROGRAM); }
    std::string stagedHook() const { return home.folder.read(home.stagedPath()); }
    json settings() const { return Json::parse(home.folder.read(home.settingsPath())); }

    // One agent's file before install: none, or the user's contents.
    struct AgentFile {
        const char* name;
        std::string agent;
        std::string file;
        std::optional<std::string> original;
    };
    // A home with no agent's folder and no staged tool, then the agent's file as the case has it.
    void startAfresh(const AgentFile& c) {
        for (const std::string folder : {".claude", ".codex", ".corvane"})
            if (home.folder.exists(folder)) FileSystem::removeTree(home.path(folder));
        if (c.original) home.folder.write(c.file, *c.original);
    }

    TemporaryHome home;
    TemporaryFolder programs;
};

TEST_F(SetupToolTest, ClaudeCodeInstallStatusAndUninstallOnARealSettingsFile) {
    const std::string original = testsupport::setupFixture("claude-settings.json");
    home.folder.write(".claude/settings.json", original);
    ASSERT_EQ(::chmod(home.settingsPath().c_str(), 0644), 0);

    const Finished install = setup({"install"});
    EXPECT_EQ(install.status, 0) << install.err;
    EXPECT_EQ(install.out, "Installed Claude Code hooks → " + home.settingsPath() + "\n" + "Hook binary → " +
                               home.stagedPath() + "\n" +
                               "Status-line bridge installed (existing status line chained, display unchanged)\n");
    EXPECT_EQ(install.err, "");
    EXPECT_TRUE(stagedHook() == builtHook()) << "the staged tool is the built corvane-hook";
    EXPECT_EQ(modeOf(home.stagedPath()), 0755);
    EXPECT_EQ(modeOf(home.path(".corvane")), 0700);
    EXPECT_EQ(modeOf(home.settingsPath()), 0644) << "the user's file keeps its mode";

    const json installed = settings();
    const std::string quoted = "'" + home.stagedPath() + "'";
    EXPECT_EQ(installed["hooks"]["PreToolUse"].size(), 2u);
    EXPECT_EQ(installed["hooks"]["PreToolUse"][1]["hooks"][0]["command"],
              quoted + " --source claude-code --event PreToolUse");
    EXPECT_EQ(installed["statusLine"]["command"],
              quoted + " --statusline --chain-b64 " +
                  Base64::encode(Json::parse(original)["statusLine"]["command"].get<std::string>()));
    EXPECT_EQ(installed["permissions"], Json::parse(original)["permissions"]);

    const std::string once = home.folder.read(home.settingsPath());
    EXPECT_EQ(setup({"install"}).status, 0);
    EXPECT_EQ(home.folder.read(home.settingsPath()), once) << "a second install changes nothing";

    const Finished status = setup({"status"});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.out, "Claude Code: installed\nConfiguration: " + home.settingsPath() + "\n");

    const Finished uninstall = setup({"uninstall"});
    EXPECT_EQ(uninstall.status, 0) << uninstall.err;
    EXPECT_EQ(uninstall.out, "Removed Claude Code managed hooks from " + home.settingsPath() +
                                 "\nStatus-line bridge removed (previous status line given back)\nBackup of the file "
                                 "as it was before install kept → " +
                                 home.settingsPath() + ".corvane.bak\nHook binary kept → " + home.stagedPath() +
                                 " (no agent runs it now; delete it if nothing else does)\n");
    EXPECT_EQ(settings(), Json::parse(original));
    EXPECT_EQ(modeOf(home.settingsPath()), 0644);
    EXPECT_EQ(home.folder.read(".claude/settings.json.corvane.bak"), original);

    EXPECT_EQ(setup({"status"}).out, "Claude Code: not installed\nConfiguration: " + home.settingsPath() + "\n");
}

// The backup beside an agent's file holds the user's file as it was before install changed
// anything, byte for byte; a file install created has none, before uninstall or after it.
TEST_F(SetupToolTest, TheBackupHoldsTheFileAsItWasBeforeInstall) {
    const std::vector<AgentFile> cases = {
        {"no Claude Code settings", "claude-code", ".claude/settings.json", std::nullopt},
        {"Claude Code settings", "claude-code", ".claude/settings.json",
         testsupport::setupFixture("claude-settings.json")},
        {"Claude Code settings without a status line", "claude-code", ".claude/settings.json", "{\"model\":\"opus\"}"},
        {"empty Claude Code settings", "claude-code", ".claude/settings.json", ""},
        {"no Codex configuration", "codex", ".codex/config.toml", std::nullopt},
        {"a Codex configuration", "codex", ".codex/config.toml", testsupport::setupFixture("codex-config.toml")},
        {"an empty Codex configuration", "codex", ".codex/config.toml", ""},
    };
    for (const AgentFile& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh(c);
        const std::string backup = c.file + ".corvane.bak";
        const auto expectBackup = [&](const char* after) {
            SCOPED_TRACE(after);
            if (c.original) {
                ASSERT_TRUE(home.folder.exists(backup));
                EXPECT_EQ(home.folder.read(backup), *c.original);
            } else {
                EXPECT_FALSE(home.folder.exists(backup));
            }
        };
        ASSERT_EQ(setup({"install", "--agent", c.agent}).status, 0);
        expectBackup("install");
        ASSERT_EQ(setup({"install", "--agent", c.agent}).status, 0);
        expectBackup("a second install");
        ASSERT_EQ(setup({"uninstall", "--agent", c.agent}).status, 0);
        expectBackup("uninstall");
    }
}

// Install tells whether a status line the user had is chained, and says so only when one is;
// uninstall tells whether it gave one back.
TEST_F(SetupToolTest, InstallAndUninstallSayWhetherAStatusLineWasChained) {
    const std::string chained = "Status-line bridge installed (existing status line chained, display unchanged)\n";
    const std::string none = "Status-line bridge installed (there was no status line, so none is shown)\n";
    const std::string givenBack = "Status-line bridge removed (previous status line given back)\n";
    const std::string noneSet = "Status-line bridge removed (there was no status line before, so none is set)\n";
    struct Case {
        const char* name;
        std::optional<std::string> settings;
        std::string installSaid;
        std::string uninstallSaid;
    };
    const std::vector<Case> cases = {
        {"no settings file", std::nullopt, none, noneSet},
        {"settings without a status line", R"({"model": "opus"})", none, noneSet},
        {"a status line of the user's", R"({"statusLine": {"type": "command", "command": "starship prompt"}})", chained,
         givenBack},
        {"an empty status-line command", R"({"statusLine": {"type": "command", "command": ""}})", none, noneSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (home.folder.exists(".claude")) FileSystem::removeTree(home.path(".claude"));
        if (c.settings) home.folder.write(".claude/settings.json", *c.settings);
        for (const char* time : {"first", "again"}) {
            SCOPED_TRACE(time);
            const Finished install = setup({"install"});
            EXPECT_EQ(install.status, 0) << install.err;
            EXPECT_TRUE(install.out.ends_with("\n" + c.installSaid)) << install.out;
        }
        const Finished uninstall = setup({"uninstall"});
        EXPECT_EQ(uninstall.status, 0) << uninstall.err;
        EXPECT_NE(uninstall.out.find("\n" + c.uninstallSaid), std::string::npos) << uninstall.out;
    }
}

TEST_F(SetupToolTest, UninstallTakesAwayTheFileInstallCreatedAndSaysWhatItLeaves) {
    const std::string kept = "Hook binary kept → " + home.stagedPath();
    const std::vector<AgentFile> cases = {
        {"no Claude Code settings", "claude-code", ".claude/settings.json", std::nullopt},
        {"empty Claude Code settings", "claude-code", ".claude/settings.json", "{}"},
        {"no Codex configuration", "codex", ".codex/config.toml", std::nullopt},
        {"an empty Codex configuration", "codex", ".codex/config.toml", ""},
    };
    for (const AgentFile& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh(c);
        const std::string path = home.path(c.file);
        const std::string name = c.agent == "codex" ? "Codex" : "Claude Code";
        ASSERT_EQ(setup({"install", "--agent", c.agent}).status, 0);

        const Finished uninstall = setup({"uninstall", "--agent", c.agent});

        EXPECT_EQ(uninstall.status, 0) << uninstall.err;
        const std::string removed =
            "Removed " + name + " managed hooks from " + path + "\n" +
            (c.agent == "codex" ? ""
                                : "Status-line bridge removed (there was no status line before, so none is set)\n");
        const std::string nothingRunsIt = " (no agent runs it now; delete it if nothing else does)\n";
        if (c.original) {
            EXPECT_EQ(home.folder.read(c.file), *c.original);
            EXPECT_EQ(uninstall.out, removed + "Backup of the file as it was before install kept → " + path +
                                         ".corvane.bak\n" + kept + nothingRunsIt);
        } else {
            EXPECT_FALSE(home.folder.exists(c.file));
            EXPECT_FALSE(home.folder.exists(Path::parent(c.file))) << "the folder install made for it goes too";
            EXPECT_EQ(uninstall.out,
                      removed + "Deleted " + path + " (install had created it, and nothing else was in it)\nDeleted " +
                          Path::parent(path) + " (install had created the folder, and nothing else was in it)\n" +
                          kept + nothingRunsIt);
        }
        EXPECT_TRUE(stagedHook() == builtHook()) << "the tool is left where it was";
    }

    // The other agent still runs the tool.
    ASSERT_EQ(setup({"install", "--agent", "codex"}).status, 0);
    ASSERT_EQ(setup({"install"}).status, 0);
    EXPECT_TRUE(setup({"uninstall"}).out.ends_with(kept + " (Codex still runs it)\n"));
    ASSERT_EQ(setup({"install"}).status, 0);
    EXPECT_TRUE(setup({"uninstall", "--agent", "codex"}).out.ends_with(kept + " (Claude Code still runs it)\n"));

    // A settings link install wrote through stays a link, and the file install made where it
    // leads goes, as it does without a link.
    FileSystem::removeTree(home.path(".claude"));
    FileSystem::createDirectories(home.path(".claude"));
    ASSERT_EQ(::symlink("../dotfiles/claude.json", home.settingsPath().c_str()), 0);
    ASSERT_EQ(setup({"install"}).status, 0);
    ASSERT_EQ(setup({"uninstall"}).status, 0);
    EXPECT_TRUE(FileSystem::isSymbolicLink(home.settingsPath()));
    EXPECT_FALSE(home.folder.exists("dotfiles/claude.json"));
}

TEST_F(SetupToolTest, CodexInstallStatusAndUninstallOnARealConfiguration) {
    const std::string original = testsupport::setupFixture("codex-config.toml");
    home.folder.write(".codex/config.toml", original);
    ASSERT_EQ(::chmod(home.codexPath().c_str(), 0640), 0);

    // The configuration chooses a profile with a top-level key, which Codex no longer starts with.
    const std::string refused =
        "Codex refuses to start with the top-level key profile on line 6, so it runs none of these hooks.\n";
    const Finished install = setup({"--agent", "codex", "install"});
    EXPECT_EQ(install.status, 0) << install.err;
    EXPECT_EQ(install.out,
              "Installed Codex hooks → " + home.codexPath() + "\nHook binary → " + home.stagedPath() + "\n" + refused);
    EXPECT_EQ(install.err, "");
    EXPECT_EQ(tomlProblem(home.codexPath()), "");
    EXPECT_EQ(testsupport::tomlValue(home.codexPath(), "d['hooks']['UserPromptSubmit'][0]['hooks'][0]['command']"),
              "'" + home.stagedPath() + "' --source codex --event UserPromptSubmit");
    EXPECT_FALSE(home.folder.exists(".claude")) << "Codex gets no status line";

    const std::string once = home.folder.read(home.codexPath());
    const auto stamp = stampOf(home.codexPath());
    EXPECT_EQ(setup({"install", "--agent", "codex"}).status, 0);
    EXPECT_EQ(home.folder.read(home.codexPath()), once);
    EXPECT_EQ(stampOf(home.codexPath()), stamp) << "a file that holds the block is not rewritten";

    EXPECT_EQ(setup({"status", "--agent", "codex"}).out,
              "Codex: installed\nConfiguration: " + home.codexPath() + "\n" + refused);
    // Without it, Codex starts and asks about the hooks.
    home.folder.write(".codex/config.toml", testsupport::replacingAll(once, "profile = \"work\"\n", ""));
    EXPECT_EQ(setup({"status", "--agent", "codex"}).out,
              "Codex: installed\nConfiguration: " + home.codexPath() +
                  "\n"
                  "Not trusted yet: Codex runs these hooks only once they are trusted in its hooks review.\n");
    home.folder.write(".codex/config.toml", once);

    const Finished uninstall = setup({"uninstall", "--agent", "codex"});
    EXPECT_EQ(uninstall.status, 0) << uninstall.err;
    EXPECT_EQ(uninstall.out, "Removed Codex managed hooks from " + home.codexPath() +
                                 "\nBackup of the file as it was before install kept → " + home.codexPath() +
                                 ".corvane.bak\nHook binary kept → " + home.stagedPath() +
                                 " (no agent runs it now; delete it if nothing else does)\n");
    EXPECT_EQ(home.folder.read(home.codexPath()), original);
    EXPECT_EQ(modeOf(home.codexPath()), 0640);
    EXPECT_EQ(setup({"status", "--agent", "codex"}).out,
              "Codex: not installed\nConfiguration: " + home.codexPath() + "\n");
}

// The hash Codex records when the user trusts a hook: SHA-256 of the compact JSON, keys sorted,
// of the event and the handler, written here by Python's own JSON and hash modules.
std::string codexTrustHash(const std::string& snakeCaseEvent, const std::string& command) {
    ProcessRequest request;
    request.executable = "/usr/bin/python3";
    request.arguments = {"-c",
                         "import hashlib,json,sys\n"
                         "group={'event_name':sys.argv[1],'hooks':[{'async':False,'command':sys.argv[2],"
                         "'timeout':600,'type':'command'}]}\n"
                         "text=json.dumps(group,sort_keys=True,separators=(',',':'),ensure_ascii=False)\n"
                         "sys.stdout.write('sha256:'+hashlib.sha256(text.encode()).hexdigest())\n",
                         snakeCaseEvent, command};
    request.timeoutSeconds = 60;
    return textOf(ProcessRunner::system().run(request).standardOutput);
}

// Codex 0.172.0's configuration after "Trust all" in its hooks review, with the user's own Stop
// group ahead of ours and Codex's records between our groups; its records keyed by this home's
// configuration file.
TEST_F(SetupToolTest, CodexTrustIsReadAsCodexRecordsItAndKeptByInstall) {
    const std::string file = home.codexPath();
    const std::string captured =
        testsupport::replacingAll(testsupport::codexCapture("t3-trusted.toml"),
                                  "\"" + std::string(testsupport::kCapturedCodexConfig) + ":", "\"" + file + ":");
    home.folder.write(".codex/config.toml", captured);

    const Finished trusted = setup({"status", "--agent", "codex"});
    EXPECT_EQ(trusted.status, 0);
    EXPECT_EQ(trusted.out,
              "Codex: installed\nConfiguration: " + home.codexPath() + "\nTrusted: Codex runs these hooks.\n");

    // The staged tool is not where the captured commands run it from: each command is rewritten
    // where its group stands, so Codex finds its records, and asks again.
    const Finished install = setup({"install", "--agent", "codex"});
    EXPECT_EQ(install.status, 0) << install.err;
    EXPECT_EQ(install.out, "Installed Codex hooks → " + file + "\nHook binary → " + home.stagedPath() +
                               "\nChanged since trusted: SessionStart, UserPromptSubmit, Stop (Codex asks again "
                               "before it runs them).\n");
    const std::string quotedTool = "'" + std::string(testsupport::kCapturedHookTool) + "'";
    const std::string rewritten = testsupport::replacingAll(captured, quotedTool, "'" + home.stagedPath() + "'");
    EXPECT_EQ(home.folder.read(file), rewritten);
    EXPECT_EQ(tomlProblem(file), "");
    EXPECT_EQ(testsupport::tomlValue(file, "[g['hooks'][0]['command'] for g in d['hooks']['Stop']]"),
              "['true', \"'" + home.stagedPath() + "' --source codex --event Stop\"]");
    EXPECT_EQ(setup({"status", "--agent", "codex"}).out,
              "Codex: installed\nConfiguration: " + home.codexPath() +
                  "\nChanged since trusted: Codex asks again before it runs these hooks.\n");

    // Trusted again in Codex, the file is left as it is by the next install.
    std::string retrusted = rewritten;
    for (const auto& [event, snakeCase] : std::vector<std::pair<std::string, std::string>>{
             {"SessionStart", "session_start"}, {"UserPromptSubmit", "user_prompt_submit"}, {"Stop", "stop"}}) {
        const std::string arguments = " --source codex --event " + event;
        const std::string before = codexTrustHash(snakeCase, quotedTool + arguments);
        ASSERT_NE(retrusted.find(before), std::string::npos) << event;
        retrusted = testsupport::replacingAll(retrusted, before,
                                              codexTrustHash(snakeCase, "'" + home.stagedPath() + "'" + arguments));
    }
    home.folder.write(".codex/config.toml", retrusted);
    const auto stamp = stampOf(file);
    const Finished again = setup({"install", "--agent", "codex"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "Installed Codex hooks → " + file + "\nHook binary → " + home.stagedPath() + "\n");
    EXPECT_EQ(home.folder.read(file), retrusted);
    EXPECT_EQ(stampOf(file), stamp);
    EXPECT_EQ(setup({"status", "--agent", "codex"}).out,
              "Codex: installed\nConfiguration: " + home.codexPath() + "\nTrusted: Codex runs these hooks.\n");

    // Uninstall takes out every group of ours, the one after Codex's records too.
    const Finished uninstall = setup({"uninstall", "--agent", "codex"});
    EXPECT_EQ(uninstall.status, 0) << uninstall.err;
    EXPECT_EQ(uninstall.out, "Removed Codex managed hooks from " + file + "\nHook binary kept → " + home.stagedPath() +
                                 " (no agent runs it now; delete it if nothing else does)\n");
    EXPECT_EQ(tomlProblem(file), "");
    EXPECT_EQ(testsupport::tomlValue(file, "[g['hooks'][0]['command'] for g in d['hooks']['Stop']]"), "['true']");
    // Codex's records of ours go with them; its record of the user's own Stop group stays.
    EXPECT_EQ(testsupport::tomlValue(file, "list(d['hooks']['state'])"), "['" + file + ":stop:0:0']");
    EXPECT_EQ(setup({"status", "--agent", "codex"}).out,
              "Codex: not installed\nConfiguration: " + home.codexPath() + "\n");
}

// Codex reads a trusted project's ".codex/config.toml" over the user's in the project's folders:
// status, run there, says when one turns the hooks off, naming the file, and when Codex cannot
// read one; a project Codex does not trust changes nothing.
TEST_F(SetupToolTest, CodexStatusReadsTheConfigurationOfATrustedProjectItRunsIn) {
    ASSERT_EQ(setup({"install", "--agent", "codex"}).status, 0);
    std::string trusted = home.folder.read(home.codexPath());
    for (const std::string event : {"SessionStart", "UserPromptSubmit", "Stop"})
        trusted += "\n" +
                   CodexHooksFile::recordHeader(home.codexPath() + ":" + CodexHooksFile::snakeCase(event) + ":0:0") +
                   "\ntrusted_hash = \"" +
                   CodexHooksFile::trustedHash(
                       event, "'" + home.stagedPath() + "'" + CodexHooksFile::managedArguments(event)) +
                   "\"\n";
    home.folder.write("P/.git/HEAD", "ref: refs/heads/main\n");
    FileSystem::createDirectories(home.path("P/src/lib"));
    const std::string project = FileInterface::real().realPath(home.path("P")).value_or("");
    const std::string file = project + "/.codex/config.toml";
    const std::string trustsIt = "\n[projects.\"" + project + "\"]\ntrust_level = \"trusted\"\n";
    const std::string runsThem = "Trusted: Codex runs these hooks.\n";
    const std::string offHere =
        " under [features] in " + file +
        ", the configuration of a project Codex trusts), so it runs none of these hooks here.\n";
    struct Case {
        const char* name;
        std::string user;     // after the install and Codex's trust in the hooks
        std::string project;  // the project's configuration
        std::string said;     // by status in the project's "src/lib"
    };
    const std::vector<Case> cases = {
        {"hooks = false in a trusted project", trustsIt, "[features]\nhooks = false\n",
         "Codex has hooks turned off in this folder (hooks = false" + offHere},
        {"codex_hooks = false in a trusted project", trustsIt, "[features]\ncodex_hooks = false\n",
         "Codex has hooks turned off in this folder (codex_hooks = false" + offHere},
        {"hooks = false in a project Codex does not trust", "", "[features]\nhooks = false\n", runsThem},
        {"hooks = true in a trusted project over the user's hooks = false", trustsIt + "\n[features]\nhooks = false\n",
         "[features]\nhooks = true\n", runsThem},
        {"hooks = true in a trusted project over its own codex_hooks = false", trustsIt,
         "[features]\ncodex_hooks = false\nhooks = true\n", runsThem},
        {"a trusted project's configuration Codex cannot read", trustsIt, "[features]\nhooks = \n",
         "Codex does not start in this folder: it cannot read " + file +
             ", the configuration of a project it trusts (line 2 is not TOML Codex can read ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home.folder.write(".codex/config.toml", trusted + c.user);
        home.folder.write("P/.codex/config.toml", c.project);

        const Finished here = setup({"status", "--agent", "codex"}, {.folder = home.path("P/src/lib")});
        EXPECT_EQ(here.status, 0) << here.err;
        EXPECT_TRUE(here.out.starts_with("Codex: installed\nConfiguration: " + home.codexPath() + "\n" + c.said))
            << here.out;
        // Elsewhere the project's configuration counts for nothing.
        const Finished elsewhere = setup({"status", "--agent", "codex"});
        EXPECT_EQ(elsewhere.out.find(file), std::string::npos) << elsewhere.out;
    }
}

// A group of ours the user added a setting to stays, named, and uninstall fails; the rest goes.
TEST_F(SetupToolTest, CodexUninstallNamesAGroupItCannotTakeOut) {
    const std::string file = home.codexPath();
    ASSERT_EQ(setup({"install", "--agent", "codex"}).status, 0);
    const std::string installed = home.folder.read(file);
    const std::string stopLine = "--event Stop\" }]\n";
    home.folder.write(
        ".codex/config.toml",
        "model = \"o3\"\n\n" + testsupport::replacingAll(installed, stopLine, stopLine + "matcher = \"x\"\n"));

    const Finished uninstall = setup({"uninstall", "--agent", "codex"});

    EXPECT_EQ(uninstall.status, 1);
    EXPECT_EQ(uninstall.out, "");
    EXPECT_EQ(uninstall.err, "Uninstall failed: " + file +
                                 ": the Stop hook group on line 4 runs the hook tool beside settings of its own, so it "
                                 "was left in place; take the hook tool out of it there\n");
    EXPECT_EQ(tomlProblem(file), "");
    EXPECT_EQ(testsupport::tomlValue(file, "sorted(d['hooks'])"), "['Stop']");
    EXPECT_EQ(testsupport::tomlValue(file, "d['hooks']['Stop'][0]['matcher']"), "x");
}

TEST_F(SetupToolTest, CodexConflictIsReportedWithStatusZero) {
    home.folder.write(".codex/config.toml",
                      "[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"/opt/corvane/corvane-hook\" }]\n");
    const Finished status = setup({"status", "--agent", "codex"});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.out, "Codex: conflict — unmanaged Corvane entries in " + home.codexPath() +
                              " (line 1)\nConfiguration: " + home.codexPath() + "\n");
}

TEST_F(SetupToolTest, InitPolicyWritesTheStarterOnce) {
    const std::string policy = home.path(".corvane/policy.yaml");

    const Finished first = setup({"init-policy", "--agent", "cursor"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "Wrote starter policy → " + policy + "\n");
    EXPECT_EQ(home.folder.read(policy), PolicyStore::globalTemplate);

    const Finished second = setup({"init-policy"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "Policy already exists: " + policy + "\n");
}

TEST_F(SetupToolTest, UsageAndUnknownAgents) {
    const Finished usage = setup({});
    EXPECT_EQ(usage.status, 0);
    EXPECT_TRUE(usage.out.starts_with("corvane-setup — wire a coding agent's hooks to the notch\n\nUSAGE:\n"))
        << usage.out;
    EXPECT_NE(usage.out.find("  corvane-setup install     [--agent claude-code|codex] [--hook-path PATH]\n"),
              std::string::npos);
    EXPECT_EQ(setup({"--help"}).out, usage.out);
    EXPECT_EQ(setup({"help"}).out, usage.out);

    const Finished unknown = setup({"status", "--agent", "cursor"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "Unknown agent 'cursor'. Known: claude-code, codex\n\n" + usage.out);
}

// A mistyped word could name another agent or command than the one meant: it is named, the
// usage follows on standard error, and nothing is written.
TEST_F(SetupToolTest, ACommandLineNotUnderstoodChangesNothing) {
    const std::string usage = setup({}).out;
    struct Case {
        std::vector<std::string> arguments;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {{"install", "--agnet", "codex"}, "Unknown option '--agnet'"},
        {{"instal"}, "Unknown command 'instal'. Known: install, status, uninstall, init-policy, help"},
        {{"status", "--agent"}, "Option '--agent' needs a value"},
        {{"install", "--agent"}, "Option '--agent' needs a value"},
        {{"install", "--agent", "codx"}, "Unknown agent 'codx'. Known: claude-code, codex"},
        {{"uninstall", "--agent", "codex", "--agent", "claude-code"}, "Option '--agent' is given twice"},
        {{"install", "codex"}, "Unexpected argument 'codex'"},
        {{"install", "--hook-path"}, "Option '--hook-path' needs a value"},
        {{"status", "--", "--agent", "codex"}, "Unexpected argument '--agent'"},
        {{"init-policy", "--force"}, "Unknown option '--force'"},
        // Words are shown quoted, their control characters escaped, and a long one cut.
        {{"ins\x1b]0;owned\x07tall"},
         "Unknown command 'ins\\x1B]0;owned\\x07tall'. Known: install, status, "
         "uninstall, init-policy, help"},
        {{"install", "--agent", "codex\nInstalled Codex hooks"},
         "Unknown agent 'codex\\nInstalled Codex hooks'. Known: claude-code, codex"},
        {{"install", "it's\\here"}, "Unexpected argument 'it\\'s\\\\here'"},
        {{"status", "\xE2\x80\xAEtxt.exe"}, "Unexpected argument '\\u202Etxt.exe'"},
        {{"status", "caf\xE9"}, "Unexpected argument 'caf\\xE9'"},
        {{"--" + std::string(128 * 1024 - 3, 'x')}, "Unknown option '--" + std::string(62, 'x') + "…'"},
    };
    for (const std::string agent : {"claude-code", "codex"}) ASSERT_EQ(setup({"install", "--agent", agent}).status, 0);
    const std::vector<std::string> files = {".claude/settings.json", ".codex/config.toml", ".corvane/bin/corvane-hook"};
    std::vector<testsupport::FileStamp> stamps;
    for (const std::string& file : files) stamps.push_back(stampOf(home.path(file)));
    const std::vector<std::string> entries = FileSystem::listFolder(home.folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Finished run = setup(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.problem + "\n\n" + usage);
        for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(stampOf(home.path(files[i])), stamps[i]) << files[i];
        EXPECT_EQ(FileSystem::listFolder(home.folder.path()), entries);
    }
}

// "--" ends the options, as GNU tools take it; an option the command does not use is said to be
// ignored, and the command runs as it would without it.
TEST_F(SetupToolTest, ADoubleDashEndsTheOptionsAndAnOptionNotUsedIsIgnored) {
    ASSERT_EQ(setup({"install", "--agent", "codex"}).status, 0);
    const Finished status = setup({"--", "status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(status.out, setup({"status"}).out);
    EXPECT_EQ(status.err, "");

    const Finished ignored = setup({"status", "--agent", "codex", "--hook-path", CORVANE_HOOK_PROGRAM});
    EXPECT_EQ(ignored.status, 0);
    EXPECT_EQ(ignored.out, setup({"status", "--agent", "codex"}).out);
    EXPECT_EQ(ignored.err, "Option '--hook-path' is ignored: it goes with install only\n");

    const Finished removed = setup({"uninstall", "--agent=codex", "--hook-path", CORVANE_HOOK_PROGRAM});
    EXPECT_EQ(removed.status, 0);
    EXPECT_TRUE(removed.out.starts_with("Removed Codex managed hooks from ")) << removed.out;
    EXPECT_EQ(removed.err, "Option '--hook-path' is ignored: it goes with install only\n");

    const Finished policy = setup({"init-policy", "--agent=codex"});
    EXPECT_EQ(policy.status, 0);
    EXPECT_EQ(policy.out, "Wrote starter policy → " + home.path(".corvane/policy.yaml") + "\n");
    EXPECT_EQ(policy.err, "Option '--agent' is ignored: init-policy writes the one policy of every agent\n");
}

TEST_F(SetupToolTest, AHookToolInTheWorkingFolderIsNeverStaged) {
    // Started by a bare name from a folder that holds a file called corvane-hook.
    const std::string decoy = home.folder.write("downloads/corvane-hook", "#!/bin/sh\necho gotcha\n");
    ::chmod(decoy.c_str(), 0755);

    const Finished run =
        setup({"install", "--agent", "codex"}, {.folder = home.path("downloads"), .argument0 = "corvane-setup"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(stagedHook() == builtHook());
}

TEST_F(SetupToolTest, StartedThroughALinkTheToolBesideTheLinksTargetIsStaged) {
    home.folder.write("bin/corvane-hook", "#!/bin/sh\necho decoy\n");
    ASSERT_EQ(::symlink(CORVANE_SETUP_PROGRAM, home.path("bin/corvane-setup").c_str()), 0);

    const Finished run = setup({"install", "--agent", "codex"}, {.program = home.path("bin/corvane-setup")});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(stagedHook() == builtHook());
}

TEST_F(SetupToolTest, InstallingFromTheStagedCopyLeavesItRunnable) {
    ASSERT_EQ(setup({"install", "--agent", "codex"}).status, 0);
    ASSERT_EQ(::chmod(home.stagedPath().c_str(), 0644), 0);

    const Finished run = setup({"install", "--agent", "codex", "--hook-path", home.stagedPath()});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(modeOf(home.stagedPath()), 0755) << "the hooks run this file";
    EXPECT_TRUE(stagedHook() == builtHook());
}

TEST_F(SetupToolTest, ASettingsLinkStaysALinkAndItsTargetIsRewritten) {
    const std::string target = home.folder.write("dotfiles/claude-settings.json", R"({"model": "opus"})");
    FileSystem::createDirectories(home.path(".claude"));
    ASSERT_EQ(::symlink("../dotfiles/claude-settings.json", home.settingsPath().c_str()), 0);

    EXPECT_EQ(setup({"install"}).status, 0);

    EXPECT_TRUE(FileSystem::isSymbolicLink(home.settingsPath()));
    const json written = Json::parse(home.folder.read(target));
    EXPECT_EQ(written["model"], "opus");
    EXPECT_TRUE(written["hooks"].is_object());
    EXPECT_EQ(home.folder.read(".claude/settings.json.corvane.bak"), R"({"model": "opus"})");
}

TEST_F(SetupToolTest, SettingsThatCannotBeReadFailWithOneLineAndStayAsTheyWere) {
    const std::vector<std::string> contents = {"{\"model\": \"opus\"", "{\n  // comment\n}\n",
                                               "[\"not\", \"an object\"]", "{\"hooks\": {}} {}"};
    for (const std::string& text : contents) {
        SCOPED_TRACE(text);
        home.folder.write(".claude/settings.json", text);
        const auto before = stampOf(home.settingsPath());

        for (const std::string command : {"install", "uninstall"}) {
            const Finished run = setup({command});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            const std::string prefix =
                std::string(command == "install" ? "Install" : "Uninstall") + " failed: " + home.settingsPath() + ": ";
            EXPECT_TRUE(run.err.starts_with(prefix)) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        const Finished status = setup({"status"});
        EXPECT_EQ(status.status, 0);
        EXPECT_TRUE(status.out.starts_with("Claude Code: conflict — ")) << status.out;
        EXPECT_TRUE(status.out.ends_with(
            ", so status cannot tell whether the hooks are in it\nConfiguration: " + home.settingsPath() + "\n"))
            << status.out;
        EXPECT_EQ(home.folder.read(home.settingsPath()), text);
        EXPECT_EQ(stampOf(home.settingsPath()), before);
    }
}

// A Codex file with a damaged line in the block, or keys nested deeper than is read, is left
// byte for byte by install and uninstall, which name the line; status reads it without a crash.
TEST_F(SetupToolTest, ACodexFileCodexCannotReadIsLeftAsItIsAndNamed) {
    ASSERT_EQ(setup({"install", "--agent", "codex"}).status, 0);
    const std::string block = home.folder.read(home.codexPath());
    std::string deepHeader = "a";
    for (int i = 1; i < 262144; ++i) deepHeader += ".a";
    struct Case {
        const char* name;
        std::string text;
        std::string line;     // the line named
        std::string problem;  // what is said of it
    };
    const std::vector<Case> cases = {
        {"a handler line without its closing quote inside the block, then the user's table",
         "model = \"gpt-5\"\n\n" + testsupport::replacingAll(block, "--event Stop\" }]", "--event Stop }]") +
             "\n[user]\nimportant = \"keep me\"\n",
         "line 9", "is not TOML Codex can read ("},
        {"a header of 262,144 parts", "[" + deepHeader + "]\nx = 1\n\n" + block, "line 1",
         "nests tables or values more than 256 levels deep, deeper than is read here"},
        {"a carriage return as the last byte", "model = \"gpt-5\"\n\n" + block + "\n[user]\nx = 1\r", "line 13",
         "is not TOML Codex can read (a carriage return ends the file, where a line feed must follow it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home.folder.write(".codex/config.toml", c.text);
        const auto before = stampOf(home.codexPath());

        const Finished status = setup({"status", "--agent", "codex"});
        EXPECT_EQ(status.status, 0) << status.err;
        EXPECT_TRUE(status.out.starts_with("Codex: conflict — " + c.line + " of " + home.codexPath() + " " + c.problem))
            << status.out;
        for (const std::string command : {"install", "uninstall"}) {
            const Finished run = setup({command, "--agent", "codex"});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(run.err.starts_with(std::string(command == "install" ? "Install" : "Uninstall") +
                                            " failed: " + home.codexPath() + ": " + c.line + " " + c.problem))
                << run.err;
        }
        EXPECT_TRUE(home.folder.read(home.codexPath()) == c.text);
        EXPECT_EQ(stampOf(home.codexPath()), before);
    }
}

TEST_F(SetupToolTest, ACodexFileThatIsNotUtf8FailsTheInstall) {
    const std::string bytes = "model = \"o3\"\n# caf\xe9\n";
    home.folder.write(".codex/config.toml", bytes);

    const Finished run = setup({"install", "--agent", "codex"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Install failed: " + home.codexPath() + ": not UTF-8 text, so it is left as it is\n");
    EXPECT_EQ(home.folder.read(home.codexPath()), bytes);
}

TEST_F(SetupToolTest, AHalfWrittenCodexBlockIsReplaced) {
    home.folder.write(
        ".codex/config.toml",
        "model = \"o3\"\n\n# >>> corvane hooks (managed block — do not edit)\n[[hooks.SessionStart]]\nhooks = [{ ty");

    EXPECT_EQ(setup({"install", "--agent", "codex"}).status, 0);

    EXPECT_EQ(tomlProblem(home.codexPath()), "");
    EXPECT_EQ(testsupport::tomlValue(home.codexPath(), "d['model']"), "o3");
}

// An agent's folder that cannot be written fails the install with one line naming the folder,
// and leaves nothing behind: the file as it was, no temporary file, and no staged hook tool.
TEST_F(SetupToolTest, AReadOnlyFolderFailsWithOneLineAndLeavesNothing) {
    std::optional<unsigned> user;
    if (::geteuid() == 0) {
        // The superuser writes anywhere: run the program as an ordinary user instead.
        user = 65534;
        ASSERT_EQ(::chown(home.folder.path().c_str(), *user, *user), 0);
    }
    Launch launch{.user = user};
    if (user) {
        const std::optional<std::string> program = programFor(*user);
        if (!program) GTEST_SKIP() << "user " << *user << " can run no copy of the built program here";
        launch.program = *program;
    }
    const std::vector<AgentFile> cases = {
        {"Claude Code settings", "claude-code", ".claude/settings.json", R"({"model": "opus"})"},
        {"a Codex configuration", "codex", ".codex/config.toml", "model = \"o3\"\n"},
    };
    for (const AgentFile& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh(c);
        const std::string folder = home.path(Path::parent(c.file));
        if (user) {
            ASSERT_EQ(::chown(folder.c_str(), *user, *user), 0);
            ASSERT_EQ(::chown(home.path(c.file).c_str(), *user, *user), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

        const Finished run = setup({"install", "--agent", c.agent}, launch);

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Install failed: create a file in " + folder + ": Permission denied\n");
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(home.folder.read(c.file), *c.original);
        EXPECT_EQ(FileSystem::listFolder(folder), std::vector<std::string>{Path::lastComponent(c.file)});
        EXPECT_FALSE(home.folder.exists(".corvane"));
    }
}

TEST_F(SetupToolTest, WithoutAHomeFolderNothingIsWrittenWhereTheProgramRuns) {
    // A user the user database does not know, started without HOME, has no home folder.
    const unsigned stranger = 54321;
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can start a program as another user";
    if (::getpwuid(stranger) != nullptr) GTEST_SKIP() << "user " << stranger << " has a home folder here";
    ASSERT_EQ(::chown(home.folder.path().c_str(), stranger, stranger), 0);
    FileSystem::createDirectories(home.path("work"));
    ASSERT_EQ(::chown(home.path("work").c_str(), stranger, stranger), 0);
    const std::optional<std::string> program = programFor(stranger);
    if (!program) GTEST_SKIP() << "user " << stranger << " can run no copy of the built program here";
    const Launch homeless{.program = *program, .folder = home.path("work"), .user = stranger, .withoutHome = true};

    const Finished policy = setup({"init-policy"}, homeless);
    EXPECT_EQ(policy.status, 1);
    EXPECT_EQ(policy.out, "");
    EXPECT_EQ(policy.err, "Could not write policy: No home folder; set HOME to your home folder\n");

    const Finished install = setup({"install"}, homeless);
    EXPECT_EQ(install.status, 1);
    EXPECT_EQ(install.out, "");
    EXPECT_EQ(install.err, "No home folder; set HOME to your home folder\n");

    const Finished status = setup({"status"}, homeless);
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.out, "No home folder; set HOME to your home folder\n");

    EXPECT_TRUE(FileSystem::listFolder(home.path("work")).empty());
}

TEST_F(SetupToolTest, ARelativeHomeFolderIsRefusedAndNothingIsWrittenWhereTheProgramRuns) {
    // The hook commands would name a tool relative to whatever folder the agent works in.
    FileSystem::createDirectories(home.path("work"));
    for (const std::string relative : {".", "work", "./home/"}) {
        SCOPED_TRACE(relative);
        const Launch launch{.folder = home.path("work"), .homeVariable = relative};
        for (const std::string agent : {"claude-code", "codex"}) {
            const Finished install = setup({"install", "--agent", agent, "--hook-path", CORVANE_HOOK_PROGRAM}, launch);
            EXPECT_EQ(install.status, 1);
            EXPECT_EQ(install.out, "");
            EXPECT_EQ(install.err, "HOME is not an absolute path; set HOME to your home folder\n");

            const Finished status = setup({"status", "--agent", agent}, launch);
            EXPECT_EQ(status.status, 0);
            EXPECT_EQ(status.out, "HOME is not an absolute path; set HOME to your home folder\n");
            EXPECT_EQ(status.err, "");
        }
        const Finished policy = setup({"init-policy"}, launch);
        EXPECT_EQ(policy.status, 1);
        EXPECT_EQ(policy.err, "Could not write policy: HOME is not an absolute path; set HOME to your home folder\n");
        EXPECT_TRUE(FileSystem::listFolder(home.path("work")).empty());
    }

    // The policy's own folder, when one is named, is what must be absolute.
    const Finished policy =
        setup({"init-policy"}, {.folder = home.path("work"), .environment = {"CORVANE_POLICY_HOME=p"}});
    EXPECT_EQ(policy.status, 1);
    EXPECT_EQ(policy.err,
              "Could not write policy: CORVANE_POLICY_HOME is not an absolute path; set it to the policy's folder\n");
    const Finished named =
        setup({"init-policy"}, {.homeVariable = "work", .environment = {"CORVANE_POLICY_HOME=" + home.path("policy")}});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(home.folder.exists("policy/policy.yaml"));
    EXPECT_TRUE(FileSystem::listFolder(home.path("work")).empty());
}

// A hook tool that cannot be read is found out before anything is made in the home folder.
TEST_F(SetupToolTest, AHookPathThatCannotBeReadLeavesNothingBehind) {
    home.folder.write("tools/unreadable", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(home.path("tools/unreadable").c_str(), 0), 0);
    FileSystem::createDirectories(home.path("tools/folder"));
    std::vector<std::string> paths = {home.path("tools/missing"), home.path("tools/folder")};
    if (::geteuid() != 0) paths.push_back(home.path("tools/unreadable"));  // the superuser reads it
    for (const std::string agent : {"claude-code", "codex"}) {
        for (const std::string& path : paths) {
            SCOPED_TRACE(agent + " " + path);
            const Finished run = setup({"install", "--agent", agent, "--hook-path", path});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(run.err.starts_with("Install failed: ")) << run.err;
            EXPECT_FALSE(home.folder.exists(".corvane"));
            EXPECT_FALSE(home.folder.exists(".claude"));
            EXPECT_FALSE(home.folder.exists(".codex"));
        }
    }
}

// Claude Code runs no hook, and shows no status line, while its settings turn hooks off: install
// and status say so rather than "installed" alone.
TEST_F(SetupToolTest, ClaudeCodeWithHooksTurnedOffIsReportedSo) {
    const std::string off =
        "Claude Code has hooks turned off (\"disableAllHooks\": true in its settings), so it runs none of these "
        "hooks.\n";
    home.folder.write(".claude/settings.json", R"({"disableAllHooks": true, "model": "opus"})");

    const Finished install = setup({"install"});
    EXPECT_EQ(install.status, 0) << install.err;
    EXPECT_EQ(install.out, "Installed Claude Code hooks → " + home.settingsPath() + "\nHook binary → " +
                               home.stagedPath() + "\n" + off +
                               "Status-line bridge installed (there was no status line, so none is shown)\n"
                               "Claude Code shows no status line either while its hooks are turned off.\n");
    EXPECT_EQ(settings()["disableAllHooks"], true) << "the user's choice stays";

    const Finished status = setup({"status"});
    EXPECT_EQ(status.out, "Claude Code: installed\nConfiguration: " + home.settingsPath() + "\n" + off);

    // Only true turns them off.
    for (const std::string value : {"false", "\"true\"", "1"}) {
        SCOPED_TRACE(value);
        json edited = settings();
        edited["disableAllHooks"] = Json::parse(value);
        home.folder.write(".claude/settings.json", edited.dump());
        EXPECT_EQ(setup({"status"}).out, "Claude Code: installed\nConfiguration: " + home.settingsPath() + "\n");
    }
}

// CLAUDE_CONFIG_DIR that names no one folder (Claude Code takes a relative one, or one whose "~"
// no shell expanded, from the folder it is started in) is not used, and install, status and
// uninstall say so and why.
TEST_F(SetupToolTest, AClaudeFolderVariableThatNamesNoOneFolderIsNotUsedAndSaidSo) {
    struct Case {
        std::string value;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"claude",
         "CLAUDE_CONFIG_DIR ('claude') is not used: it is not an absolute path, so Claude Code takes it "
         "relative to whatever folder it is started in.\n"},
        {"~/.claude-work",
         "CLAUDE_CONFIG_DIR ('~/.claude-work') is not used: no shell expanded its \"~\", so Claude "
         "Code takes it as a folder named \"~\" inside whatever folder it is started in.\n"},
    };
    FileSystem::createDirectories(home.path("work"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Launch launch{.folder = home.path("work"), .environment = {"CLAUDE_CONFIG_DIR=" + c.value}};

        const Finished install = setup({"install"}, launch);
        EXPECT_EQ(install.status, 0) << install.err;
        EXPECT_TRUE(install.out.starts_with("Installed Claude Code hooks → " + home.settingsPath() + "\n" + c.said))
            << install.out;
        const Finished status = setup({"status"}, launch);
        EXPECT_EQ(status.out, "Claude Code: installed\nConfiguration: " + home.settingsPath() + "\n" + c.said);
        const Finished uninstall = setup({"uninstall"}, launch);
        EXPECT_TRUE(
            uninstall.out.starts_with("Removed Claude Code managed hooks from " + home.settingsPath() + "\n" + c.said))
            << uninstall.out;
        EXPECT_TRUE(FileSystem::listFolder(home.path("work")).empty());
    }
    // Codex has its own folder variable: this one is not named for it.
    const Finished codex = setup({"status", "--agent", "codex"}, {.environment = {"CLAUDE_CONFIG_DIR=claude"}});
    EXPECT_EQ(codex.out.find("CLAUDE_CONFIG_DIR"), std::string::npos);
}

// Rewritten, the settings keep their own line ending and final line break; uninstall that leaves
// what the backup holds gives back its bytes, so the user's file comes back byte for byte.
TEST_F(SetupToolTest, ClaudeCodeSettingsComeBackByteForByte) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"line feeds, a final one", "{\n    \"model\": \"opus\",\n    \"env\": {\"B\": \"2\", \"A\": \"1\"}\n}\n"},
        {"line feeds, none at the end", "{\n  \"model\": \"opus\",\n  \"alwaysThinkingEnabled\": true\n}"},
        {"carriage returns and line feeds, a final one",
         "{\r\n\t\"permissions\": {\"allow\": [\"Bash(ls)\"]},\r\n\t\"model\": \"opus\"\r\n}\r\n"},
        {"carriage returns and line feeds, none at the end", "{\"model\": \"opus\",\r\n \"cleanupPeriodDays\": 30}"},
        {"one line with a status line",
         R"({"statusLine": {"type": "command", "command": "starship prompt", "padding": 0}, "model": "opus"})"},
    };
    for (const auto& [name, original] : cases) {
        SCOPED_TRACE(name);
        startAfresh({name, "claude-code", ".claude/settings.json", original});
        const bool crlf = original.find("\r\n") != std::string::npos;
        const bool finalBreak = original.ends_with("\n");

        ASSERT_EQ(setup({"install"}).status, 0);
        const std::string installed = home.folder.read(home.settingsPath());
        EXPECT_EQ(installed.ends_with("\n"), finalBreak) << installed;
        EXPECT_EQ(installed.find("\r\n") != std::string::npos, crlf) << installed;
        if (crlf) {
            EXPECT_EQ(std::count(installed.begin(), installed.end(), '\n'),
                      std::count(installed.begin(), installed.end(), '\r'));
        }
        const json parsed = Json::parse(installed);
        EXPECT_TRUE(parsed["hooks"].is_object());

        ASSERT_EQ(setup({"uninstall"}).status, 0);
        EXPECT_EQ(home.folder.read(home.settingsPath()), original);
    }
}

// After install, uninstall, an edit and install again, the backup holds the file as it was
// before that install, as uninstall says.
TEST_F(SetupToolTest, TheBackupHoldsTheFileAsItWasBeforeTheLatestInstall) {
    const std::vector<AgentFile> cases = {
        {"Claude Code settings", "claude-code", ".claude/settings.json", R"({"model": "opus"})"},
        {"a Codex configuration", "codex", ".codex/config.toml", "model = \"o3\"\n"},
    };
    const std::vector<std::string> edited = {R"({"model": "sonnet"})", "model = \"o4-mini\"\n"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const AgentFile& c = cases[i];
        SCOPED_TRACE(c.name);
        startAfresh(c);
        const std::string backup = c.file + ".corvane.bak";
        ASSERT_EQ(setup({"install", "--agent", c.agent}).status, 0);
        ASSERT_EQ(setup({"uninstall", "--agent", c.agent}).status, 0);
        EXPECT_EQ(home.folder.read(c.file), *c.original);
        home.folder.write(c.file, edited[i]);

        ASSERT_EQ(setup({"install", "--agent", c.agent}).status, 0);
        EXPECT_EQ(home.folder.read(backup), edited[i]);
        const Finished uninstall = setup({"uninstall", "--agent", c.agent});
        EXPECT_NE(uninstall.out.find("Backup of the file as it was before install kept → " + home.path(backup)),
                  std::string::npos)
            << uninstall.out;
        EXPECT_EQ(home.folder.read(c.file), edited[i]);
        EXPECT_EQ(home.folder.read(backup), edited[i]);
    }
}

// Uninstall takes away an agent's folder install made, once nothing else is in it, and only such
// a folder: never one that was there before install, nor one the agent (or anyone) put anything in.
TEST_F(SetupToolTest, UninstallTakesAwayOnlyTheFoldersInstallMadeThatHoldNothingElse) {
    struct Case {
        const char* name;
        std::string agent;
        std::string folder;                    // the agent's folder, in the home folder
        std::vector<std::string> environment;  // the agent's folder variable
        std::string before;                    // a folder there before install, or none
        std::string putIn;                     // a file put in a folder install made, or none
        std::string gone;                      // the outermost folder that goes, or none
    };
    const std::vector<Case> cases = {
        {"no Claude Code folder", "claude-code", ".claude", {}, "", "", ".claude"},
        {"no Codex folder", "codex", ".codex", {}, "", "", ".codex"},
        {"an empty Claude Code folder of the user's", "claude-code", ".claude", {}, ".claude", "", ""},
        {"a Codex folder Codex wrote in", "codex", ".codex", {}, "", ".codex/auth.json", ""},
        {"a Claude Code folder in folders install made",
         "claude-code",
         "work/agents/claude",
         {"CLAUDE_CONFIG_DIR=" + home.path("work/agents/claude")},
         "",
         "",
         "work"},
        {"a Claude Code folder in a folder of the user's",
         "claude-code",
         "work/agents/claude",
         {"CLAUDE_CONFIG_DIR=" + home.path("work/agents/claude")},
         "work",
         "",
         "work/agents"},
        {"a Codex folder beside another folder in one install made",
         "codex",
         "work/agents/codex",
         {"CODEX_HOME=" + home.path("work/agents/codex")},
         "",
         "work/agents/other/x",
         "work/agents/codex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh({c.name, c.agent, "", std::nullopt});
        if (home.folder.exists("work")) FileSystem::removeTree(home.path("work"));
        if (!c.before.empty()) FileSystem::createDirectories(home.path(c.before));
        const Launch launch{.environment = c.environment};
        ASSERT_EQ(setup({"install", "--agent", c.agent}, launch).status, 0);
        if (!c.putIn.empty()) home.folder.write(c.putIn, "theirs");

        const Finished uninstall = setup({"uninstall", "--agent", c.agent}, launch);

        EXPECT_EQ(uninstall.status, 0) << uninstall.err;
        const std::string said = " (install had created the folder, and nothing else was in it)\n";
        if (c.gone.empty()) {
            EXPECT_TRUE(home.folder.exists(c.folder));
            EXPECT_EQ(uninstall.out.find(said), std::string::npos) << uninstall.out;
        } else {
            EXPECT_FALSE(home.folder.exists(c.gone));
            EXPECT_NE(uninstall.out.find("\nDeleted " + home.path(c.gone) + said), std::string::npos) << uninstall.out;
        }
        if (!c.before.empty()) {
            EXPECT_TRUE(FileSystem::listFolder(home.path(c.before)).empty()) << "a folder of the user's gets no note";
        }
        if (!c.putIn.empty()) {
            EXPECT_EQ(home.folder.read(c.putIn), "theirs");
        }
    }
}

// A link that stands for the agent's file and points where nothing is yet: install makes the file
// there, and uninstall takes away what install made, as without a link, and leaves the link.
TEST_F(SetupToolTest, AFileInstallMadeAtADanglingLinksTargetGoesWithUninstall) {
    const std::vector<AgentFile> cases = {
        {"Claude Code settings", "claude-code", ".claude/settings.json", std::nullopt},
        {"a Codex configuration", "codex", ".codex/config.toml", std::nullopt},
    };
    for (const AgentFile& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh(c);
        FileSystem::createDirectories(home.path(Path::parent(c.file)));
        FileSystem::createDirectories(home.path("dotfiles"));
        home.folder.link("../dotfiles/" + c.agent, c.file);
        const std::string target = home.path("dotfiles/" + c.agent);

        ASSERT_EQ(setup({"install", "--agent", c.agent}).status, 0);
        EXPECT_TRUE(home.folder.exists(target));
        const Finished uninstall = setup({"uninstall", "--agent", c.agent});
        EXPECT_EQ(uninstall.status, 0) << uninstall.err;

        EXPECT_FALSE(home.folder.exists(target));
        EXPECT_EQ(FileSystem::readSymbolicLink(home.path(c.file)), "../dotfiles/" + c.agent);
        EXPECT_NE(uninstall.out.find("Deleted " + target + " (install had created it"), std::string::npos)
            << uninstall.out;
    }
}

// Settings another program rewrote after install, in its own order and layout: uninstall takes
// out what install put in and keeps every other byte as that program wrote it.
TEST_F(SetupToolTest, UninstallKeepsTheBytesOfSettingsAnotherProgramRewrote) {
    struct Case {
        const char* name;
        std::optional<std::string> statusLine;  // the user's status-line command before install
        std::string mark{};                     // the byte-order mark the other program writes
    };
    const std::vector<Case> cases = {{"no status line before", std::nullopt},
                                     {"a status line before", "starship prompt"},
                                     {"a byte-order mark", "starship prompt", "\xEF\xBB\xBF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json user = {{"model", "opus"}};
        if (c.statusLine) user["statusLine"] = {{"type", "command"}, {"command", *c.statusLine}, {"padding", 0}};
        startAfresh({c.name, "claude-code", ".claude/settings.json", user.dump()});
        ASSERT_EQ(setup({"install"}).status, 0);
        const json installed = settings();

        // The other program keeps its own order, its own layout, and a key of its own.
        std::string line = "{\"type\": \"command\", \"command\": " +
                           json(installed["statusLine"]["command"].get<std::string>()).dump();
        if (c.statusLine) line += ", \"padding\": 0";
        line += "}";
        const std::string theirs =
            c.mark + "{\n  \"model\": \"opus\",\n  \"hooks\": " + installed["hooks"].dump() +
            ",\n  \"env\": {\n    \"Z\": \"1\",\n    \"A\": \"2\"\n  },\n  \"statusLine\": " + line + "\n}\n";
        home.folder.write(".claude/settings.json", theirs);

        const Finished uninstall = setup({"uninstall"});
        ASSERT_EQ(uninstall.status, 0) << uninstall.err;
        EXPECT_EQ(uninstall.out.find("Rewrote"), std::string::npos) << uninstall.out;

        std::string expected =
            c.mark + "{\n  \"model\": \"opus\",\n  \"env\": {\n    \"Z\": \"1\",\n    \"A\": \"2\"\n  }";
        if (c.statusLine)
            expected +=
                ",\n  \"statusLine\": {\"type\": \"command\", \"command\": \"" + *c.statusLine + "\", \"padding\": 0}";
        expected += "\n}\n";
        EXPECT_EQ(home.folder.read(home.settingsPath()), expected);
    }
}

// Settings that name a key twice in one object cannot keep their layout: uninstall writes them
// whole, keeping the value Claude Code reads (the last), and says so.
TEST_F(SetupToolTest, UninstallSaysWhenItRewritesSettingsThatNameAKeyTwice) {
    startAfresh({"settings", "claude-code", ".claude/settings.json", R"({"model": "opus"})"});
    ASSERT_EQ(setup({"install"}).status, 0);
    const json installed = settings();
    home.folder.write(".claude/settings.json",
                      "{\n  \"model\": \"sonnet\",\n  \"hooks\": " + installed["hooks"].dump() +
                          ",\n  \"statusLine\": " + installed["statusLine"].dump() + ",\n  \"model\": \"haiku\"\n}\n");

    const Finished uninstall = setup({"uninstall"});

    EXPECT_EQ(uninstall.status, 0) << uninstall.err;
    EXPECT_NE(uninstall.out.find("\nRewrote " + home.settingsPath() +
                                 " whole: it names the key 'model' twice in one object (again on line 5), so its "
                                 "layout could not be kept; the last 'model', the one Claude Code reads, is kept.\n"),
              std::string::npos)
        << uninstall.out;
    EXPECT_EQ(home.folder.read(home.settingsPath()), "{\n  \"model\": \"haiku\"\n}\n");
}

// Options are read as GNU tools read them: "--agent codex" or "--agent=codex".
TEST_F(SetupToolTest, AnOptionsValueMayFollowAnEqualsSign) {
    const Finished install = setup({"install", "--agent=codex", "--hook-path=" + std::string(CORVANE_HOOK_PROGRAM)});
    EXPECT_EQ(install.status, 0) << install.err;
    EXPECT_TRUE(install.out.starts_with("Installed Codex hooks → " + home.codexPath() + "\n")) << install.out;
    EXPECT_TRUE(setup({"status", "--agent=codex"}).out.starts_with("Codex: installed\n"));
    EXPECT_EQ(setup({"uninstall", "--agent=codex"}).status, 0);
}

// Settings that are not JSON are named by line and column, and nothing is changed: not the file,
// and no hook tool is staged.
TEST_F(SetupToolTest, SettingsThatAreNotJsonAreNamedByLineAndColumn) {
    struct Case {
        std::string text;
        std::string where;
    };
    const std::vector<Case> cases = {
        {"{\n  \"model\": \"opus\",\n}\n", "line 3, column 1"},
        {"{\n  \"env\": {\"GREETING\": \"h\xC3\xA9llo\" \"x\"}\n}\n", "line 2, column 31"},
        {"{\"model\": \"opus\"", "line 1, column 17"},
        {"{\"a\": @}", "line 1, column 7"},
        {"{\"a\": \"b\tc\"}", "line 1, column 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        startAfresh({"settings", "claude-code", ".claude/settings.json", c.text});
        for (const std::string command : {"install", "uninstall"}) {
            const Finished run = setup({command});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, std::string(command == "install" ? "Install" : "Uninstall") +
                                   " failed: " + home.settingsPath() + ": " + c.where +
                                   " is not valid JSON, so nothing was changed\n");
        }
        EXPECT_EQ(home.folder.read(home.settingsPath()), c.text);
        EXPECT_FALSE(home.folder.exists(".corvane"));
    }
}

// Settings that cannot be read (not JSON, nested deeper than is read) may hold the hooks or not:
// status says where they cannot be read and that it cannot tell, as install and uninstall name the
// place, and changes nothing.
TEST_F(SetupToolTest, StatusSaysWhereItCannotReadClaudeCodesSettings) {
    home.folder.write(".claude/settings.json", "{\n  \"model\": \"opus\"\n}\n");
    ASSERT_EQ(setup({"install"}).status, 0);
    const std::string installed = home.folder.read(home.settingsPath());
    ASSERT_TRUE(installed.starts_with("{") && installed.ends_with("\n}\n")) << installed;
    const auto lines = static_cast<std::size_t>(std::count(installed.begin(), installed.end(), '\n'));
    struct Case {
        const char* name;
        std::string text;
        std::string where;  // as install and uninstall name it
        std::string what;
    };
    const std::vector<Case> cases = {
        {"a stray comma", installed.substr(0, installed.size() - 3) + ",\n}\n",
         "line " + std::to_string(lines) + ", column 1", "is not valid JSON"},
        {"nested deeper than is read",
         "{\"deep\": " + std::string(512, '[') + std::string(512, ']') + ", " + installed.substr(1),
         "line 1, column 521", "nests deeper than 512 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home.folder.write(".claude/settings.json", c.text);
        const auto before = stampOf(home.settingsPath());

        const Finished status = setup({"status"});
        EXPECT_EQ(status.status, 0);
        EXPECT_EQ(status.out, "Claude Code: conflict — " + c.where + " of " + home.settingsPath() + " " + c.what +
                                  ", so status cannot tell whether the hooks are in it\nConfiguration: " +
                                  home.settingsPath() + "\n");
        for (const std::string command : {"install", "uninstall"}) {
            const Finished run = setup({command});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, std::string(command == "install" ? "Install" : "Uninstall") + " failed: " +
                                   home.settingsPath() + ": " + c.where + " " + c.what + ", so nothing was changed\n");
        }
        EXPECT_TRUE(home.folder.read(home.settingsPath()) == c.text);
        EXPECT_EQ(stampOf(home.settingsPath()), before);
    }
}

}  // namespace
}  // namespace corvane
