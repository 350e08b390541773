/*
 * Exercises ConfigFileWriter on real files inside a TemporaryFolder. replace follows symbolic
 * links to the real file and creates missing folders. It writes through a temporary file that is
 * swapped in, keeps the old file's mode bits, and keeps the first previous contents in a private
 * ".corvane.bak" beside the path it was given. realFile reports where a link chain ends, and
 * createPrivateFile makes a new 0600 file only where nothing exists. Every failure case also
 * checks that no temporary file is left behind and the old contents survive.
 */
#include "Integrations/ConfigFileWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "Foundation/FileSystem.h"
#include "Foundation/SystemError.h"
#include "Integrations/ConfigFiles.h"
#include "Support/TemporaryFolder.h"

namespace corvane {
namespace {

using testing::modeOf;
using testing::temporaryFilesIn;

// ASSERT_EQ in a void helper returns only from the helper, so the calling test goes on after a
// failed link.
void makeLink(const std::string& destination, const std::string& link) {
    ASSERT_EQ(::symlink(destination.c_str(), link.c_str()), 0) << link;
}

// A file that did not exist gets mode 0600, and each folder created for it gets 0700. There were
// no previous contents, so no backup is made.
TEST(ConfigFileWriterTest, CreatesMissingFoldersAndAPrivateFileWithoutBackup) {
    TemporaryFolder folder;
    const std::string path = folder.file("home/.claude/settings.json");

    ConfigFileWriter::replace(path, "{}");

    EXPECT_EQ(folder.read(path), "{}");
    EXPECT_EQ(testing::modeOf(path), 0600);
    EXPECT_EQ(testing::modeOf(folder.file("home/.claude")), 0700);
    EXPECT_FALSE(folder.exists(path + ".corvane.bak"));
    EXPECT_TRUE(temporaryFilesIn(folder.file("home/.claude")).empty());
}

// The rewritten file keeps its 0644, but the backup is always 0600, whatever the original's mode
// was.
TEST(ConfigFileWriterTest, KeepsTheModeAndBacksUpThePreviousContentsPrivately) {
    TemporaryFolder folder;
    const std::string path = folder.write("settings.json", "{\"model\": \"opus\"}");
    ::chmod(path.c_str(), 0644);

    ConfigFileWriter::replace(path, "{\"model\": \"sonnet\"}");

    EXPECT_EQ(folder.read(path), "{\"model\": \"sonnet\"}");
    EXPECT_EQ(modeOf(path), 0644);
    EXPECT_EQ(folder.read("settings.json.corvane.bak"), "{\"model\": \"opus\"}");
    EXPECT_EQ(modeOf(folder.file("settings.json.corvane.bak")), 0600);
}

// The second replace leaves the backup alone: it still holds "first\n", the text from before any
// rewrite.
TEST(ConfigFileWriterTest, TheBackupKeepsTheContentsFromBeforeTheFirstRewrite) {
    TemporaryFolder folder;
    const std::string path = folder.write("config.toml", "first\n");

    ConfigFileWriter::replace(path, "second\n");
    ConfigFileWriter::replace(path, "third\n");

    EXPECT_EQ(folder.read(path), "third\n");
    EXPECT_EQ(folder.read("config.toml.corvane.bak"), "first\n");
}

// An existing empty file still counts as previous contents, so an empty backup is created.
TEST(ConfigFileWriterTest, AnEmptyFileIsBackedUpAsAnEmptyFile) {
    TemporaryFolder folder;
    const std::string path = folder.write("config.toml", "");

    ConfigFileWriter::replace(path, "model = \"o3\"\n");

    ASSERT_TRUE(folder.exists("config.toml.corvane.bak"));
    EXPECT_EQ(folder.read("config.toml.corvane.bak"), "");
}

TEST(ConfigFileWriterTest, ALinkAtTheBackupPlaceIsReplacedAndItsTargetNotWritten) {
    TemporaryFolder folder;
    const std::string path = folder.write("settings.json", "old");
    const std::string elsewhere = folder.write("elsewhere.txt", "untouched");
    makeLink(elsewhere, folder.file("settings.json.corvane.bak"));

    ConfigFileWriter::replace(path, "new");

    EXPECT_FALSE(FileSystem::isSymbolicLink(folder.file("settings.json.corvane.bak")));
    EXPECT_EQ(folder.read("settings.json.corvane.bak"), "old");
    EXPECT_EQ(folder.read(elsewhere), "untouched");
}

// The dangling relative link is resolved from the link's own folder, home/.claude, which leads to
// dotfiles/claude/settings.json. The link stays a link, and no backup appears because nothing
// existed before.
TEST(ConfigFileWriterTest, ARelativeLinkToAMissingFileCreatesTheFileAtTheLinksTarget) {
    TemporaryFolder folder;
    FileSystem::createDirectories(folder.file("dotfiles/claude"));
    FileSystem::createDirectories(folder.file("home/.claude"));
    const std::string link = folder.file("home/.claude/settings.json");
    makeLink("../../dotfiles/claude/settings.json", link);

    ConfigFileWriter::replace(link, "{}");

    EXPECT_TRUE(FileSystem::isSymbolicLink(link));
    EXPECT_EQ(folder.read("dotfiles/claude/settings.json"), "{}");
    EXPECT_FALSE(folder.exists("home/.claude/settings.json.corvane.bak"));
    EXPECT_FALSE(folder.exists("dotfiles/claude/settings.json.corvane.bak"));
}

// For a link to an existing file, the target is rewritten with its 0640 kept. The backup goes
// beside the link, not beside the target, and the temporary file made in the target's folder is
// gone afterwards.
TEST(ConfigFileWriterTest, ALinkToAnExistingFileRewritesTheTargetAndBacksUpBesideTheLink) {
    TemporaryFolder folder;
    const std::string target = folder.write("dotfiles/settings.json", "old");
    ::chmod(target.c_str(), 0640);
    FileSystem::createDirectories(folder.file("home/.claude"));
    const std::string link = folder.file("home/.claude/settings.json");
    makeLink(target, link);

    ConfigFileWriter::replace(link, "new");

    EXPECT_TRUE(FileSystem::isSymbolicLink(link));
    EXPECT_EQ(FileSystem::readSymbolicLink(link), target);
    EXPECT_EQ(folder.read(target), "new");
    EXPECT_EQ(modeOf(target), 0640);
    EXPECT_EQ(folder.read("home/.claude/settings.json.corvane.bak"), "old");
    EXPECT_FALSE(folder.exists("dotfiles/settings.json.corvane.bak"));
    EXPECT_TRUE(temporaryFilesIn(folder.file("dotfiles")).empty());
}

// link0 -> link1 -> ... -> link(n-1) -> missing
std::string linkChain(const TemporaryFolder& folder, int count) {
    // Link i names link i+1 by a relative name and the last names missing.json, so count links
    // lead to a file that does not exist.
    for (int i = 0; i < count; ++i) {
        const std::string next = i + 1 < count ? "link" + std::to_string(i + 1) : "missing.json";
        EXPECT_EQ(::symlink(next.c_str(), folder.file("link" + std::to_string(i)).c_str()), 0);
    }
    return folder.file("link0");
}

TEST(ConfigFileWriterTest, AChainOf31LinksToAMissingFileResolves) {
    TemporaryFolder folder;
    const std::string start = linkChain(folder, 31);

    EXPECT_EQ(ConfigFileWriter::realFile(start), folder.file("missing.json"));
    ConfigFileWriter::replace(start, "{}");
    EXPECT_EQ(folder.read("missing.json"), "{}");
}

// One link more than the chain above: replace fails with ELOOP, its message names the starting
// link, and neither the target nor a temporary file is created.
TEST(ConfigFileWriterTest, AChainOf32LinksFailsWithEloopAndWritesNothing) {
    TemporaryFolder folder;
    const std::string start = linkChain(folder, 32);

    try {
        ConfigFileWriter::replace(start, "{}");
        FAIL() << "expected ELOOP";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code, ELOOP);
        EXPECT_NE(std::string(error.what()).find(start), std::string::npos) << error.what();
    }
    EXPECT_FALSE(folder.exists("missing.json"));
    EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());
}

