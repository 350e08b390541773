/*
 * Tests for the status line installer and for ClaudeSettingsFile, the reader and serializer that
 * both installers share. Install points statusLine at the tool with --statusline; a previous
 * command and its padding are kept, with the command base64-encoded after --chain-b64. Uninstall
 * decodes that chain to restore the user's command, or drops the entry when the chain no longer
 * decodes. Stamp checks show when nothing was written. The last tests pin the command parsers and
 * how the reader treats missing, empty and refused files.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Json.h"
#include "Foundation/SystemError.h"
#include "Installers/ClaudeSettingsFile.h"
#include "Installers/ClaudeStatusLineInstaller.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/ConfigFiles.h"

namespace corvane {
namespace {

using nlohmann::json;
using testsupport::stampOf;
using testsupport::TemporaryHome;

constexpr const char* kTool = "/Users/a/.corvane/bin/corvane-hook";
// The command install writes when there is no previous command to chain.
const std::string kOurs = std::string("'") + kTool + "' --statusline";

class ClaudeStatusLineInstallerTest : public ::testing::Test {
protected:
    void writeSettings(const json& settings) { home.folder.write(".claude/settings.json", settings.dump(2)); }
    // Parses the file directly, so it throws if the file is absent.
    json settings() const { return Json::parse(home.folder.read(home.settingsPath())); }
    ClaudeStatusLineInstaller installer() const { return ClaudeStatusLineInstaller(std::nullopt, home.environment); }

    TemporaryHome home;
};

// The settings file install created holds nothing of the user's once the entry is out: it goes.
TEST_F(ClaudeStatusLineInstallerTest, WithoutASettingsFileInstallWritesOnlyTheEntryAndUninstallTakesTheFileAway) {
    // When install created the file, uninstall deletes it; a file that existed before, even "{}",
    // is kept, and a backup holds its bytes.
    auto statusLine = installer();
    EXPECT_EQ(statusLine.configPath(), home.settingsPath());

    statusLine.install(kTool);
    EXPECT_EQ(settings(), json({{"statusLine", {{"type", "command"}, {"command", kOurs}}}}));
    EXPECT_TRUE(statusLine.isInstalled());

    statusLine.uninstall();
    EXPECT_FALSE(home.folder.exists(".claude/settings.json"));
    EXPECT_FALSE(statusLine.isInstalled());

    // A file the user had, even one holding nothing, has a backup and stays.
    home.folder.write(".claude/settings.json", "{}");
    statusLine.install(kTool);
    statusLine.uninstall();
    EXPECT_EQ(home.folder.read(home.settingsPath()), "{}");
    EXPECT_EQ(home.folder.read(".claude/settings.json.corvane.bak"), "{}");
}

// The user's command goes into the chain and its padding is kept, while other keys such as refresh
// are dropped and uninstall does not bring them back.
TEST_F(ClaudeStatusLineInstallerTest, TheUsersCommandIsChainedWithItsPaddingAndGivenBack) {
    const std::string user = "~/.claude/statusline.sh \"$(git branch --show-current)\"";
    writeSettings(
        {{"statusLine", {{"type", "command"}, {"command", user}, {"padding", 2}, {"refresh", 5}}}, {"model", "opus"}});
    auto statusLine = installer();

    statusLine.install(kTool);
    EXPECT_EQ(settings()["statusLine"],
              json({{"type", "command"}, {"command", kOurs + " --chain-b64 " + Base64::encode(user)}, {"padding", 2}}));

    statusLine.uninstall();
    EXPECT_EQ(settings(),
              json({{"statusLine", {{"type", "command"}, {"command", user}, {"padding", 2}}}, {"model", "opus"}}));
}

// A second install recognises its own command and keeps the first chain instead of chaining
// itself.
TEST_F(ClaudeStatusLineInstallerTest, InstallingTwiceKeepsTheFirstChain) {
    writeSettings({{"statusLine", {{"type", "command"}, {"command", "starship prompt"}}}});
    auto statusLine = installer();

    statusLine.install(kTool);
    const json first = settings();
    statusLine.install(kTool);

    EXPECT_EQ(settings(), first);
    EXPECT_EQ(ClaudeStatusLineInstaller::chainArgument(first["statusLine"]["command"].get<std::string>()),
              Base64::encode(std::string("starship prompt")));
}

// A status line running the former binary counts as installed; install rewrites it to the current
// tool with the same chain, and uninstall restores the chained command.
TEST_F(ClaudeStatusLineInstallerTest, AStatusLineOfTheFormerToolNameIsOurs) {
    const std::string chain = Base64::encode(std::string("echo hi"));
    writeSettings({{"statusLine",
                    {{"type", "command"},
                     {"command", "'/Users/a/.quenfold/bin/quenfold-hook' --statusline --chain-b64 " + chain}}}});
    auto statusLine = installer();
    EXPECT_TRUE(statusLine.isInstalled());

    statusLine.install(kTool);
    EXPECT_EQ(settings()["statusLine"]["command"], kOurs + " --chain-b64 " + chain);

    statusLine.uninstall();
    EXPECT_EQ(settings()["statusLine"], json({{"type", "command"}, {"command", "echo hi"}}));
}

// Naming the tool is not enough: without --statusline the command is the user's, so uninstall
// writes nothing and install chains it.
TEST_F(ClaudeStatusLineInstallerTest, ACommandNamingTheToolWithoutTheFlagIsTheUsers) {
    const std::string user = "/Users/a/.corvane/bin/corvane-hook --version";
    writeSettings({{"statusLine", {{"type", "command"}, {"command", user}}}});
    auto statusLine = installer();
    EXPECT_FALSE(statusLine.isInstalled());

    const auto before = stampOf(home.settingsPath());
    statusLine.uninstall();
    EXPECT_EQ(stampOf(home.settingsPath()), before);

    statusLine.install(kTool);
    EXPECT_EQ(settings()["statusLine"]["command"], kOurs + " --chain-b64 " + Base64::encode(user));
}

TEST_F(ClaudeStatusLineInstallerTest, APathWithASingleQuoteIsQuotedAndStillOurs) {
    auto statusLine = installer();
    statusLine.install("/Users/o'brien/bin/corvane-hook");

    EXPECT_EQ(settings()["statusLine"]["command"], "'/Users/o'\\''brien/bin/corvane-hook' --statusline");
    EXPECT_TRUE(statusLine.isInstalled());
}

// An empty command is not chained, and since the file existed, uninstall leaves an empty object
// instead of deleting it.
TEST_F(ClaudeStatusLineInstallerTest, AnEmptyPreviousCommandIsNotChained) {
    writeSettings({{"statusLine", {{"type", "command"}, {"command", ""}}}});
    auto statusLine = installer();

    statusLine.install(kTool);
    EXPECT_EQ(settings()["statusLine"]["command"], kOurs);

    statusLine.uninstall();
    EXPECT_EQ(settings(), json::object());
}

// A statusLine that is not an object is replaced whole, with no chain.
TEST_F(ClaudeStatusLineInstallerTest, AStatusLineOfAnotherTypeIsReplacedWithoutAChain) {
    for (const json& previous : {json("echo hi"), json::array({"echo"}), json(42)}) {
        SCOPED_TRACE(previous.dump());
        writeSettings({{"statusLine", previous}});
        installer().install(kTool);
        EXPECT_EQ(settings()["statusLine"], json({{"type", "command"}, {"command", kOurs}}));
    }
}

TEST_F(ClaudeStatusLineInstallerTest, AChainThatNoLongerDecodesRemovesTheEntry) {
    // None of these chains decodes to usable text, so uninstall drops the whole entry, padding
    // included, and keeps the other keys.
    const std::vector<std::string> chains = {"not*base64", "ZWNobw", Base64::encode(std::string("\xff\xfe"))};
    for (const std::string& chain : chains) {
        SCOPED_TRACE(chain);
        writeSettings(
            {{"statusLine", {{"type", "command"}, {"command", kOurs + " --chain-b64 " + chain}, {"padding", 1}}},
             {"model", "opus"}});
        installer().uninstall();
        EXPECT_EQ(settings(), json({{"model", "opus"}}));
    }
}

// Comments make the file unusable: install and uninstall throw ConfigurationError, isInstalled
// reports false, and the bytes and stamp stay the same.
TEST_F(ClaudeStatusLineInstallerTest, SettingsWithCommentsAreNotTouched) {
    const std::string text = "{\n  // mine\n  \"statusLine\": {\"type\": \"command\", \"command\": \"x\"}\n}\n";
    home.folder.write(".claude/settings.json", text);
    const auto before = stampOf(home.settingsPath());
    auto statusLine = installer();

    EXPECT_THROW(statusLine.install(kTool), ConfigurationError);
    EXPECT_THROW(statusLine.uninstall(), ConfigurationError);
    EXPECT_FALSE(statusLine.isInstalled());
    EXPECT_EQ(home.folder.read(home.settingsPath()), text);
    EXPECT_EQ(stampOf(home.settingsPath()), before);
}

TEST_F(ClaudeStatusLineInstallerTest, KeysAreSortedAndSlashesUnescaped) {
    writeSettings({{"statusLine", {{"type", "command"}, {"command", "/usr/bin/env bash ~/s.sh"}, {"padding", 0}}},
                   {"env", {{"B", "1"}, {"A", "2"}}}});
    installer().install(kTool);

    const std::string text = home.folder.read(home.settingsPath());
    EXPECT_EQ(text, ClaudeSettingsFile::serialized(Json::parse(text)));
    EXPECT_NE(text.find("\"command\": \"'/Users/a/.corvane/bin/corvane-hook' --statusline --chain-b64 "),
              std::string::npos);
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    // Inside statusLine the keys come out as command, padding, type.
    EXPECT_LT(text.find("\"command\""), text.find("\"padding\""));
    EXPECT_LT(text.find("\"padding\""), text.find("\"type\""));
    EXPECT_LT(text.find("\"A\""), text.find("\"B\""));
}

// The fixture comes back equal as parsed JSON after install and uninstall.
TEST_F(ClaudeStatusLineInstallerTest, ARealSettingsFileComesBackWhole) {
    const std::string original = testsupport::setupFixture("claude-settings.json");
    home.folder.write(".claude/settings.json", original);
    auto statusLine = installer();

    statusLine.install(kTool);
    EXPECT_TRUE(statusLine.isInstalled());
    statusLine.uninstall();

    EXPECT_EQ(settings(), Json::parse(original));
}

// chainArgument takes the word after the first --chain-b64 and splits on spaces only: runs of
// spaces are skipped, a tab joins words, and a flag with nothing after it gives nothing.
TEST(ClaudeStatusLineInstallerCommands, ChainArgumentSplitsAtSpacesOnly) {
    struct Case {
        std::string command;
        std::optional<std::string> chain;
    };
    const std::vector<Case> cases = {
        {"'/h/corvane-hook' --statusline --chain-b64 ZWNobw==", "ZWNobw=="},
        {"x  --chain-b64   abc  --chain-b64 def", "abc"},
        {"x --chain-b64", std::nullopt},
        {"x --chain-b64\tabc", std::nullopt},
        {"x --chain-b64 a\tb", "a\tb"},
        {"x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ClaudeStatusLineInstaller::chainArgument(c.command), c.chain);
    }
}

// Needs the current or former binary followed by a word that begins with --statusline, so
// --statusline-b counts; a tab separates words here.
TEST(ClaudeStatusLineInstallerCommands, IsOurCommand) {
    EXPECT_TRUE(ClaudeStatusLineInstaller::isOurCommand("'/h/corvane-hook' --statusline"));
    EXPECT_TRUE(ClaudeStatusLineInstaller::isOurCommand("quenfold-hook\t--statusline"));
    EXPECT_TRUE(ClaudeStatusLineInstaller::isOurCommand("/h/corvane-hook --statusline-b"));
    EXPECT_FALSE(ClaudeStatusLineInstaller::isOurCommand("/h/corvane-hook --source claude-code"));
    EXPECT_FALSE(ClaudeStatusLineInstaller::isOurCommand("starship --statusline"));
}

// A missing file, an empty file and a path below a regular file all read as an empty object.
TEST(ClaudeSettingsFileTest, ReadsAnObjectAndTreatsMissingOrEmptyAsEmpty) {
    TemporaryFolder folder;
    EXPECT_EQ(ClaudeSettingsFile::read(folder.file("missing.json")), json::object());
    EXPECT_EQ(ClaudeSettingsFile::read(folder.write("empty.json", "")), json::object());
    EXPECT_EQ(ClaudeSettingsFile::read(folder.write("s.json", "{\"model\":\"opus\"}")), json({{"model", "opus"}}));
    EXPECT_EQ(ClaudeSettingsFile::read(folder.file("s.json/below")), json::object());
}

// Each refusal is a ConfigurationError whose message begins with the path and a colon.
TEST(ClaudeSettingsFileTest, RefusesWhatIsNotAJsonObject) {
    TemporaryFolder folder;
    for (const std::string text :
         {"[1, 2]", "null", "{\"a\": 1} trailing", "{'a': 1}", "/* note */ {}", "{\"a\": \"\\udc00 lone\"}"}) {
        SCOPED_TRACE(text);
        const std::string path = folder.write("settings.json", text);
        try {
            ClaudeSettingsFile::read(path);
            FAIL() << "expected a refusal";
        } catch (const ConfigurationError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(path + ": ")) << error.what();
        }
    }
}

// A directory where the file should be is a read failure, thrown as SystemError rather than as a
// refusal.
TEST(ClaudeSettingsFileTest, AFileThatCannotBeReadThrowsTheSystemError) {
    TemporaryFolder folder;
    folder.write("settings.json/inner", "x");
    EXPECT_THROW(ClaudeSettingsFile::read(folder.file("settings.json")), SystemError);
}

// The default path is .claude/settings.json under HOME.
TEST(ClaudeSettingsFileTest, TheDefaultPathIsInTheHomeFolder) {
    MapEnvironment environment{{"HOME", "/home/dana"}};
    EXPECT_EQ(ClaudeSettingsFile::defaultPath(environment), "/home/dana/.claude/settings.json");
}

}  // namespace
}  // namespace corvane
