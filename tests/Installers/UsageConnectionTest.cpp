/*
 * Checks UsageConnection, which points the agent's status line at the hook tool while keeping the
 * user's own command chained behind it, and gives that command back on disconnect. Each test lays
 * out settings in a TemporaryHome or a MemoryFileInterface, installs hooks through usage.hooks,
 * then calls sync(connect, toolPath) and reads state(). sync reports None when nothing needs
 * writing, Connected or Disconnected after a write, and Failed with a message when it cannot
 * write. Each failure is checked to leave the files as they were and the state at replaced.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <string>

#include "Foundation/Bytes.h"
#include "Foundation/Json.h"
#include "Installers/ConfigFiles.h"
#include "Installers/UsageConnection.h"
#include "Support/MemoryFileInterface.h"

namespace corvane {
namespace {

using nlohmann::json;
using testsupport::MemoryFileInterface;
using testsupport::stampOf;
using testsupport::TemporaryHome;
using State = UsageConnection::State;
using Change = UsageConnection::Change;
using Operation = MemoryFileInterface::Operation;

// A hook tool path written into settings; the tests only compare it as text.
constexpr const char* kTool = "/Users/a/.corvane/bin/corvane-hook";
// The user's own status-line command: connecting must carry it and disconnecting must put it back
// unchanged.
const std::string kUserCommand = "~/.claude/statusline.sh";

class UsageConnectionTest : public ::testing::Test {
protected:
    // A fresh UsageConnection on each call, so every state() or sync() made through it reads the
    // settings file again instead of reusing an earlier object's view.
    UsageConnection connection() const { return UsageConnection(std::nullopt, home.environment); }
    void userStatusLine() {
        home.folder.write(".claude/settings.json",
                          json({{"statusLine", {{"type", "command"}, {"command", kUserCommand}}}}).dump());
    }
    // Parses the settings file on disk, so assertions see what sync actually wrote.
    json statusLine() const { return Json::parse(home.folder.read(home.settingsPath()))["statusLine"]; }

    TemporaryHome home;
};

TEST_F(UsageConnectionTest, WithoutHooksNothingIsWritten) {
    userStatusLine();
    // The file's stamp, not only its contents: an equal stamp afterwards shows no write happened
    // at all.
    const auto before = stampOf(home.settingsPath());

    // Without hooks, sync neither connects nor disconnects, whichever way it is asked.
    EXPECT_EQ(connection().state(), State::hooksMissing);
    EXPECT_EQ(connection().sync(true, kTool), Change{Change::None{}});
    EXPECT_EQ(connection().sync(false, kTool), Change{Change::None{}});
    EXPECT_EQ(stampOf(home.settingsPath()), before);
}

TEST_F(UsageConnectionTest, ConnectingChainsTheUsersStatusLineAndDisconnectingGivesItBack) {
    userStatusLine();
    auto usage = connection();
    usage.hooks.install(kTool);
    // replaced: hooks are installed but the status line is still the user's.
    EXPECT_EQ(usage.state(), State::replaced);

    EXPECT_EQ(usage.sync(true, kTool), Change{Change::Connected{}});
    EXPECT_EQ(usage.state(), State::connected);
    // The command is the tool path in single quotes, the flags, then the user's command in Base64.
    // Base64 holds no spaces or quotes, so the user's command stays one word.
    EXPECT_EQ(statusLine()["command"],
              std::string("'") + kTool + "' --statusline --chain-b64 " + Base64::encode(kUserCommand));
    // Connecting when already connected writes nothing.
    EXPECT_EQ(usage.sync(true, kTool), Change{Change::None{}});

    EXPECT_EQ(usage.sync(false, kTool), Change{Change::Disconnected{}});
    EXPECT_EQ(usage.state(), State::replaced);
    // Disconnecting restores the user's command exactly, not a rebuilt one.
    EXPECT_EQ(statusLine()["command"], kUserCommand);
    EXPECT_EQ(usage.sync(false, kTool), Change{Change::None{}});
}

TEST_F(UsageConnectionTest, WithoutAHookPathConnectingFailsWithoutWriting) {
    auto usage = connection();
    usage.hooks.install(kTool);
    const auto before = stampOf(home.settingsPath());

    // With no tool path, sync fails with this message before touching the file.
    EXPECT_EQ(usage.sync(true, std::nullopt), Change{Change::Failed{"Corvane can't find its hook binary."}});
    EXPECT_EQ(stampOf(home.settingsPath()), before);
}

// Settings that do not parse count as having no hooks, and their text is left byte for byte.
TEST_F(UsageConnectionTest, SettingsThatAreNotJsonMeanTheHooksAreMissing) {
    home.folder.write(".claude/settings.json", "{ not json");
    EXPECT_EQ(connection().state(), State::hooksMissing);
    EXPECT_EQ(connection().sync(true, kTool), Change{Change::None{}});
    EXPECT_EQ(home.folder.read(home.settingsPath()), "{ not json");
}

TEST_F(UsageConnectionTest, AFailedWriteIsReportedWithTheErrorsText) {
    auto usage = connection();
    usage.hooks.install(kTool);
    const std::string before = home.folder.read(home.settingsPath());

    const std::string badPath = "/Users/a/\xff/corvane-hook";
    // The path holds a byte that is not UTF-8, so it cannot go into JSON. The failure names the
    // settings path, and the contents stay as read before.
    EXPECT_EQ(usage.sync(true, badPath),
              Change{Change::Failed{"the hook tool's path is not UTF-8 text, so it cannot be written to " +
                                    home.settingsPath()}});
    EXPECT_EQ(home.folder.read(home.settingsPath()), before);
}

// A connection whose settings live in memory, with the hooks installed and the status line not yet.
struct ConnectionInMemory {
    // Hooks are installed first, so each test starts from replaced.
    ConnectionInMemory() { usage.hooks.install(kTool); }

    // environment and files are declared before usage because usage is built from them, and
    // members are initialized in declaration order.
    MapEnvironment environment{{"HOME", "/home/ada"}};
    MemoryFileInterface files;
    UsageConnection usage{std::nullopt, environment, files};
};

TEST_F(UsageConnectionTest, AReadOnlySettingsFolderIsReportedAsAFailure) {
    ConnectionInMemory memory;
    // Creating a file in the settings folder fails with EACCES. The message names the operation
    // and folder, then the error's text.
    memory.files.makeReadOnly("/home/ada/.claude", EACCES);
    const auto before = memory.files.entries();

    const Change change = memory.usage.sync(true, kTool);

    ASSERT_TRUE(std::holds_alternative<Change::Failed>(change.value));
    const std::string& message = std::get<Change::Failed>(change.value).message;
    EXPECT_EQ(message, "create a file in /home/ada/.claude: Permission denied");
    // The state stays replaced and entries() match the earlier snapshot: no temporary or partial
    // file is left behind.
    EXPECT_EQ(memory.usage.state(), State::replaced);
    EXPECT_EQ(memory.files.entries(), before);
}

TEST_F(UsageConnectionTest, ASettingsFileThatCannotBeRewrittenIsReportedAndKept) {
    struct Case {
        const char* name;
        void (*arrange)(MemoryFileInterface&);
        std::string reason;
    };
    const Case cases[] = {
        {"a full disk", [](MemoryFileInterface& f) { f.cutWritesShortInside("/home/ada/.claude", 9, ENOSPC); },
         "No space left on device"},
        {"a failed swap",
         [](MemoryFileInterface& f) {
             // Both the exchange and the rename onto the settings path fail with EIO.
             f.failAt(Operation::exchange, "/home/ada/.claude/settings.json", EIO);
             f.failAt(Operation::rename, "/home/ada/.claude/settings.json", EIO);
         },
         "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionInMemory memory;
        c.arrange(memory.files);
        const auto before = memory.files.entries();

        const Change change = memory.usage.sync(true, kTool);

        ASSERT_TRUE(std::holds_alternative<Change::Failed>(change.value));
        // Only the ": reason" suffix is checked, because the part before it names an operation and
        // path that differ between the cases.
        EXPECT_TRUE(std::get<Change::Failed>(change.value).message.ends_with(": " + c.reason))
            << std::get<Change::Failed>(change.value).message;
        EXPECT_EQ(memory.usage.state(), State::replaced);
        EXPECT_EQ(memory.files.entries(), before);
    }
}

}  // namespace
}  // namespace corvane
