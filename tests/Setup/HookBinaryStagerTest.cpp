/*
 * Exercises staging: copying the shipped hook tool into a private bin folder in the home,
 * refreshing that copy, comparing it with the shipped one, and taking a staging back. The
 * fixture's tests work on real files in a fresh TemporaryHome, where shipped() lays down the
 * release pair that staging reads. The HookBinaryStagerFiles tests pass a MemoryFileInterface to
 * the same calls instead. That lets them make a chosen operation fail with a chosen error, set the
 * clock, and list folders, so leftovers and reverts can be checked exactly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Foundation/Date.h"
#include "Foundation/FileSystem.h"
#include "Foundation/SystemError.h"
#include "Foundation/TemporaryFile.h"
#include "Installers/ConfigFileWriter.h"
#include "Installers/ConfigFiles.h"
#include "Setup/HookBinaryStager.h"
#include "Support/MemoryFileInterface.h"
#include "Support/SystemErrorCode.h"

namespace corvane {
namespace {

using testsupport::MemoryFileInterface;
using testsupport::modeOf;
using testsupport::stampOf;
using testsupport::temporaryFilesIn;
using testsupport::TemporaryHome;

// Each test gets its own TemporaryHome, so staged copies and folder modes never carry over between
// tests.
class HookBinaryStagerTest : public ::testing::Test {
protected:
    // A shipped pair of tools in a "release" folder.
    std::string shipped(const std::string& contents = "#!/bin/sh\nexit 0\n") {
        // The source is made 0700, so a staged copy at 0755 shows that staging sets the mode
        // rather than copying it. corvane-setup is written beside the hook because the hook is
        // looked up beside the setup tool.
        const std::string hook = home.folder.write("release/corvane-hook", contents);
        ::chmod(hook.c_str(), 0700);
        home.folder.write("release/corvane-setup", "setup");
        return hook;
    }

    TemporaryHome home;
};

TEST_F(HookBinaryStagerTest, TheStagedLocationIsInTheHomeFolder) {
    EXPECT_EQ(HookBinaryStager::defaultStagedPath(home.environment), home.stagedPath());
}

TEST_F(HookBinaryStagerTest, StagingCreatesPrivateFoldersAndAnExecutableCopy) {
    const std::string source = shipped();

    // stage returns the path it staged to, here the destination it was given.
    EXPECT_EQ(HookBinaryStager::stage(source, home.stagedPath()), home.stagedPath());

    EXPECT_EQ(home.folder.read(home.stagedPath()), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(modeOf(home.stagedPath()), 0755);
    EXPECT_EQ(modeOf(home.path(".corvane")), 0700);
    EXPECT_EQ(modeOf(home.path(".corvane/bin")), 0700);
    // The copy is written under a temporary name and moved into place, and no such file may remain
    // afterwards.
    EXPECT_TRUE(temporaryFilesIn(home.path(".corvane/bin")).empty());
}

// Only folders that staging creates are made 0700. A .corvane folder that already exists keeps its
// 0755.
TEST_F(HookBinaryStagerTest, AnExistingCorvaneFolderKeepsItsMode) {
    FileSystem::createDirectories(home.path(".corvane"), 0755);
    HookBinaryStager::stage(shipped(), home.stagedPath());
    EXPECT_EQ(modeOf(home.path(".corvane")), 0755);
}

TEST_F(HookBinaryStagerTest, StagingAgainReplacesTheCopyInOneStep) {
    // The copy is narrowed to 0700 between the two stagings, so the 0755 checked later must come
    // from the second staging, not from the file it replaced.
    HookBinaryStager::stage(shipped("old"), home.stagedPath());
    ::chmod(home.stagedPath().c_str(), 0700);

    HookBinaryStager::stage(shipped("new"), home.stagedPath());

    EXPECT_EQ(home.folder.read(home.stagedPath()), "new");
    EXPECT_EQ(modeOf(home.stagedPath()), 0755);
    EXPECT_TRUE(temporaryFilesIn(home.path(".corvane/bin")).empty());
}

TEST_F(HookBinaryStagerTest, StagingAFileOntoItselfLeavesItInPlace) {
    const std::string staged = home.folder.write(".corvane/bin/corvane-hook", "the tool");
    ::chmod(staged.c_str(), 0755);
    // The timestamp is taken before staging, so an unchanged stamp afterwards shows the file was
    // not rewritten at all.
    const auto before = stampOf(staged);
    ::symlink(staged.c_str(), home.path("link-to-hook").c_str());

    HookBinaryStager::stage(staged, staged);
    // The link resolves to the staged file itself, so this case must be treated like staging onto
    // itself.
    HookBinaryStager::stage(home.path("link-to-hook"), staged);

    EXPECT_EQ(home.folder.read(staged), "the tool");
    EXPECT_EQ(stampOf(staged), before);
}

TEST_F(HookBinaryStagerTest, AToolStagedOntoItselfIsStillMadeExecutable) {
    // Every hook would fail with "Permission denied" while the install reports success.
    const std::string staged = home.folder.write(".corvane/bin/corvane-hook", "the tool");
    // Each of these modes leaves some user without execute permission, and each must come out as
    // 0755.
    for (mode_t mode : {mode_t{0644}, mode_t{0600}, mode_t{0444}}) {
        SCOPED_TRACE(mode);
        ::chmod(staged.c_str(), mode);

        HookBinaryStager::stage(staged, staged);

        EXPECT_EQ(home.folder.read(staged), "the tool");
        EXPECT_EQ(modeOf(staged), 0755);
    }

    // One the agents can already run is not touched: it may be a link to a tool the user cannot change.
    ::chmod(staged.c_str(), 0555);
    HookBinaryStager::stage(staged, staged);
    EXPECT_EQ(modeOf(staged), 0555);
}

TEST_F(HookBinaryStagerTest, AFailedCopyKeepsThePreviousStagedTool) {
    HookBinaryStager::stage(shipped("working"), home.stagedPath());

    // A missing source throws SystemError.
    EXPECT_THROW(HookBinaryStager::stage(home.path("release/missing"), home.stagedPath()), SystemError);

    // The earlier "working" copy survives the failed staging untouched.
    EXPECT_EQ(home.folder.read(home.stagedPath()), "working");
    EXPECT_TRUE(temporaryFilesIn(home.path(".corvane/bin")).empty());
}

TEST_F(HookBinaryStagerTest, AStagingFolderOthersCanWriteIsMadePrivate) {
    // Group-writable, other-writable and both. Each round creates the folder as 0700, then widens
    // it.
    for (mode_t mode : {mode_t{0775}, mode_t{0757}, mode_t{0777}}) {
        SCOPED_TRACE(mode);
        FileSystem::createDirectories(home.path(".corvane/bin"), 0700);
        ::chmod(home.path(".corvane/bin").c_str(), mode);

        HookBinaryStager::stage(shipped(), home.stagedPath());

        EXPECT_EQ(modeOf(home.path(".corvane/bin")), 0700);
    }
}

TEST_F(HookBinaryStagerTest, AStagingFolderOfAnotherUserIsRefused) {
    // Giving the folder to another owner id needs chown as the superuser, so the test is skipped
    // for other users.
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a folder away";
    FileSystem::createDirectories(home.path(".corvane/bin"), 0700);
    ASSERT_EQ(::chown(home.path(".corvane/bin").c_str(), 65534, 65534), 0);

    try {
        HookBinaryStager::stage(shipped(), home.stagedPath());
        FAIL() << "expected a refusal";
    } catch (const ConfigurationError& error) {
        // The refusal is a ConfigurationError whose message names the folder.
        EXPECT_EQ(std::string(error.what()),
                  home.path(".corvane/bin") + " belongs to another user, so the hook tool is not staged there");
    }
    EXPECT_FALSE(home.folder.exists(".corvane/bin/corvane-hook"));
}

TEST_F(HookBinaryStagerTest, OutdatedUnlessTheBytesAreEqual) {
    const std::string a = home.folder.write("a", "abcdef");
    const std::string b = home.folder.write("b", "abcdef");
    const std::string c = home.folder.write("c", "abcdeX");
    const std::string d = home.folder.write("d", "abc");

    // Equal bytes mean up to date. A differing last byte, a shorter file, or a missing file on
    // either side all count as outdated.
    EXPECT_FALSE(HookBinaryStager::isOutdated(a, b));
    EXPECT_TRUE(HookBinaryStager::isOutdated(a, c));
    EXPECT_TRUE(HookBinaryStager::isOutdated(a, d));
    EXPECT_TRUE(HookBinaryStager::isOutdated(a, home.path("missing")));
    EXPECT_TRUE(HookBinaryStager::isOutdated(home.path("missing"), a));

    // Large copies are compared a piece at a time, to their last byte.
    const std::string large(3 * 1024 * 1024 + 17, 'x');
    // The copy is 3 MiB plus 17 bytes, 3145745 in all, and differs only in its final byte, so
    // finding the difference means reading to the very end.
    std::string changed = large;
    changed.back() = 'y';
    const std::string e = home.folder.write("e", large);
    EXPECT_FALSE(HookBinaryStager::isOutdated(e, home.folder.write("f", large)));
    EXPECT_TRUE(HookBinaryStager::isOutdated(e, home.folder.write("g", changed)));
}

TEST_F(HookBinaryStagerTest, TheShippedToolIsFoundBesideTheLinksTarget) {
    shipped();
    // This decoy sits beside the link, not beside the link's target. Returning it would show the
    // link was not followed.
    home.folder.write("elsewhere/corvane-hook", "decoy");
    ASSERT_EQ(::symlink(home.path("release/corvane-setup").c_str(), home.path("elsewhere/corvane-setup").c_str()), 0);

    EXPECT_EQ(HookBinaryStager::locateSourceHook(home.path("elsewhere/corvane-setup")),
              home.path("release/corvane-hook"));
    EXPECT_EQ(HookBinaryStager::locateSourceHook(home.path("release/corvane-setup")),
              home.path("release/corvane-hook"));
    // With no setup path, with no hook beside it, or with a folder where the hook should be, there
    // is no source.
    EXPECT_EQ(HookBinaryStager::locateSourceHook(std::nullopt), std::nullopt);
    EXPECT_EQ(HookBinaryStager::locateSourceHook(home.path("nothing-here/corvane-setup")), std::nullopt);

    FileSystem::createDirectories(home.path("folder-tool/corvane-hook"));
    EXPECT_EQ(HookBinaryStager::locateSourceHook(home.path("folder-tool/corvane-setup")), std::nullopt);
}

TEST_F(HookBinaryStagerTest, RefreshNeverStagesWhereNothingWasStaged) {
    shipped("v2");
    const std::string setup = home.path("release/corvane-setup");

    // Nothing is staged yet, so refresh returns false and does not even create .corvane.
    EXPECT_FALSE(HookBinaryStager::refreshIfInstalled(setup, home.stagedPath()));
    EXPECT_FALSE(home.folder.exists(".corvane"));

    home.folder.write(".corvane/bin/corvane-hook", "v1");
    // A stale copy exists, so refresh replaces it with v2 and returns true.
    EXPECT_TRUE(HookBinaryStager::refreshIfInstalled(setup, home.stagedPath()));
    EXPECT_EQ(home.folder.read(home.stagedPath()), "v2");

    // The copy now equals the source, so there is nothing to refresh; without a setup path,
    // refresh also returns false.
    EXPECT_FALSE(HookBinaryStager::refreshIfInstalled(setup, home.stagedPath()));
    EXPECT_FALSE(HookBinaryStager::refreshIfInstalled(std::nullopt, home.stagedPath()));
}

// Staging that fails at any step leaves the copy staged before as it was, and no temporary file.
TEST(HookBinaryStagerFiles, AFailedStageKeepsThePreviousCopyAndLeavesNothingBehind) {
    using Operation = MemoryFileInterface::Operation;
    const std::string destination = "/home/dev/.corvane/bin/corvane-hook";
    struct Case {
        const char* name;
        Operation operation;
        int error;
    };
    const std::vector<Case> cases = {
        {"the copy cannot be created", Operation::create, ENOSPC},
        {"the copy cannot be written", Operation::write, EIO},
        {"the copy cannot take the staged copy's place", Operation::rename, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileInterface files;
        files.addFile("/release/corvane-hook", "new tool", 0755);
        files.addFolder("/home/dev/.corvane", 0700);
        files.addFolder("/home/dev/.corvane/bin", 0700);
        files.addFile(destination, "old tool", 0755);
        // Only the chosen operation inside the bin folder fails, with the given errno.
        // systemErrorCode reports the code that staging threw.
        files.failInside(c.operation, "/home/dev/.corvane/bin", c.error);
        EXPECT_EQ(
            testsupport::systemErrorCode([&] { HookBinaryStager::stage("/release/corvane-hook", destination, files); }),
            c.error);
        // Failures are cleared first, so reading back the folder is not itself failed.
        files.clearFailures();
        EXPECT_EQ(files.readFile(destination), "old tool");
        // Only the staged name is listed, so no temporary copy was left behind.
        EXPECT_EQ(files.listFolder("/home/dev/.corvane/bin"), std::vector<std::string>{"corvane-hook"});
    }

    // This memory store has no folders, so staging must create .corvane as 0700 and give the copy
    // 0755, even though the source is 0700.
    MemoryFileInterface files;
    files.addFile("/release/corvane-hook", "new tool", 0700);
    EXPECT_EQ(HookBinaryStager::stage("/release/corvane-hook", destination, files), destination);
    EXPECT_EQ(files.readFile(destination), "new tool");
    EXPECT_EQ(files.fileMode(destination), 0755u);
    EXPECT_EQ(files.fileMode("/home/dev/.corvane"), 0700u);
    EXPECT_FALSE(HookBinaryStager::isOutdated("/release/corvane-hook", destination, files));
}

// Copies of the tool a killed run left beside the staged one (up to a whole tool each) are taken
// away by the next staging once they are older than a minute; a younger one, which may be
// another run's at work, and every other name stay.
TEST(HookBinaryStagerFiles, StagingTakesAwayTheCopiesAKilledRunLeft) {
    const std::string destination = "/home/dev/.corvane/bin/corvane-hook";
    MemoryFileInterface files;
    files.addFile("/release/corvane-hook", "new tool", 0755);
    // pathBeside yields a temporary name in the destination's folder, of the kind staging treats
    // as its own leftover.
    const std::string old = TemporaryFile::pathBeside(destination);
    files.addFile(old, "half a tool", 0600);  // made at the start of 1970
    // The clock moves to now, so the next copy is younger than a minute and must survive.
    files.setTime(SystemClock::shared()->now());
    const std::string fresh = TemporaryFile::pathBeside(destination);
    files.addFile(fresh, "another run's tool", 0600);
    // This temporary name is for a different tool, so the clean-up must skip it whatever its age.
    const std::string other = "/home/dev/.corvane/bin/.corvane-setup.0123456789abcdef.tmp";
    files.addFile(other, "not a copy of the hook tool", 0600);

    HookBinaryStager::stage("/release/corvane-hook", destination, files);

    EXPECT_FALSE(files.fileExists(old));
    EXPECT_EQ(files.readFile(fresh), "another run's tool");
    EXPECT_EQ(files.readFile(other), "not a copy of the hook tool");
    EXPECT_EQ(files.readFile(destination), "new tool");
}

// An install that fails after staging takes it back: a tool staged where none was goes, with the
// folders made for it; one that replaced another tool gives its place back to that tool.
TEST(HookBinaryStagerFiles, StagingIsTakenBackWhereAnInstallFails) {
    const std::string destination = "/home/dev/.corvane/bin/corvane-hook";
    MemoryFileInterface files;
    files.addFile("/release/corvane-hook", "new tool", 0755);
    // Only /home/dev exists, so staging makes both folders and records them outermost first.
    files.addFolder("/home/dev", 0755);
    const HookBinaryStager::Staged made =
        HookBinaryStager::stageRevertibly("/release/corvane-hook", destination, files);
    EXPECT_TRUE(made.made);
    EXPECT_EQ(made.madeFolders, (std::vector<std::string>{"/home/dev/.corvane", "/home/dev/.corvane/bin"}));
    // Revert removes the tool and both folders it made, leaving /home/dev empty.
    HookBinaryStager::revert(made, files);
    EXPECT_EQ(files.listFolder("/home/dev"), std::vector<std::string>{});

    // The old tool is 0700, so revert must restore its mode as well as its bytes.
    files.addFile(destination, "old tool", 0700);
    const HookBinaryStager::Staged replaced =
        HookBinaryStager::stageRevertibly("/release/corvane-hook", destination, files);
    EXPECT_EQ(files.readFile(destination), "new tool");
    HookBinaryStager::revert(replaced, files);
    EXPECT_EQ(files.readFile(destination), "old tool");
    EXPECT_EQ(files.fileMode(destination), 0700u);

    // Staging the same tool again changed nothing, so nothing is taken back.
    HookBinaryStager::stage("/release/corvane-hook", destination, files);
    // The plain stage has already made the destination equal to the source, so the revertible
    // stage records no change and revert leaves the new tool in place.
    HookBinaryStager::revert(HookBinaryStager::stageRevertibly("/release/corvane-hook", destination, files), files);
    EXPECT_EQ(files.readFile(destination), "new tool");
}

}  // namespace
}  // namespace corvane