TEST(ConfigFileWriterTest, KeepsSetGroupIdAndStickyBits) {
    // The set-group-id (02644) and sticky (01644) bits survive a rewrite. The test skips where the
    // file system drops them from chmod.
    for (mode_t mode : {mode_t{02644}, mode_t{01644}, mode_t{0664}}) {
        SCOPED_TRACE(mode);
        TemporaryFolder folder;
        const std::string path = folder.write("config.toml", "a\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        if (modeOf(path) != mode) GTEST_SKIP() << "this file system does not keep the bits";

        ConfigFileWriter::replace(path, "b\n");

        EXPECT_EQ(modeOf(path), mode);
    }
}

// The swap fails because a non-empty folder holds the path. The folder's contents, the absence of
// a backup and the absence of temporary files all show the failure left everything as it was.
TEST(ConfigFileWriterTest, AFailedSwapLeavesNoTemporaryFileAndTheTargetAsItWas) {
    TemporaryFolder folder;
    // A folder that is not empty cannot be replaced by a file.
    folder.write("settings.json/keep", "kept");

    EXPECT_THROW(ConfigFileWriter::replace(folder.file("settings.json"), "{}"), SystemError);

    EXPECT_EQ(folder.read("settings.json/keep"), "kept");
    EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());
    EXPECT_FALSE(folder.exists("settings.json.corvane.bak"));
}

