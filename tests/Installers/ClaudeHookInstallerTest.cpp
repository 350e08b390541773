/*
 * Tests for the installer that writes hook groups into the Claude Code settings file under a
 * temporary home. They check that install, upgrade and uninstall touch only groups whose command
 * runs the tool with a --source flag, and leave the user's own groups, other keys and unusable
 * files as they were. Each test builds the installer over the temporary home's environment, writes
 * settings as indented JSON and parses them back with the shared JSON reader. Comparing file
 * stamps and bytes shows when an operation wrote nothing at all. Install is also checked for
 * idempotence, sorted-key output, shell quoting of the tool path and its read back after writing
 * the status line.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Foundation/Json.h"
#include "Installers/ClaudeHookInstaller.h"
#include "Installers/ClaudeSettingsFile.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/ConfigFiles.h"
#include "Support/ObservedFileInterface.h"

namespace corvane {
namespace {

using nlohmann::json;
using testsupport::stampOf;
using testsupport::TemporaryHome;

// Tool path for every install; managedCommand quotes it so that the expected commands match what
// the installer writes.
constexpr const char* kTool = "/Users/a/.corvane/bin/corvane-hook";

// Dereferences the readFile result, so it is only called where the settings file is known to
// exist.
json readSettings(const std::string& path) { return Json::parse(*FileSystem::readFile(path)); }

// Expected command of a managed group, e.g. for Stop "'/Users/a/.corvane/bin/corvane-hook'
// --source claude-code --event Stop"; the quoting here is plain, so it only matches paths without
// a single quote.
std::string managedCommand(const std::string& event, const std::string& tool = kTool) {
    return "'" + tool + "' --source claude-code --event " + event;
}

// A group as a user would write it: a Bash matcher and one command hook with no timeout, so it
// never equals a managed group.
json userGroup(const std::string& command) {
    return {{"matcher", "Bash"}, {"hooks", json::array({{{"type", "command"}, {"command", command}}})}};
}

// Counts the groups of one event's array that the installer itself judges managed, so the tests
// share its rule rather than restating it.
std::size_t managedCount(const json& groups) {
    std::size_t count = 0;
    for (const auto& group : groups) count += ClaudeHookInstaller::isManaged(group) ? 1 : 0;
    return count;
}

class ClaudeHookInstallerTest : public ::testing::Test {
protected:
    // Two-space indentation differs from the installer's sorted output, so any rewrite shows in
    // the bytes.
    void writeSettings(const json& settings) { home.folder.write(".claude/settings.json", settings.dump(2)); }
    // No explicit path is given, so the settings path comes from the home environment, as
    // configPath confirms.
    ClaudeHookInstaller installer() const { return ClaudeHookInstaller(std::nullopt, home.environment); }

    TemporaryHome home;
};

// With no file, install creates one holding only a hooks key, with one matcher-less group per
// event.
TEST_F(ClaudeHookInstallerTest, InstallWithoutASettingsFileWritesOneGroupPerEvent) {
    auto hooks = installer();
    EXPECT_EQ(hooks.configPath(), home.settingsPath());
    hooks.install(kTool);

    const json settings = readSettings(home.settingsPath());
    ASSERT_EQ(settings.size(), 1u);
    const json& written = settings.at("hooks");
    // Every listed event gets an entry and no other key appears.
    ASSERT_EQ(written.size(), ClaudeHookInstaller::events.size());
    for (std::string_view name : ClaudeHookInstaller::events) {
        SCOPED_TRACE(name);
        const std::string event(name);
        // Only these two events take the 86400-second timeout; every other event gets 5.
        const bool blocking = event == "PreToolUse" || event == "PermissionRequest";
        const json expected = json::array({{{"matcher", ""},
                                            {"hooks", json::array({{{"type", "command"},
                                                                    {"command", managedCommand(event)},
                                                                    {"timeout", blocking ? 86400 : 5}}})}}});
        EXPECT_EQ(written.at(event), expected);
    }
    EXPECT_TRUE(hooks.status().isInstalled());
}

// Reinstalling with a new tool path replaces the managed group instead of adding a second one, and
// the replacement goes after the user's group.
TEST_F(ClaudeHookInstallerTest, InstallingTwiceKeepsOneManagedGroupAfterTheUsersOwn) {
    writeSettings({{"hooks", {{"PreToolUse", json::array({userGroup("/usr/local/bin/audit-bash")})}}}});
    auto hooks = installer();

    hooks.install("/old/corvane-hook");
    hooks.install(kTool);

    const json settings = readSettings(home.settingsPath());
    for (std::string_view name : ClaudeHookInstaller::events) {
        SCOPED_TRACE(name);
        EXPECT_EQ(managedCount(settings["hooks"][std::string(name)]), 1u);
    }
    const json& preToolUse = settings["hooks"]["PreToolUse"];
    ASSERT_EQ(preToolUse.size(), 2u);
    EXPECT_EQ(preToolUse[0], userGroup("/usr/local/bin/audit-bash"));
    EXPECT_EQ(preToolUse[1]["hooks"][0]["command"], managedCommand("PreToolUse"));
}

// A group whose command names the former binary counts as installed but gives upgrade no
// invocation to reuse, so upgrade adds nothing; install still replaces it and uninstall removes
// it.
TEST_F(ClaudeHookInstallerTest, GroupsOfTheFormerToolNameCountAsManagedButGiveNoInvocation) {
    const json legacy = {
        {"matcher", ""},
        {"hooks", json::array({{{"type", "command"},
                                {"command", "'/Users/a/.quenfold/bin/quenfold-hook' --source claude-code --event Stop"},
                                {"timeout", 5}}})}};
    writeSettings({{"hooks", {{"Stop", json::array({legacy})}}}});
    auto hooks = installer();

    EXPECT_TRUE(hooks.status().isInstalled());
    // installedInvocation takes the hooks object, not the whole settings.
    EXPECT_EQ(ClaudeHookInstaller::installedInvocation(readSettings(home.settingsPath())["hooks"]), std::nullopt);
    EXPECT_EQ(hooks.upgrade(), std::vector<std::string>{});

    hooks.install(kTool);
    EXPECT_EQ(readSettings(home.settingsPath())["hooks"]["Stop"].size(), 1u);
    EXPECT_EQ(readSettings(home.settingsPath())["hooks"]["Stop"][0]["hooks"][0]["command"], managedCommand("Stop"));

    // The extra key shows that uninstall drops the emptied hooks key but keeps the rest.
    writeSettings({{"hooks", {{"Stop", json::array({legacy})}}}, {"model", "opus"}});
    hooks.uninstall();
    EXPECT_EQ(readSettings(home.settingsPath()), json({{"model", "opus"}}));
}

// A command that runs the tool without --source is not managed, so install keeps it first and adds
// its own group after it.
TEST_F(ClaudeHookInstallerTest, ACommandWithoutASourceIsTheUsersOwn) {
    const json own = userGroup("~/.corvane/bin/corvane-hook --statusline");
    writeSettings({{"hooks", {{"Stop", json::array({own})}}}});

    installer().install(kTool);

    const json stop = readSettings(home.settingsPath())["hooks"]["Stop"];
    ASSERT_EQ(stop.size(), 2u);
    EXPECT_EQ(stop[0], own);
    EXPECT_TRUE(ClaudeHookInstaller::isManaged(stop[1]));
}

// When install created the hooks key, uninstall removes it entirely; a user's group is left
// exactly as written.
TEST_F(ClaudeHookInstallerTest, UninstallRemovesTheHooksKeyOrKeepsOnlyTheUsersGroups) {
    auto hooks = installer();
    writeSettings({{"model", "opus"}});
    hooks.install(kTool);
    hooks.uninstall();
    EXPECT_EQ(readSettings(home.settingsPath()), json({{"model", "opus"}}));
    EXPECT_TRUE(hooks.status().isNotInstalled());

    const json own = userGroup("afplay /System/Library/Sounds/Glass.aiff");
    writeSettings({{"hooks", {{"Stop", json::array({own})}}}});
    hooks.install(kTool);
    hooks.uninstall();
    EXPECT_EQ(readSettings(home.settingsPath()), json({{"hooks", {{"Stop", json::array({own})}}}}));
}

// When a user's hook sits inside a managed group, install and uninstall take out only the managed
// command, so the group lives on holding the user's hooks.
TEST_F(ClaudeHookInstallerTest, AUsersHookAddedToAManagedGroupOutlivesInstallAndUninstall) {
    // Claude Code's hook menu adds a new command to the existing group of the same matcher.
    const json own = {{"type", "command"}, {"command", "notify-send 'Claude is done'"}};
    auto hooks = installer();
    hooks.install(kTool);
    json settings = readSettings(home.settingsPath());
    settings["hooks"]["Stop"][0]["hooks"].push_back(own);
    writeSettings(settings);

    hooks.install(kTool);
    const json stop = readSettings(home.settingsPath())["hooks"]["Stop"];
    ASSERT_EQ(stop.size(), 2u);
    EXPECT_EQ(stop[0], json({{"matcher", ""}, {"hooks", json::array({own})}}));
    // The fresh managed group is appended after the user's surviving group.
    EXPECT_EQ(stop[1], ClaudeHookInstaller::entry("Stop", ClaudeHookInstaller::invocation(kTool)));

    // settings still holds the managed command, so this writes it back with a second copy of the
    // user's hook; both copies survive uninstall.
    settings["hooks"]["Stop"][0]["hooks"].push_back(own);
    writeSettings(settings);
    hooks.uninstall();
    EXPECT_EQ(readSettings(home.settingsPath()),
              json({{"hooks", {{"Stop", json::array({{{"matcher", ""}, {"hooks", json::array({own, own})}}})}}}}));
    EXPECT_TRUE(hooks.status().isNotInstalled());
}

// When uninstall finds no managed group, the bytes and stamp stay the same and no backup is made,
// even when hooks is an empty array.
TEST_F(ClaudeHookInstallerTest, UninstallWithoutManagedGroupsWritesNothing) {
    const std::vector<json> files = {
        json{{"hooks", {{"Stop", json::array({userGroup("say done")})}}}},
        json{{"model", "opus"}},
        json{{"hooks", json::array()}},
    };
    for (const json& settings : files) {
        SCOPED_TRACE(settings.dump());
        writeSettings(settings);
        const auto before = stampOf(home.settingsPath());
        const std::string bytes = home.folder.read(home.settingsPath());

        installer().uninstall();

        EXPECT_EQ(stampOf(home.settingsPath()), before);
        EXPECT_EQ(home.folder.read(home.settingsPath()), bytes);
        EXPECT_FALSE(home.folder.exists(".claude/settings.json.corvane.bak"));
    }
}

// An older install that lacks two events: upgrade adds exactly those two, in the asserted order,
// reusing the installed invocation with each event's timeout and keeping the other keys.
TEST_F(ClaudeHookInstallerTest, UpgradeAddsTheEventsAnOlderInstallLacks) {
    const std::string invocation = "'/Users/a/.corvane/bin/corvane-hook' --source claude-code";
    json hooksObject = json::object();
    for (std::string_view name : ClaudeHookInstaller::events) {
        if (name == "PermissionRequest" || name == "Notification") continue;
        hooksObject[std::string(name)] = json::array({ClaudeHookInstaller::entry(name, invocation)});
    }
    writeSettings({{"hooks", hooksObject}, {"model", "opus"}});
    auto hooks = installer();

    EXPECT_EQ(hooks.upgrade(), (std::vector<std::string>{"PermissionRequest", "Notification"}));

    const json settings = readSettings(home.settingsPath());
    EXPECT_EQ(settings["hooks"]["PermissionRequest"],
              json::array({ClaudeHookInstaller::entry("PermissionRequest", invocation)}));
    EXPECT_EQ(settings["hooks"]["PermissionRequest"][0]["hooks"][0]["timeout"], 86400);
    EXPECT_EQ(settings["hooks"]["Notification"][0]["hooks"][0]["timeout"], 5);
    EXPECT_EQ(settings["model"], "opus");

    // A second upgrade has nothing to add, so the file's stamp stays the same.
    const auto before = stampOf(home.settingsPath());
    EXPECT_EQ(hooks.upgrade(), std::vector<std::string>{});
    EXPECT_EQ(stampOf(home.settingsPath()), before);
}

// The invocation is cut at the last --event flag, so a tool path that itself contains " --event "
// comes back whole.
TEST_F(ClaudeHookInstallerTest, TheInstalledInvocationEndsBeforeTheLastEventFlag) {
    const std::string tool = "/Users/a/odd --event dir/corvane-hook";
    const json hooksObject = {
        {"Stop", json::array({ClaudeHookInstaller::entry("Stop", ClaudeHookInstaller::invocation(tool))})}};

    EXPECT_EQ(ClaudeHookInstaller::installedInvocation(hooksObject), "'" + tool + "' --source claude-code");
}

// The invocation an upgrade reuses must itself run the tool with a source, or the groups it
// writes would not count as managed: uninstall would leave them and every upgrade add them again.
TEST_F(ClaudeHookInstallerTest, AnInvocationThatLosesTheToolOrItsSourceIsNotReused) {
    const std::string tool = "'/Users/a/.corvane/bin/corvane-hook'";
    // Cutting before the last --event leaves only the tool in the first command, losing --source,
    // and only the other program in the second, losing the tool; both count as managed, but
    // neither can be reused.
    const std::vector<std::string> commands = {
        tool + " --event PreToolUse --source claude-code",  // arguments reordered by hand
        "/usr/bin/env --event x " + tool + " --source claude-code",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const json hooksObject = {{"PreToolUse", json::array({userGroup(command)})}};
        ASSERT_EQ(managedCount(hooksObject["PreToolUse"]), 1u);
        EXPECT_EQ(ClaudeHookInstaller::installedInvocation(hooksObject), std::nullopt);

        // Upgrade then adds nothing and leaves the bytes as they were.
        writeSettings({{"hooks", hooksObject}});
        const std::string bytes = home.folder.read(home.settingsPath());
        auto hooks = installer();
        EXPECT_EQ(hooks.upgrade(), std::vector<std::string>{});
        EXPECT_EQ(home.folder.read(home.settingsPath()), bytes);
    }

    // When an unusable invocation sits beside a usable one, the usable one is returned.
    const json both = {{"Stop", json::array({userGroup(commands[0])})},
                       {"SessionEnd", json::array({userGroup(managedCommand("SessionEnd"))})}};
    EXPECT_EQ(ClaudeHookInstaller::installedInvocation(both), "'" + std::string(kTool) + "' --source claude-code");
}

// A hooks array is never read as installed, and uninstall and upgrade leave it as it is; install
// replaces it with an object holding every event and keeps the other keys.
TEST_F(ClaudeHookInstallerTest, HooksThatAreNotAnObject) {
    writeSettings({{"hooks", json::array({"corvane-hook --source claude-code --event Stop"})}, {"model", "opus"}});
    auto hooks = installer();
    const auto before = stampOf(home.settingsPath());

    EXPECT_TRUE(hooks.status().isNotInstalled());
    hooks.uninstall();
    EXPECT_EQ(hooks.upgrade(), std::vector<std::string>{});
    EXPECT_EQ(stampOf(home.settingsPath()), before);

    hooks.install(kTool);
    const json settings = readSettings(home.settingsPath());
    EXPECT_TRUE(settings["hooks"].is_object());
    EXPECT_EQ(settings["hooks"].size(), ClaudeHookInstaller::events.size());
    EXPECT_EQ(settings["model"], "opus");
}

// Event values that are not arrays of objects stay as they are through install and uninstall; the
// key count shows no second entry is made for them.
TEST_F(ClaudeHookInstallerTest, AnEventThatIsNotAnArrayOfObjectsIsLeftAlone) {
    const json odd = {{"Stop", "say done"}, {"SessionEnd", json::array({"not a group"})}};
    writeSettings({{"hooks", odd}});
    auto hooks = installer();

    hooks.install(kTool);

    json settings = readSettings(home.settingsPath());
    EXPECT_EQ(settings["hooks"]["Stop"], "say done");
    EXPECT_EQ(settings["hooks"]["SessionEnd"], json::array({"not a group"}));
    EXPECT_EQ(settings["hooks"].size(), ClaudeHookInstaller::events.size());

    hooks.uninstall();
    EXPECT_EQ(readSettings(home.settingsPath()), json({{"hooks", odd}}));
}

// A single quote in the path is written as '\'' inside the single-quoted word, and that command
// still counts as managed and gives back its invocation.
TEST_F(ClaudeHookInstallerTest, APathWithASingleQuoteIsQuotedAndStillManaged) {
    const std::string tool = "/Users/o'brien/.corvane/bin/corvane-hook";
    installer().install(tool);

    const json group = readSettings(home.settingsPath())["hooks"]["Stop"][0];
    EXPECT_EQ(group["hooks"][0]["command"],
              "'/Users/o'\\''brien/.corvane/bin/corvane-hook' --source claude-code --event Stop");
    EXPECT_TRUE(ClaudeHookInstaller::isManaged(group));
    EXPECT_EQ(ClaudeHookInstaller::installedInvocation(readSettings(home.settingsPath())["hooks"]),
              "'/Users/o'\\''brien/.corvane/bin/corvane-hook' --source claude-code");
}

// The written text equals ClaudeSettingsFile::serialized of itself: keys are sorted at every depth
// and slashes are not escaped.
TEST_F(ClaudeHookInstallerTest, TheFileIsWrittenWithSortedKeysAndUnescapedSlashes) {
    writeSettings({{"zeta", {{"b", 1}, {"a", 2}}}, {"alpha", "x/y"}});
    installer().install(kTool);

    const std::string text = home.folder.read(home.settingsPath());
    EXPECT_EQ(text, ClaudeSettingsFile::serialized(Json::parse(text)));
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    EXPECT_NE(text.find("\"alpha\": \"x/y\""), std::string::npos);
    EXPECT_LT(text.find("\"alpha\""), text.find("\"hooks\""));
    EXPECT_LT(text.find("\"hooks\""), text.find("\"zeta\""));
    EXPECT_LT(text.find("\"command\""), text.find("\"timeout\""));
    EXPECT_LT(text.find("\"timeout\""), text.find("\"type\""));
    EXPECT_LT(text.find("\"a\": 2"), text.find("\"b\": 1"));
}

// The fixture must survive a full cycle: a second install writes the same bytes, the user's first
// PreToolUse group and the status line stay, uninstall restores the parsed original, and the
// backup holds its exact bytes.
TEST_F(ClaudeHookInstallerTest, ARealSettingsFileComesBackWholeAfterInstallAndUninstall) {
    const std::string original = testsupport::setupFixture("claude-settings.json");
    home.folder.write(".claude/settings.json", original);
    auto hooks = installer();

    hooks.install(kTool);
    const std::string once = home.folder.read(home.settingsPath());
    hooks.install(kTool);
    EXPECT_EQ(home.folder.read(home.settingsPath()), once) << "install is idempotent";

    json installed = Json::parse(once);
    EXPECT_EQ(installed["hooks"]["PreToolUse"][0], Json::parse(original)["hooks"]["PreToolUse"][0]);
    EXPECT_EQ(installed["statusLine"], Json::parse(original)["statusLine"]);

    hooks.uninstall();
    EXPECT_EQ(readSettings(home.settingsPath()), Json::parse(original));
    EXPECT_EQ(home.folder.read(".claude/settings.json.corvane.bak"), original);
}

// Trailing commas, comments, non-object roots, bad bytes and strings that cannot round-trip all
// make every operation throw, with no write and no backup.
TEST_F(ClaudeHookInstallerTest, SettingsThatCannotBeUsedAreNeverRewritten) {
    const std::vector<std::string> contents = {
        "{\"model\": \"opus\",}",
        "{\n  // the user's note\n  \"model\": \"opus\"\n}",
        "[\"hooks\"]",
        "\"just text\"",
        "{\"model\": \"op\xff\"}",
        // Half of a surrogate pair cannot be written back as it was read.
        "{\"env\": {\"GREETING\": \"hi \\ud83d\"}}",
    };
    for (const std::string& text : contents) {
        SCOPED_TRACE(text);
        home.folder.write(".claude/settings.json", text);
        const auto before = stampOf(home.settingsPath());
        auto hooks = installer();

        EXPECT_THROW(hooks.install(kTool), std::exception);
        EXPECT_THROW(hooks.uninstall(), std::exception);
        EXPECT_THROW(hooks.upgrade(), std::exception);
        // Whether such settings hold the hooks cannot be told, and status says so.
        const std::optional<std::string> conflict = hooks.status().conflict();
        ASSERT_TRUE(conflict.has_value());
        EXPECT_TRUE(conflict->ends_with(", so status cannot tell whether the hooks are in it")) << *conflict;

        EXPECT_EQ(home.folder.read(home.settingsPath()), text);
        EXPECT_EQ(stampOf(home.settingsPath()), before);
        EXPECT_FALSE(home.folder.exists(".claude/settings.json.corvane.bak"));
    }
}

// The message starts with the settings path and says the file is left alone.
TEST_F(ClaudeHookInstallerTest, TheErrorNamesTheSettingsFile) {
    home.folder.write(".claude/settings.json", "[]");
    try {
        installer().install(kTool);
        FAIL();
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  home.settingsPath() + ": the settings are not a JSON object, so they are left as they are");
    }
}

// Install writes the hooks and the status line in one update, then reads the file back: should
// another program have written its older copy over it after the writer's last look, install
// fails and says what the file no longer holds.
TEST_F(ClaudeHookInstallerTest, InstallWithTheStatusLineReadsTheFileBackAndSaysWhatIsMissing) {
    const std::string original = "{\"model\": \"opus\"}";
    home.folder.write(".claude/settings.json", original);
    bool paused = false;
    // Counts reads of the settings file once paused is set; on the second such read, the original
    // is written over the file so that the read back sees the older copy.
    int readsSincePause = 0;
    testsupport::ObservedFileInterface files(
        FileInterface::real(), [&](std::string_view operation, const std::string& path) {
            if (!paused || operation != "readFileRange" || path != home.settingsPath()) return;
            // The writer's look a moment after the write, then the read back: the older copy
            // lands between them.
            if (++readsSincePause == 2) home.folder.write(".claude/settings.json", original);
        });
    // The last argument is called by the installer and sets paused; only reads after that call are
    // counted.
    ClaudeHookInstaller hooks(std::nullopt, home.environment, files, [&] { paused = true; });
    try {
        hooks.installWithStatusLine(kTool);
        ADD_FAILURE() << "install did not fail";
    } catch (const ConfigurationError& error) {
        EXPECT_EQ(std::string(error.what()),
                  home.settingsPath() +
                      ": read back once written, it does not hold the hooks and the status line: another program "
                      "wrote over it meanwhile; close it and run install again");
    }

    // Undisturbed, both are there and what the status line chained is told.
    home.folder.write(".claude/settings.json", R"({"statusLine": {"type": "command", "command": "starship prompt"}})");
    // On an undisturbed file the call returns true, which the comment above ties to the status
    // line having chained the previous command.
    EXPECT_EQ(installer().installWithStatusLine(kTool), std::optional<bool>(true));
    const json written = readSettings(home.settingsPath());
    EXPECT_EQ(written["hooks"]["Stop"][0]["hooks"][0]["command"], managedCommand("Stop"));
    // The previous command is carried after --chain-b64 behind the quoted tool and --statusline.
    EXPECT_TRUE(written["statusLine"]["command"].get<std::string>().starts_with("'" + std::string(kTool) +
                                                                                "' --statusline --chain-b64 "));
}

// ourBinaryName finds the current or former binary name across quoting, tabs, newlines and leading
// words; a longer name, a name with an extension or an empty command gives nothing.
TEST(ClaudeHookInstallerNames, OurBinaryName) {
    struct Case {
        std::string command;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {"'/Users/a/.corvane/bin/corvane-hook' --source claude-code --event Stop", "corvane-hook"},
        {"\"/opt/quenfold-hook\" --source claude-code", "quenfold-hook"},
        {"env\tFOO=1\ncorvane-hook --source x", "corvane-hook"},
        {"corvane-hook-old --source x", std::nullopt},
        {"node /x/corvane-hook.js", std::nullopt},
        {"", std::nullopt},
        {"'' \"\" corvane-hook", "corvane-hook"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ClaudeHookInstaller::ourBinaryName(c.command), c.name);
    }
}

// Managed requires hooks to be an array in which every element is an object with a string command;
// one non-object element, an object in place of the array or a missing hooks key each fail.
TEST(ClaudeHookInstallerNames, IsManagedNeedsAnArrayOfHooksWithATextCommand) {
    const std::string command = "'/h/corvane-hook' --source claude-code --event Stop";
    EXPECT_TRUE(ClaudeHookInstaller::isManaged({{"hooks", json::array({{{"command", command}}})}}));
    EXPECT_FALSE(ClaudeHookInstaller::isManaged({{"hooks", {{"command", command}}}}));
    EXPECT_FALSE(ClaudeHookInstaller::isManaged({{"hooks", json::array({{{"command", json::array({command})}}})}}));
    EXPECT_FALSE(ClaudeHookInstaller::isManaged({{"hooks", json::array({{{"command", command}}, "text"})}}));
    EXPECT_FALSE(ClaudeHookInstaller::isManaged({{"command", command}}));
}

}  // namespace
}  // namespace corvane
