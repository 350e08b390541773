/*
 * Tests HookUpgrade::run, which takes an array of agent kind and installer pairs and returns one
 * Outcome for each pair, in the same order, holding the agent, the names the installer's upgrade()
 * returned and an optional error message. DefaultInstaller leaves upgrade() as the interface
 * provides it, while its two subclasses override it to throw or to report added names. The tests
 * check three things: the default upgrade leaves the file's bytes, mode and folder untouched; an
 * empty array gives no outcomes; and an exception becomes one outcome's message while the
 * remaining pairs still run.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Foundation/FileSystem.h"
#include "Installers/HookInstaller.h"
#include "Installers/HookUpgrade.h"
#include "Model/HookInstallStatus.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

// Keeps the interface's default upgrade.
class DefaultInstaller : public HookInstaller {
public:
    explicit DefaultInstaller(std::string path) : path_(std::move(path)) {}
    std::string configPath() const override { return path_; }
    // Writes a fixed marker, so status() has a file whose presence it can test.
    void install(const std::string&) override { FileSystem::writeFileAtomically(path_, "installed", std::nullopt); }
    HookInstallStatus status() const override {
        // Installed exactly when the file at the path exists; the contents are not checked.
        return FileSystem::fileExists(path_) ? HookInstallStatus(HookInstallStatus::Installed{})
                                             : HookInstallStatus(HookInstallStatus::NotInstalled{});
    }
    void uninstall() override { FileSystem::removeFile(path_); }

private:
    std::string path_;
};

class ThrowingInstaller final : public DefaultInstaller {
public:
    using DefaultInstaller::DefaultInstaller;
    // The exception's text is what run must put into the outcome's error field, as the failure
    // test expects word for word.
    std::vector<std::string> upgrade() override { throw std::runtime_error("settings.json is not a JSON object"); }
};

class AddingInstaller final : public DefaultInstaller {
public:
    using DefaultInstaller::DefaultInstaller;
    // run is expected to pass these names through unchanged into the outcome.
    std::vector<std::string> upgrade() override { return {"PermissionRequest", "SessionEnd"}; }
};

TEST(HookUpgrade, DefaultUpgradeAddsNothingAndLeavesTheFileAlone) {
    TemporaryFolder folder;
    const std::string path = folder.write("settings.json", "{\"hooks\":{}}\n");
    // The mode is kept so the test can show the default upgrade does not change permissions as
    // well as contents.
    const auto modeBefore = FileSystem::fileMode(path);
    DefaultInstaller installer(path);

    const std::pair<AgentKind, HookInstaller*> pairs[] = {{AgentKind::claudeCode, &installer}};
    const auto outcomes = HookUpgrade::run(pairs);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], (HookUpgrade::Outcome{AgentKind::claudeCode, {}, std::nullopt}));
    EXPECT_EQ(folder.read(path), "{\"hooks\":{}}\n");
    EXPECT_EQ(FileSystem::fileMode(path), modeBefore);
    // A listing of exactly one name shows that no temporary or backup file was left in the folder.
    EXPECT_EQ(FileSystem::listFolder(folder.path()), std::vector<std::string>{"settings.json"});
}

TEST(HookUpgrade, EmptyListGivesNoOutcomes) { EXPECT_TRUE(HookUpgrade::run({}).empty()); }

TEST(HookUpgrade, FailureOfOneInstallerDoesNotStopTheNext) {
    // Paths under "/nonexistent" work here because neither override touches its file.
    ThrowingInstaller failing("/nonexistent/settings.json");
    AddingInstaller adding("/nonexistent/config.toml");
    const std::pair<AgentKind, HookInstaller*> pairs[] = {{AgentKind::claudeCode, &failing},
                                                          {AgentKind::codex, &adding}};
    const auto outcomes = HookUpgrade::run(pairs);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0],
              (HookUpgrade::Outcome{AgentKind::claudeCode, {}, std::string("settings.json is not a JSON object")}));
    // The second pair gets an outcome even though the first installer threw.
    EXPECT_EQ(outcomes[1], (HookUpgrade::Outcome{AgentKind::codex, {"PermissionRequest", "SessionEnd"}, std::nullopt}));
}

}  // namespace
}  // namespace corvane
