/*
 * Holds FileInterface to one contract, run twice through a parameterised fixture: once against
 * FileInterface::real() inside a temporary folder, and once against the in-memory
 * MemoryFileInterface rooted at the same path. The fixture's helpers create a file's parent
 * folders before writing it atomically, and make symbolic links either with symlink() or by adding
 * them to the double. Tests about the order of steps wrap the files in an ObservedFileInterface,
 * whose callback sees each operation name and path before that operation reaches the wrapped
 * files, so it can inspect or change the state mid-write. The last tests use only the double and
 * its hooks that make chosen operations fail with a given errno.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "Foundation/FileInterface.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Foundation/TemporaryFile.h"
#include "Support/MemoryFileInterface.h"
#include "Support/ObservedFileInterface.h"
#include "Support/SystemErrorCode.h"
#include "Support/TemporaryFolder.h"
#include "Support/UmaskScope.h"

namespace corvane {
namespace {

using testsupport::MemoryFileInterface;
using Operation = MemoryFileInterface::Operation;
using Names = std::vector<std::string>;
using testsupport::ObservedFileInterface;

using testsupport::systemErrorCode;

// The same promises, asked of the real file system in a temporary folder and of the double in
// memory: the writers' tests hold only as far as the double keeps them.
class FileInterfaceContractTest : public ::testing::TestWithParam<const char*> {
protected:
    // The real run's root already exists as the temporary folder; the double must be given its
    // root, with mode 0700.
    FileInterfaceContractTest() {
        if (inMemory()) memory.addFolder(root, 0700);
    }

    bool inMemory() const { return std::string(GetParam()) == "memory"; }
    // The cast gives both branches of the conditional the same type.
    FileInterface& files() { return inMemory() ? static_cast<FileInterface&>(memory) : FileInterface::real(); }
    std::string at(std::string_view name) const { return Path::join(root, name); }
    // Makes the link at name leading to destination; the destination text is stored as given, so a
    // relative one resolves against the link's own folder.
    void link(const std::string& destination, std::string_view name) {
        if (inMemory())
            memory.addLink(at(name), destination);
        else
            ASSERT_EQ(::symlink(destination.c_str(), at(name).c_str()), 0);
    }
    // Creates the parent folders first, so tests can name nested paths such as "a/b/file"
    // directly.
    void write(std::string_view name, std::string_view contents) {
        files().createDirectories(Path::parent(at(name)), 0700);
        files().writeFileAtomically(at(name), contents, 0600);
    }

    // Members are built in declaration order: the umask of 022 is in force before the folder is
    // made, and root is read only after the folder exists. It is destroyed last, restoring the
    // umask after cleanup.
    UmaskScope mask{022};
    TemporaryFolder folder;
    MemoryFileInterface memory;
    const std::string root = folder.path();
};

// The name generator gives each test the suffix "real" or "memory".
INSTANTIATE_TEST_SUITE_P(RealAndInMemory, FileInterfaceContractTest, ::testing::Values("real", "memory"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(FileInterfaceContractTest, ReadingGivesExactBytesAndNothingForWhatIsMissing) {
    // Built with an explicit length of 4, so the embedded NUL is kept instead of ending the
    // string.
    const std::string bytes("a\0b\n", 4);
    write("file", bytes);
    EXPECT_EQ(files().readFile(at("file")), bytes);
    EXPECT_EQ(files().fileSize(at("file")), 4u);
    EXPECT_EQ(files().readFile(at("missing")), std::nullopt);
    // A path below a regular file reads as missing, not as an error.
    EXPECT_EQ(files().readFile(at("file/below")), std::nullopt);
    EXPECT_EQ(files().fileSize(at("missing")), std::nullopt);
    // Reading a folder is an error, not "nothing there".
    EXPECT_EQ(systemErrorCode([&] { files().readFile(root); }), EISDIR);

    // Longer than any one read of it.
    std::string large(300'000, '\0');
    // The byte pattern repeats every 251 bytes, a period that shares no factor with power-of-two
    // chunk sizes, so chunks joined at the wrong place would change the result.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
    write("large", large);
    EXPECT_EQ(files().readFile(at("large")), large);
}

TEST_P(FileInterfaceContractTest, FoldersGetExactlyTheirModeAndAFileInTheWayFails) {
    files().createDirectories(at("a/b/c"), 0750);
    // Both the newly made top folder and the leaf get the requested 0750, not only the last
    // component.
    EXPECT_EQ(files().fileMode(at("a")), mode_t{0750});
    EXPECT_EQ(files().fileMode(at("a/b/c")), mode_t{0750});
    files().createDirectories(at("a/b/c/d"), 0700);
    EXPECT_EQ(files().fileMode(at("a/b")), mode_t{0750});  // an existing folder keeps its mode
    write("file", "x");
    // A regular file on the way fails with ENOTDIR and keeps its contents.
    EXPECT_EQ(systemErrorCode([&] { files().createDirectories(at("file/sub"), 0700); }), ENOTDIR);
    EXPECT_EQ(files().readFile(at("file")), "x");

    // Not narrowed by the umask.
    files().createDirectories(at("wide/open"), 0777);
    EXPECT_EQ(files().fileMode(at("wide")), mode_t{0777});
    EXPECT_EQ(files().fileMode(at("wide/open")), mode_t{0777});
    // A link to a folder leads on; a dangling one is in the way.
    link(at("a/b"), "linked");
    // The new folder appears at the link's target, a/b/e.
    files().createDirectories(at("linked/e"), 0700);
    EXPECT_TRUE(files().isDirectory(at("a/b/e")));
    link(at("missing"), "dangling");
    // A dangling link is not turned into a folder, and its missing target is not created.
    EXPECT_EQ(systemErrorCode([&] { files().createDirectories(at("dangling/sub"), 0700); }), ENOTDIR);
    EXPECT_FALSE(files().fileExists(at("missing")));
}

TEST_P(FileInterfaceContractTest, AnAtomicWriteReplacesTheFileAndItsModeAndLeavesNothingElse) {
    files().writeFileAtomically(at("new/store.json"), "first", 0600);
    // The missing parent folder is made with 0700, independent of the file's own 0600.
    EXPECT_EQ(files().fileMode(at("new")), mode_t{0700});
    EXPECT_EQ(files().fileMode(at("new/store.json")), mode_t{0600});
    // The mode is widened before rewriting to show that the given 0600 replaces the old file's
    // mode rather than being carried over.
    files().setFileMode(at("new/store.json"), 0644);
    files().writeFileAtomically(at("new/store.json"), "second", 0600);
    EXPECT_EQ(files().readFile(at("new/store.json")), "second");
    EXPECT_EQ(files().fileMode(at("new/store.json")), mode_t{0600});
    // With no mode given, the file gets 0644, what 0666 becomes under the fixture's umask of 022.
    files().writeFileAtomically(at("new/policy.yaml"), "", std::nullopt);
    EXPECT_EQ(files().fileMode(at("new/policy.yaml")), mode_t{0644});
    // Only the two target names are left, so no temporary file remains.
    EXPECT_EQ(files().listFolder(at("new")), (Names{"policy.yaml", "store.json"}));
}

TEST_P(FileInterfaceContractTest, AnAtomicWriteReplacesALinkAndNeverWritesThroughIt) {
    write("outside", "untouched");
    link(at("outside"), "usage.json");
    // The write replaces the link itself with a regular file; the file the link led to keeps its
    // bytes.
    files().writeFileAtomically(at("usage.json"), "{}", 0600);
    EXPECT_FALSE(files().isSymbolicLink(at("usage.json")));
    EXPECT_EQ(files().readFile(at("usage.json")), "{}");
    EXPECT_EQ(files().readFile(at("outside")), "untouched");
}

TEST_P(FileInterfaceContractTest, AnAtomicWriteThatCannotFinishLeavesTheTargetAndNoTemporaryFile) {
    write("target/inner", "inner");
    // The target is a folder: the write fails with EISDIR, and the listing shows that no temporary
    // file is left behind.
    EXPECT_EQ(systemErrorCode([&] { files().writeFileAtomically(at("target"), "x", 0600); }), EISDIR);
    EXPECT_EQ(files().listFolder(root), Names{"target"});
    EXPECT_EQ(files().readFile(at("target/inner")), "inner");
    // An empty path fails with ENOENT, and a path ending in ".." names a folder, so it fails with
    // EISDIR.
    EXPECT_EQ(systemErrorCode([&] { files().writeFileAtomically("", "x", 0600); }), ENOENT);
    EXPECT_EQ(systemErrorCode([&] { files().writeFileAtomically(at("target/.."), "x", 0600); }), EISDIR);
}

// What the atomic writer asks of the files, in order: the finished file, with its mode, is made
// under another name beside the target, which it then takes in one step, made durable after.
TEST_P(FileInterfaceContractTest, AnAtomicWriteNamesOnlyAFinishedFileAndMakesTheNameDurable) {
    write("store.json", "old");
    std::vector<std::string> steps;
    bool checked = false;
    // Records each step as "operation lastComponent", with the root itself shown as ".". At the
    // rename, which runs after this callback, the temporary file must sit beside the target,
    // complete and with its mode, while the target still holds the old bytes.
    ObservedFileInterface observed(files(), [&](std::string_view operation, const std::string& path) {
        steps.push_back(std::string(operation) + " " + (path == root ? "." : Path::lastComponent(path)));
        if (operation != "renameFile") return;
        EXPECT_EQ(Path::parent(path), root);
        EXPECT_EQ(files().readFile(path), "new contents");
        EXPECT_EQ(files().fileMode(path), mode_t{0666});  // exactly, whatever the umask
        EXPECT_EQ(files().readFile(at("store.json")), "old");
        checked = true;
    });
    observed.writeFileAtomically(at("store.json"), "new contents", 0666);

    EXPECT_TRUE(checked);
    EXPECT_EQ(files().readFile(at("store.json")), "new contents");
    EXPECT_EQ(files().fileMode(at("store.json")), mode_t{0666});
    EXPECT_EQ(files().listFolder(root), Names{"store.json"});
    ASSERT_GE(steps.size(), 3u);
    // The rename is the second-to-last step, so its recorded path, minus the "renameFile " prefix,
    // is the temporary file's name.
    const std::string temporary = steps[steps.size() - 2].substr(std::string("renameFile ").size());
    EXPECT_TRUE(TemporaryFile::isPathFor(Path::join(root, temporary), at("store.json"))) << temporary;
    // Only the last three steps are fixed: exclusive creation of the temporary file, its rename
    // onto the target, then a sync of the folder. Earlier steps may vary.
    EXPECT_EQ(
        std::vector<std::string>(steps.end() - 3, steps.end()),
        (std::vector<std::string>{"createFileExclusively " + temporary, "renameFile " + temporary, "syncFolder ."}));
}

TEST_P(FileInterfaceContractTest, AWriteIfAbsentNamesAFinishedFileOnlyWhereNothingIs) {
    // Returns true when it wrote. The missing parent is made with 0700, and with no mode given the
    // file gets 0644.
    EXPECT_TRUE(files().writeFileIfAbsent(at("policy/policy.yaml"), "# starter\n", std::nullopt));
    EXPECT_EQ(files().readFile(at("policy/policy.yaml")), "# starter\n");
    EXPECT_EQ(files().fileMode(at("policy/policy.yaml")), mode_t{0644});
    EXPECT_EQ(files().fileMode(at("policy")), mode_t{0700});

    // Something is already there, so it returns false and keeps the existing bytes, whatever
    // contents and mode were asked for.
    EXPECT_FALSE(files().writeFileIfAbsent(at("policy/policy.yaml"), "# other\n", 0600));
    EXPECT_EQ(files().readFile(at("policy/policy.yaml")), "# starter\n");
    link(at("nowhere"), "policy/linked.yaml");
    // A dangling link counts as present and is not followed, so its missing target stays absent.
    EXPECT_FALSE(files().writeFileIfAbsent(at("policy/linked.yaml"), "# other\n", 0600));
    EXPECT_TRUE(files().isSymbolicLink(at("policy/linked.yaml")));
    EXPECT_FALSE(files().fileExists(at("nowhere")));
    EXPECT_EQ(files().listFolder(at("policy")), (Names{"linked.yaml", "policy.yaml"}));
}

TEST_P(FileInterfaceContractTest, ExclusiveCreationNeverReplacesNorFollows) {
    write("settings.json", "previous");
    link(at("elsewhere"), "dangling");
    // An existing file and a dangling link both fail with EEXIST. A missing parent folder fails
    // with ENOENT and is not created.
    EXPECT_EQ(systemErrorCode([&] { files().createFileExclusively(at("settings.json"), "new", 0600); }), EEXIST);
    EXPECT_EQ(systemErrorCode([&] { files().createFileExclusively(at("dangling"), "new", 0600); }), EEXIST);
    EXPECT_EQ(systemErrorCode([&] { files().createFileExclusively(at("none/file"), "new", 0600); }), ENOENT);
    EXPECT_EQ(files().readFile(at("settings.json")), "previous");
    EXPECT_FALSE(files().fileExists(at("elsewhere")));

    files().createFileExclusively(at("backup"), "kept", 0600);
    EXPECT_EQ(files().readFile(at("backup")), "kept");
    EXPECT_EQ(files().fileMode(at("backup")), mode_t{0600});
}

TEST_P(FileInterfaceContractTest, RenamingAndRemoving) {
    write("a", "A");
    write("b", "B");
    // A rename replaces an existing file at the new name.
    files().renameFile(at("a"), at("b"));
    EXPECT_EQ(files().readFile(at("b")), "A");
    EXPECT_FALSE(files().fileExists(at("a")));
    EXPECT_EQ(systemErrorCode([&] { files().renameFile(at("a"), at("c")); }), ENOENT);
    write("full/inner", "x");
    // Renaming a file onto a folder fails with EISDIR.
    EXPECT_EQ(systemErrorCode([&] { files().renameFile(at("b"), at("full")); }), EISDIR);
    // A folder replaces only an empty folder; the one that is there is kept.
    write("other/inner", "y");
    EXPECT_EQ(systemErrorCode([&] { files().renameFile(at("other"), at("full")); }), ENOTEMPTY);
    EXPECT_EQ(files().readFile(at("full/inner")), "x");
    EXPECT_EQ(files().readFile(at("other/inner")), "y");
    files().createDirectories(at("empty"), 0700);
    files().renameFile(at("other"), at("empty"));
    EXPECT_EQ(files().readFile(at("empty/inner")), "y");

    link(at("b"), "link");
    // Only the link goes; the file it led to keeps its bytes.
    files().removeFile(at("link"));
    EXPECT_FALSE(files().isSymbolicLink(at("link")));
    EXPECT_EQ(files().readFile(at("b")), "A");
    files().removeFile(at("link"));  // missing: no error
    // A path below a regular file also counts as missing and is no error.
    files().removeFile(at("b/below"));
    // removeFile refuses folders; removeTree is the call for them.
    EXPECT_EQ(systemErrorCode([&] { files().removeFile(at("full")); }), EISDIR);

    write("tree/sub/deeper/file", "x");
    write("tree/.hidden", "x");
    link(at("full"), "tree/link");
    // The tree goes with its hidden entries and the link inside it.
    files().removeTree(at("tree"));
    EXPECT_FALSE(files().fileExists(at("tree")));
    EXPECT_EQ(files().readFile(at("full/inner")), "x");  // a link is removed, never followed
    // Removing a tree that is already gone passes without error.
    files().removeTree(at("tree"));
}

TEST_P(FileInterfaceContractTest, AnExchangeSwapsTwoFilesWithTheirVersionsAndModes) {
    write("a", "A");
    write("b", "BB");
    files().setFileMode(at("b"), 0644);
    link(at("a"), "link");
    // Versions are taken before the exchange to show that each one travels with its file, not with
    // its name.
    const std::optional<FileVersion> a = files().fileVersion(at("a")), b = files().fileVersion(at("b"));
    try {
        files().exchangeFiles(at("a"), at("b"));
    } catch (const SystemError& error) {
        // Only errors that FileInterface::cannotExchange accepts mean that the file system cannot
        // swap; the test then checks that nothing changed and skips. Any other error fails the
        // test.
        if (!FileInterface::cannotExchange(error.code)) throw;
        EXPECT_EQ(files().readFile(at("a")), "A");
        GTEST_SKIP() << "this file system cannot swap two names";
    }
    EXPECT_EQ(files().readFile(at("a")), "BB");
    EXPECT_EQ(files().fileMode(at("a")), mode_t{0644});
    EXPECT_EQ(files().fileVersion(at("a")), b);
    EXPECT_EQ(files().readFile(at("b")), "A");
    EXPECT_EQ(files().fileVersion(at("b")), a);
    // A link is swapped itself, never what it leads to.
    files().exchangeFiles(at("link"), at("b"));
    // b is now the link, still leading to a, which holds "BB"; the name "link" now holds the file
    // that was b, with "A".
    EXPECT_TRUE(files().isSymbolicLink(at("b")));
    EXPECT_EQ(files().readFile(at("link")), "A");
    EXPECT_EQ(files().readFile(at("b")), "BB");
    // A missing partner fails with ENOENT and leaves a unchanged.
    EXPECT_EQ(systemErrorCode([&] { files().exchangeFiles(at("a"), at("missing")); }), ENOENT);
    EXPECT_EQ(files().readFile(at("a")), "BB");
}

TEST_P(FileInterfaceContractTest, RemovingATreeTakesALinkOrAFileAsOneEntry) {
    write("kept/inner", "x");
    link(at("kept"), "link");
    // On a link, removeTree removes the link alone, never the folder it leads to.
    files().removeTree(at("link"));
    EXPECT_FALSE(files().isSymbolicLink(at("link")));
    EXPECT_EQ(files().readFile(at("kept/inner")), "x");
    // On a regular file, removeTree removes just that file and leaves its folder empty.
    files().removeTree(at("kept/inner"));
    EXPECT_EQ(files().listFolder(at("kept")), Names{});
    write("file", "x");
    files().removeTree(at("file/below"));  // missing: nothing is below a file
    files().removeTree(at("kept"));
    EXPECT_EQ(files().listFolder(root), Names{"file"});
}

// What is left of a failed write goes, whatever it is; what cannot go stays, and is no error.
TEST_P(FileInterfaceContractTest, RemovingQuietlyTakesWhatItCanAndNeverThrows) {
    write("folder/inner", "x");
    write("file", "x");
    link(at("folder"), "link");
    // As with removeTree, a link goes by itself, while a folder goes with its contents. Missing
    // paths and paths below a file pass silently.
    files().removeQuietly(at("link"));
    EXPECT_FALSE(files().isSymbolicLink(at("link")));
    EXPECT_EQ(files().readFile(at("folder/inner")), "x");
    files().removeQuietly(at("folder"));
    files().removeQuietly(at("missing"));
    files().removeQuietly(at("file/below"));
    EXPECT_EQ(files().listFolder(root), Names{"file"});
    files().removeQuietly(at("file"));
    EXPECT_EQ(files().listFolder(root), Names{});
}

// Temporary files a writer killed before it could clean up left beside a file go once they are
// older than a minute; younger ones, which may be another writer's at work, stay, and so does
// every other name.
TEST_P(FileInterfaceContractTest, TemporaryFilesLeftOverAMinuteAgoAreRemoved) {
    const std::string target = at("settings.json");
    write("settings.json", "x");
    // Called twice, giving two temporary names beside the same target: one for a file, one for a
    // folder.
    const std::string left = TemporaryFile::pathBeside(target);
    files().createFileExclusively(left, "half", 0600);
    const std::string aFolder = TemporaryFile::pathBeside(target);
    files().createDirectory(aFolder, 0700);
    // These look like temporary files but are not this target's: one belongs to another target,
    // one lacks the middle part, and one is a plain ".tmp" name.
    const Names others = {".other.json.0123456789abcdef.tmp", ".settings.json.tmp", "notes.tmp"};
    for (const std::string& name : others) write(name, "theirs");
    // The leftover's change time is the reference "now" for the age checks below.
    const Date changed = *files().changeTime(left);

    // At 59 seconds the leftover is young enough to be another writer's, so it stays; at 61
    // seconds it goes.
    files().removeStaleTemporaryFiles(target, changed.addingSeconds(59));
    EXPECT_EQ(files().readFile(left), "half");
    files().removeStaleTemporaryFiles(target, changed.addingSeconds(61));
    EXPECT_FALSE(files().fileExists(left));
    // Only files are removed; a folder with a temporary name stays.
    EXPECT_TRUE(files().isDirectory(aFolder));
    for (const std::string& name : others) EXPECT_EQ(files().readFile(at(name)), "theirs") << name;
    // A target in a missing folder is no error.
    files().removeStaleTemporaryFiles(at("missing/settings.json"), changed.addingSeconds(61));
}

TEST_P(FileInterfaceContractTest, LinksRealPathsModesAndListing) {
    write("dir/target", "t");
    // A relative destination, resolved against the root where the link lives.
    link("dir/target", "relative");
    link(at("relative"), "absolute");
    link(at("missing"), "dangling");

    EXPECT_TRUE(files().isSymbolicLink(at("relative")));
    EXPECT_FALSE(files().isSymbolicLink(at("dir/target")));
    EXPECT_FALSE(files().isSymbolicLink(at("missing")));
    // readSymbolicLink returns the stored text without resolving it.
    EXPECT_EQ(files().readSymbolicLink(at("relative")), "dir/target");
    // A path that is not a link fails with EINVAL, and a missing one with ENOENT.
    EXPECT_EQ(systemErrorCode([&] { files().readSymbolicLink(at("dir/target")); }), EINVAL);
    EXPECT_EQ(systemErrorCode([&] { files().readSymbolicLink(at("missing")); }), ENOENT);

    // realPath resolves every link, including any above the temporary folder, so the result is
    // checked by its contents and last component rather than compared as a whole string.
    const std::optional<std::string> real = files().realPath(at("absolute"));
    ASSERT_TRUE(real.has_value());
    EXPECT_EQ(files().readFile(*real), "t");
    EXPECT_EQ(Path::lastComponent(*real), "target");
    EXPECT_EQ(files().realPath(at("dangling")), std::nullopt);
    EXPECT_EQ(files().realPath(at("missing")), std::nullopt);

    EXPECT_TRUE(files().fileExists(at("absolute")));
    EXPECT_TRUE(files().isRegularFile(at("absolute")));
    EXPECT_FALSE(files().isRegularFile(at("dir")));
    EXPECT_FALSE(files().fileExists(at("dangling")));
    EXPECT_EQ(files().fileSize(at("absolute")), 1u);

    // Setting a mode through a chain of two links changes the file at the end.
    files().setFileMode(at("absolute"), 0640);
    EXPECT_EQ(files().fileMode(at("dir/target")), mode_t{0640});
    EXPECT_EQ(files().fileMode(at("missing")), std::nullopt);
    EXPECT_EQ(systemErrorCode([&] { files().setFileMode(at("missing"), 0600); }), ENOENT);

    write("dir/.hidden", "h");
    write("dir/B", "b");
    // The listing includes hidden names, leaves out "." and "..", and is sorted by byte value, so
    // ".hidden" comes before "B", which comes before "target".
    EXPECT_EQ(files().listFolder(at("dir")), (Names{".hidden", "B", "target"}));
    EXPECT_EQ(systemErrorCode([&] { files().listFolder(at("missing")); }), ENOENT);
    EXPECT_EQ(systemErrorCode([&] { files().listFolder(at("dir/B")); }), ENOTDIR);
}

// The questions answer "nothing there" for what cannot be examined; reading, the size and the
// kind of an entry fail.
TEST_P(FileInterfaceContractTest, QuestionsAboutAnEntryThatCannotBeExaminedNeverThrow) {
    write("dir/file", "x");
    link(at("dir"), "folder");
    // A link that leads to itself, so resolving it never ends.
    link(at("loop"), "loop");
    for (const char* name : {"dir", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(files().isDirectory(at(name)));
        EXPECT_FALSE(files().isRegularFile(at(name)));
    }
    EXPECT_FALSE(files().isDirectory(at("dir/file")));
    EXPECT_FALSE(files().isDirectory(at("missing")));
    // fileOwner follows links and reports the effective user who created the entries.
    EXPECT_EQ(files().fileOwner(at("dir/file")), ::geteuid());
    EXPECT_EQ(files().fileOwner(at("folder")), ::geteuid());
    EXPECT_EQ(files().fileOwner(at("missing")), std::nullopt);

    EXPECT_TRUE(files().isSymbolicLink(at("loop")));
    // entryKind does not follow the last component, so the loop is simply a link.
    EXPECT_EQ(files().entryKind(at("loop")), FileInterface::EntryKind::symbolicLink);
    // On the loop and below it, every question gives nothing, but fileSize and readFile fail with
    // ELOOP.
    for (const std::string& path : {at("loop"), at("loop/below")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(files().fileExists(path));
        EXPECT_FALSE(files().isDirectory(path));
        EXPECT_FALSE(files().isRegularFile(path));
        EXPECT_EQ(files().fileMode(path), std::nullopt);
        EXPECT_EQ(files().fileOwner(path), std::nullopt);
        EXPECT_EQ(files().fileVersion(path), std::nullopt);
        EXPECT_EQ(files().changeTime(path), std::nullopt);
        EXPECT_EQ(systemErrorCode([&] { files().fileSize(path); }), ELOOP);
        EXPECT_EQ(systemErrorCode([&] { files().readFile(path); }), ELOOP);
    }
    // Below the loop, entryKind must resolve through it, so it fails, while isSymbolicLink just
    // answers false.
    EXPECT_FALSE(files().isSymbolicLink(at("loop/below")));
    EXPECT_EQ(systemErrorCode([&] { files().entryKind(at("loop/below")); }), ELOOP);
}

TEST_P(FileInterfaceContractTest, EntryKindsRangesAndCopies) {
    using Kind = FileInterface::EntryKind;
    write("file", "abcdef");
    files().setFileMode(at("file"), 0640);
    files().createDirectories(at("dir"), 0700);
    link(at("missing"), "dangling");
    EXPECT_EQ(files().entryKind(at("file")), Kind::regularFile);
    EXPECT_EQ(files().entryKind(at("dir")), Kind::folder);
    // Not followed: a dangling link is reported as a link. Missing paths and paths below a file
    // give nothing.
    EXPECT_EQ(files().entryKind(at("dangling")), Kind::symbolicLink);
    EXPECT_EQ(files().entryKind(at("missing")), std::nullopt);
    EXPECT_EQ(files().entryKind(at("file/below")), std::nullopt);

    // Arguments are offset then length. The range is clipped at the end: offset 4 with length 10
    // on "abcdef" gives "ef", and an offset past the end gives an empty string.
    EXPECT_EQ(files().readFileRange(at("file"), 2, 3), "cde");
    EXPECT_EQ(files().readFileRange(at("file"), 4, 10), "ef");
    EXPECT_EQ(files().readFileRange(at("file"), 10, 3), "");
    EXPECT_EQ(files().readFileRange(at("missing"), 0, 3), std::nullopt);

    // The copy takes the source's mode, 0640, not a default.
    EXPECT_TRUE(files().copyFileIfAbsent(at("file"), at("dir/copy")));
    EXPECT_EQ(files().readFile(at("dir/copy")), "abcdef");
    EXPECT_EQ(files().fileMode(at("dir/copy")), mode_t{0640});
    write("other", "other");
    // An existing file or a dangling link at the target means no copy: false, and the existing
    // entry is untouched.
    EXPECT_FALSE(files().copyFileIfAbsent(at("other"), at("dir/copy")));
    EXPECT_FALSE(files().copyFileIfAbsent(at("other"), at("dangling")));
    EXPECT_EQ(files().readFile(at("dir/copy")), "abcdef");
    EXPECT_EQ(files().listFolder(at("dir")), Names{"copy"});
    // A missing source (ENOENT), a folder as source (EISDIR) and a missing target folder (ENOENT)
    // all fail, and no temporary file is left in dir.
    EXPECT_EQ(systemErrorCode([&] { files().copyFileIfAbsent(at("missing"), at("dir/new")); }), ENOENT);
    EXPECT_EQ(systemErrorCode([&] { files().copyFileIfAbsent(at("dir"), at("dir/new")); }), EISDIR);
    EXPECT_EQ(systemErrorCode([&] { files().copyFileIfAbsent(at("file"), at("none/new")); }), ENOENT);
    EXPECT_EQ(files().listFolder(at("dir")), Names{"copy"});
}

// The copy is finished, with the source's mode, under another name beside the target, which then
// takes the target's name only where nothing is; the name is made durable.
TEST_P(FileInterfaceContractTest, ACopyIsNamedOnlyOnceFinished) {
    write("source", "abcdef");
    files().setFileMode(at("source"), 0754);
    files().createDirectories(at("dir"), 0700);
    std::vector<std::string> steps;
    bool checked = false;
    // At linkFile, the step that gives the target its name, the temporary file must already hold
    // the full bytes and the source's mode, and the target must still be absent.
    ObservedFileInterface observed(files(), [&](std::string_view operation, const std::string& path) {
        steps.push_back(std::string(operation) + " " + Path::lastComponent(path));
        if (operation != "linkFile") return;
        EXPECT_TRUE(TemporaryFile::isPathFor(path, at("dir/copy"))) << path;
        EXPECT_EQ(files().readFile(path), "abcdef");
        EXPECT_EQ(files().fileMode(path), mode_t{0754});
        EXPECT_FALSE(files().fileExists(at("dir/copy")));
        checked = true;
    });
    EXPECT_TRUE(observed.copyFileIfAbsent(at("source"), at("dir/copy")));

    EXPECT_TRUE(checked);
    EXPECT_EQ(files().readFile(at("dir/copy")), "abcdef");
    EXPECT_EQ(files().fileMode(at("dir/copy")), mode_t{0754});
    EXPECT_EQ(files().listFolder(at("dir")), Names{"copy"});
    ASSERT_GE(steps.size(), 1u);
    // The folder sync is the final step.
    EXPECT_EQ(steps.back(), "syncFolder dir");
}

// Bytes and mode are the one file's, even when another file takes the source's name as it is read.
TEST_P(FileInterfaceContractTest, ACopyKeepsTheBytesAndModeOfOneFile) {
    write("source", "first");
    files().setFileMode(at("source"), 0644);
    write("replacement", "second");
    files().setFileMode(at("replacement"), 0600);
    bool replaced = false;
    // Just before the first ranged read of source, replacement takes its name. The copy must then
    // give the bytes and mode of one and the same file, here the replacement's "second" and 0600.
    ObservedFileInterface observed(files(), [&](std::string_view operation, const std::string& path) {
        if (replaced || operation != "readFileRange" || path != at("source")) return;
        files().renameFile(at("replacement"), at("source"));
        replaced = true;
    });
    EXPECT_TRUE(observed.copyFileIfAbsent(at("source"), at("copy")));

    EXPECT_TRUE(replaced);
    EXPECT_EQ(files().readFile(at("copy")), "second");
    EXPECT_EQ(files().fileMode(at("copy")), mode_t{0600});
}

TEST_P(FileInterfaceContractTest, AVersionTellsAnotherFileOrOtherBytesFromTheSameFile) {
    write("file", "same");
    link("file", "link");
    const std::optional<FileVersion> version = files().fileVersion(at("file"));
    ASSERT_TRUE(version.has_value());
    // The version records the size, 4 bytes for "same".
    EXPECT_EQ(version->size, 4u);
    EXPECT_EQ(files().fileVersion(at("file")), version);
    // A link leads to the same version as the file.
    EXPECT_EQ(files().fileVersion(at("link")), version);
    files().setFileMode(at("file"), 0640);  // a change of mode is not one of the bytes
    EXPECT_EQ(files().fileVersion(at("file")), version);

    write("other", "same");  // the same bytes in another file, which then takes the name
    files().renameFile(at("other"), at("file"));
    const std::optional<FileVersion> replaced = files().fileVersion(at("file"));
    ASSERT_TRUE(replaced.has_value());
    // Equal bytes in another file still give a different version.
    EXPECT_NE(replaced, version);
    write("file", "longer bytes");
    // Rewriting with longer bytes changes the version again.
    EXPECT_NE(files().fileVersion(at("file")), replaced);
    EXPECT_EQ(files().fileVersion(at("missing")), std::nullopt);
    EXPECT_EQ(files().fileVersion(at("file/below")), std::nullopt);
}

TEST_P(FileInterfaceContractTest, AChangeTimeIsTheFilesLinksFollowed) {
    // The double's clock is set to a fixed second count, so the lower bound checked below holds in
    // both runs.
    if (inMemory()) memory.setTime(Date::fromSeconds(1'700'000'000));
    write("file", "bytes");
    link("file", "link");
    const std::optional<Date> changed = files().changeTime(at("file"));
    ASSERT_TRUE(changed.has_value());
    EXPECT_GT(changed->secondsSince1970(), 1'600'000'000);
    // A link reports its file's change time.
    EXPECT_EQ(files().changeTime(at("link")), changed);
    EXPECT_EQ(files().changeTime(at("missing")), std::nullopt);
    EXPECT_EQ(files().changeTime(at("file/below")), std::nullopt);
}

// What only the double does: fail on demand.

TEST(MemoryFileInterfaceTest, AFailureAtAPathHitsThatPathAndOperationOnly) {
    MemoryFileInterface files;
    files.addFile("/state/clipboard.json", "old");
    // A failure is registered for one operation on one path, with the errno to raise.
    files.failAt(Operation::read, "/state/clipboard.json", EIO);
    files.failAt(Operation::create, "/state/copy", ENOSPC);

    EXPECT_EQ(systemErrorCode([&] { files.readFile("/state/clipboard.json"); }), EIO);
    EXPECT_EQ(systemErrorCode([&] { files.createFileExclusively("/state/copy", "x", 0600); }), ENOSPC);
    // The refused creation leaves nothing behind, while creating another path in the same folder
    // still works.
    EXPECT_FALSE(files.fileExists("/state/copy"));
    files.createFileExclusively("/state/other", "x", 0600);
    EXPECT_EQ(files.listFolder("/state"), (Names{"clipboard.json", "other"}));
    files.addFolder("/state/old");
    files.addFolder("/state/new");
    files.failAt(Operation::list, "/state/new", EIO);
    files.renameFile("/state/old", "/state/new");  // renaming over a folder does not list it

    // clearFailures drops every registered failure, so the read succeeds again.
    files.clearFailures();
    EXPECT_EQ(files.readFile("/state/clipboard.json"), "old");
}

TEST(MemoryFileInterfaceTest, AFailureInsideAFolderHitsItsEntriesOnly) {
    MemoryFileInterface files;
    files.addFolder("/home/.claude/sub");
    // failInside hits only direct entries of the folder: /home/.claude/a fails, while sub/a and
    // /home/a are created.
    files.failInside(Operation::create, "/home/.claude", EDQUOT);

    EXPECT_EQ(systemErrorCode([&] { files.createFileExclusively("/home/.claude/a", "x", 0600); }), EDQUOT);
    files.createFileExclusively("/home/.claude/sub/a", "x", 0600);
    files.createFileExclusively("/home/a", "x", 0600);
}

TEST(MemoryFileInterfaceTest, AWriteCutShortOrAFailedRenameLeavesTheOldFileAndNoTemporaryFile) {
    struct Case {
        const char* name;
        void (*arrange)(MemoryFileInterface&);
        int error;
    };
    // Each case arranges one way for the atomic write to fail, together with the errno that the
    // write must raise.
    const Case cases[] = {
        {"write cut short", [](MemoryFileInterface& f) { f.cutWriteShort("/s/gates.json", 3, ENOSPC); }, ENOSPC},
        {"temporary file refused", [](MemoryFileInterface& f) { f.failAt(Operation::create, "/s/gates.json", EROFS); },
         EROFS},
        {"rename refused", [](MemoryFileInterface& f) { f.failAt(Operation::rename, "/s/gates.json", EIO); }, EIO},
        {"read-only folder", [](MemoryFileInterface& f) { f.makeReadOnly("/s", EACCES); }, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileInterface files;
        files.addFile("/s/gates.json", "old", 0600);
        // The snapshot is taken before arranging the failure, so the comparison shows both the old
        // file intact and no temporary file left.
        const auto before = files.entries();
        c.arrange(files);
        EXPECT_EQ(systemErrorCode([&] { files.writeFileAtomically("/s/gates.json", "new contents", 0600); }), c.error);
        EXPECT_EQ(files.entries(), before);
    }
}

TEST(MemoryFileInterfaceTest, WhatCannotBeRemovedQuietlyStays) {
    MemoryFileInterface files;
    files.addFile("/s/a", "a");
    files.addFile("/s/sub/b", "b");
    files.makeReadOnly("/s/sub", EROFS);
    files.failAt(Operation::remove, "/s/a", EIO);
    // A registered remove failure and a read-only folder both keep their entries, and
    // removeQuietly raises no error for either.
    files.removeQuietly("/s/a");
    files.removeQuietly("/s/sub");
    EXPECT_EQ(files.readFile("/s/a"), "a");
    EXPECT_EQ(files.readFile("/s/sub/b"), "b");
}

TEST(MemoryFileInterfaceTest, AReadOnlyFolderRefusesChangesButNotReading) {
    MemoryFileInterface files;
    files.addFile("/s/a", "a");
    files.addFile("/s/sub/b", "b");
    files.makeReadOnly("/s", EROFS);

    // Creating, making a folder, renaming out, removing a file and removing a tree all fail with
    // the folder's errno, while reading and listing still work.
    EXPECT_EQ(systemErrorCode([&] { files.createFileExclusively("/s/new", "x", 0600); }), EROFS);
    EXPECT_EQ(systemErrorCode([&] { files.createDirectories("/s/folder", 0700); }), EROFS);
    EXPECT_EQ(systemErrorCode([&] { files.renameFile("/s/a", "/s/sub/a"); }), EROFS);
    EXPECT_EQ(systemErrorCode([&] { files.removeFile("/s/a"); }), EROFS);
    EXPECT_EQ(systemErrorCode([&] { files.removeTree("/s/sub"); }), EROFS);
    EXPECT_EQ(files.readFile("/s/a"), "a");
    EXPECT_EQ(files.listFolder("/s"), (Names{"a", "sub"}));
    EXPECT_FALSE(files.fileExists("/s/sub/b"));  // inside its own folder, which may change
}

}  // namespace
}  // namespace corvane
