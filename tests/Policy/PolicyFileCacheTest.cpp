#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "Foundation/FileSystem.h"
#include "Policy/PolicyEngine.h"
#include "Policy/PolicyFileCache.h"
#include "Policy/Requests.h"
#include "Support/ManualClock.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testsupport::bash;
using Allow = PolicyVerdict::Allow;
using Deny = PolicyVerdict::Deny;
using Ask = PolicyVerdict::Ask;

// A global and a project policy, judged by an engine whose clock says when the files were
// opened: a day later than the files were written, they have long stood still.
class PolicyFileCacheTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(SystemClock().now().addingSeconds(24 * 60 * 60));
    PolicyEngine engine{PolicyStore{folder.file("policy.yaml"), ::geteuid(), PolicyFileCache(clock)}};
    std::string project = folder.file("app");
    std::string projectFile = folder.file("app/.corvane/policy.yaml");

    void SetUp() override {
        folder.write("policy.yaml", "allow:\n  - Bash(make)\n");
        folder.write("app/.corvane/policy.yaml", "deny:\n  - Bash(rm *)\n");
    }

    PolicyVerdict verdict(const std::string& command) const { return engine.plan(bash(command), project).verdict; }
    std::uint64_t parses() const { return engine.store.cache.parses(); }
};

TEST_F(PolicyFileCacheTest, AnUnchangedFileIsParsedOnce) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(verdict("make"), PolicyVerdict(Allow{"Bash(make)"}));
        EXPECT_EQ(verdict("rm -f x"), PolicyVerdict(Deny{"Bash(rm *)"}));
    }
    EXPECT_EQ(parses(), 2u);
}

TEST_F(PolicyFileCacheTest, AReplacedFileIsReadAgain) {
    EXPECT_EQ(verdict("make"), PolicyVerdict(Allow{"Bash(make)"}));
    // Same size, moved into place: another file.
    FileSystem::writeFileAtomically(folder.file("policy.yaml"), "allow:\n  - Bash(nmap)\n", std::nullopt);
    EXPECT_EQ(verdict("make"), PolicyVerdict(Ask{std::nullopt}));
    EXPECT_EQ(verdict("nmap"), PolicyVerdict(Allow{"Bash(nmap)"}));
}

TEST_F(PolicyFileCacheTest, AFileThatGrowsOrShrinksInPlaceIsReadAgain) {
    EXPECT_EQ(verdict("make"), PolicyVerdict(Allow{"Bash(make)"}));
    folder.write("policy.yaml", "allow:\n  - Bash(make)\n  - Bash(make test)\n");
    EXPECT_EQ(verdict("make test"), PolicyVerdict(Allow{"Bash(make test)"}));
    folder.write("policy.yaml", "allow:\n");
    EXPECT_EQ(verdict("make"), PolicyVerdict(Ask{std::nullopt}));
}

TEST_F(PolicyFileCacheTest, ARemovedFileCountsForNothingAndIsReadWhenItIsBack) {
    EXPECT_EQ(verdict("rm -f x"), PolicyVerdict(Deny{"Bash(rm *)"}));
    ASSERT_EQ(::unlink(projectFile.c_str()), 0);
    EXPECT_EQ(verdict("rm -f x"), PolicyVerdict(Ask{std::nullopt}));
    folder.write("app/.corvane/policy.yaml", "deny:\n  - Bash(rm *)\n");
    EXPECT_EQ(verdict("rm -f x"), PolicyVerdict(Deny{"Bash(rm *)"}));
}

// A broken file stays broken without being parsed again, and counts once mended.
TEST_F(PolicyFileCacheTest, AnUnchangedBrokenFileStaysAProblem) {
    folder.write("app/.corvane/policy.yaml", "deny:\n\t- Bash(rm *)\n");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const PolicyStore::LoadResult result = engine.store.load(project);
        EXPECT_TRUE(result.policy.deny.empty());
        EXPECT_EQ(result.problems,
                  std::vector<std::string>{projectFile + ": line 2: tabs are not allowed, indent with spaces"});
    }
    EXPECT_EQ(parses(), 2u);
    folder.write("app/.corvane/policy.yaml", "deny:\n  - Bash(rm *)\n");
    EXPECT_EQ(verdict("rm -f x"), PolicyVerdict(Deny{"Bash(rm *)"}));
}

// File times may be coarser than the edits: a file that changed shortly before it was opened is
// parsed again, until it has stood still for a while.
TEST_F(PolicyFileCacheTest, AFileJustChangedIsParsedAgainUntilItStandsStill) {
    struct stat status {};
    ASSERT_EQ(::stat(folder.file("policy.yaml").c_str(), &status), 0);
    const Date changed = Date::fromSeconds(static_cast<double>(status.st_ctim.tv_sec));
    clock->set(changed.addingSeconds(1));
    engine.store.load(std::nullopt);
    engine.store.load(std::nullopt);
    EXPECT_EQ(parses(), 2u);
    clock->set(changed.addingSeconds(PolicyFileCache::settleSeconds + 2));
    engine.store.load(std::nullopt);
    engine.store.load(std::nullopt);
    EXPECT_EQ(parses(), 3u);
}

// The same size, within the same second, and the modification time set back to what it was:
// only the change time (and its being recent) tells the edit, and the next request sees it.
TEST(PolicyFileCacheEditTest, AnEditOfTheSameSizeWithinTheSameSecondIsSeen) {
    TemporaryFolder folder;
    const std::string file = folder.write("policy.yaml", "allow:\n  - Bash(make)\n");
    const PolicyEngine engine{PolicyStore{file}};
    EXPECT_EQ(engine.plan(bash("make"), std::nullopt).verdict, PolicyVerdict(Allow{"Bash(make)"}));

    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    folder.write("policy.yaml", "deny:\n   - Bash(make)\n");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_ino, before.st_ino);

    EXPECT_EQ(engine.plan(bash("make"), std::nullopt).verdict, PolicyVerdict(Deny{"Bash(make)"}));
}

TEST(PolicyFileCacheCopyTest, ACopyStartsEmpty) {
    TemporaryFolder folder;
    const std::string file = folder.write("policy.yaml", "allow:\n  - Read\n");
    const auto clock = std::make_shared<ManualClock>(SystemClock().now().addingSeconds(24 * 60 * 60));
    const PolicyStore store{file, ::geteuid(), PolicyFileCache(clock)};
    store.load(std::nullopt);
    const PolicyStore copy = store;
    copy.load(std::nullopt);
    copy.load(std::nullopt);
    EXPECT_EQ(store.cache.parses(), 1u);
    EXPECT_EQ(copy.cache.parses(), 1u);
    EXPECT_EQ(copy, store);
}

}  // namespace
}  // namespace corvane