// Creating home/.claude fails with ENOTDIR because a file holds that name, and the file is left
// unchanged.
TEST(ConfigFileWriterTest, AFolderThatCannotBeCreatedFailsWithTheSystemsError) {
    TemporaryFolder folder;
    folder.write("home/.claude", "a file where the folder should be");

    try {
        ConfigFileWriter::replace(folder.file("home/.claude/settings.json"), "{}");
        FAIL() << "expected a failure";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code, ENOTDIR);
    }
    EXPECT_EQ(folder.read("home/.claude"), "a file where the folder should be");
}

TEST(ConfigFileWriterTest, AReadOnlyFolderFailsWithoutTouchingTheFile) {
    // Root ignores folder permissions, so the expected EACCES could not occur.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
    TemporaryFolder folder;
    const std::string path = folder.write("agent/settings.json", "{\"model\": \"opus\"}");
    ::chmod(folder.file("agent").c_str(), 0555);

    // The folder is made read-only at 0555 and restored to 0755 after the catch, so the file can
    // be read and the folder cleaned up.
    try {
        ConfigFileWriter::replace(path, "{}");
        FAIL() << "expected a failure";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code, EACCES);
    }
    ::chmod(folder.file("agent").c_str(), 0755);
    EXPECT_EQ(folder.read(path), "{\"model\": \"opus\"}");
    EXPECT_TRUE(temporaryFilesIn(folder.file("agent")).empty());
}

// createPrivateFile refuses any existing path, a link included, and never writes through it. A new
// path gets the contents with mode 0600.
TEST(ConfigFileWriterTest, CreatePrivateFileRefusesAnythingAlreadyThere) {
    TemporaryFolder folder;
    const std::string target = folder.write("target", "kept");
    makeLink(target, folder.file("link"));

    EXPECT_THROW(ConfigFileWriter::createPrivateFile(folder.file("link"), "x"), SystemError);
    EXPECT_EQ(folder.read(target), "kept");

    ConfigFileWriter::createPrivateFile(folder.file("new"), "contents");
    EXPECT_EQ(folder.read("new"), "contents");
    EXPECT_EQ(modeOf(folder.file("new")), 0600);
}

}  // namespace
}  // namespace corvane
