/*
 * Checks how UsageConnection reads the Claude settings file in a temporary home and rewrites its
 * statusLine entry. state() reports hooksMissing, replaced or connected. sync(wanted, hook path)
 * returns a Change that says whether it connected, disconnected, did nothing or failed. Connecting
 * wraps the user's own status line command inside a call to the hook tool, and disconnecting puts
 * that command back. Each test judges a write by reading the file back or by comparing its stamp
 * before and after.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>

#include "Foundation/Bytes.h"
#include "Foundation/Json.h"
#include "Integrations/ConfigFiles.h"
#include "Integrations/UsageConnection.h"

namespace corvane {
namespace {

using nlohmann::json;
using testsupport::stampOf;
using testsupport::TemporaryHome;
using State = UsageConnection::State;
using Change = UsageConnection::Change;

constexpr const char* kTool = "/Users/a/.corvane/bin/corvane-hook";
const std::string kUserCommand = "~/.claude/statusline.sh";

class UsageConnectionTest : public ::testing::Test {
protected:
    // Each call builds a fresh connection over the temporary home's environment, so state() and
    // sync() are seen working from the settings on disk and not from an earlier object.
    UsageConnection connection() const { return UsageConnection(std::nullopt, home.environment); }
    void userStatusLine() {
        home.folder.write(".claude/settings.json",
                          json({{"statusLine", {{"type", "command"}, {"command", kUserCommand}}}}).dump());
    }
    // The file is parsed again on every call, so the assertions see what was actually written.
    json statusLine() const { return Json::parse(home.folder.read(home.settingsPath()))["statusLine"]; }

    TemporaryHome home;
};

TEST_F(UsageConnectionTest, WithoutHooksNothingIsWritten) {
    userStatusLine();
    // This stamp proves that neither sync call touches the file while the hooks are missing,
    // whether asked to connect or to disconnect.
    const auto before = stampOf(home.settingsPath());

    EXPECT_EQ(connection().state(), State::hooksMissing);
    EXPECT_EQ(connection().sync(true, kTool), Change{Change::None{}});
    EXPECT_EQ(connection().sync(false, kTool), Change{Change::None{}});
    EXPECT_EQ(stampOf(home.settingsPath()), before);
}

TEST_F(UsageConnectionTest, ConnectingChainsTheUsersStatusLineAndDisconnectingGivesItBack) {
    userStatusLine();
    auto usage = connection();
    // Installing the hooks while the user's status line is still in place gives replaced, which
    // sync(true) can then turn into connected.
    usage.hooks.install(kTool);
    EXPECT_EQ(usage.state(), State::replaced);

    EXPECT_EQ(usage.sync(true, kTool), Change{Change::Connected{}});
    EXPECT_EQ(usage.state(), State::connected);
    // The tool path sits inside single quotes, and the user's command follows --chain-b64 as
    // Base64, so it can be recovered byte for byte on disconnect.
    EXPECT_EQ(statusLine()["command"],
              std::string("'") + kTool + "' --statusline --chain-b64 " + Base64::encode(kUserCommand));
    // Asking again for the state already held writes nothing and reports None. Disconnecting twice
    // below behaves the same way.
    EXPECT_EQ(usage.sync(true, kTool), Change{Change::None{}});

    EXPECT_EQ(usage.sync(false, kTool), Change{Change::Disconnected{}});
    EXPECT_EQ(usage.state(), State::replaced);
    EXPECT_EQ(statusLine()["command"], kUserCommand);
    EXPECT_EQ(usage.sync(false, kTool), Change{Change::None{}});
}

TEST_F(UsageConnectionTest, WithoutAHookPathConnectingFailsWithoutWriting) {
    auto usage = connection();
    usage.hooks.install(kTool);
    const auto before = stampOf(home.settingsPath());

    // With no hook path there is nothing to put in the command, so connecting fails and the stamp
    // shows the file untouched.
    EXPECT_EQ(usage.sync(true, std::nullopt), Change{Change::Failed{"Corvane can't find its hook binary."}});
    EXPECT_EQ(stampOf(home.settingsPath()), before);
}

TEST_F(UsageConnectionTest, SettingsThatAreNotJsonMeanTheHooksAreMissing) {
    // Settings that fail to parse count as having no hooks, and sync then leaves the broken text
    // exactly as it was.
    home.folder.write(".claude/settings.json", "{ not json");
    EXPECT_EQ(connection().state(), State::hooksMissing);
    EXPECT_EQ(connection().sync(true, kTool), Change{Change::None{}});
    EXPECT_EQ(home.folder.read(home.settingsPath()), "{ not json");
}

TEST_F(UsageConnectionTest, AFailedWriteIsReportedWithTheErrorsText) {
    auto usage = connection();
    usage.hooks.install(kTool);
    const std::string before = home.folder.read(home.settingsPath());

    // The lone \xff byte makes the path invalid UTF-8. The failure names the settings file, and
    // the file's contents stay the same.
    const std::string badPath = "/Users/a/\xff/corvane-hook";
    EXPECT_EQ(usage.sync(true, badPath),
              Change{Change::Failed{"the hook tool's path is not UTF-8 text, so it cannot be written to " +
                                    home.settingsPath()}});
    EXPECT_EQ(home.folder.read(home.settingsPath()), before);
}

TEST_F(UsageConnectionTest, AReadOnlySettingsFolderIsReportedAsAFailure) {
    // The superuser ignores folder permissions, so the write would succeed and the test would
    // prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
    auto usage = connection();
    usage.hooks.install(kTool);
    ::chmod(home.path(".claude").c_str(), 0555);

    // The folder's mode is restored on the next line, before any ASSERT can end the test early and
    // leave the folder read-only.
    const Change change = usage.sync(true, kTool);
    ::chmod(home.path(".claude").c_str(), 0700);

    ASSERT_TRUE(std::holds_alternative<Change::Failed>(change.value));
    // The failure carries the system's error text rather than a fixed message.
    EXPECT_NE(std::get<Change::Failed>(change.value).message.find("Permission denied"), std::string::npos);
    // A failed connect leaves the state where it was before the attempt.
    EXPECT_EQ(usage.state(), State::replaced);
}

}  // namespace
}  // namespace corvane
