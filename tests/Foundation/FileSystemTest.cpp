/*
 * Exercises the FileSystem helpers and SystemError against a real temporary folder. It covers
 * reading whole files, prefixes and ranges; creating folders with exact modes; atomic, exclusive
 * and if-absent writes, both by path and within an already opened folder; questions about entries;
 * removal, copying, links and listing. Each test builds its own TemporaryFolder. UmaskScope and
 * FileSizeCapScope set a process-wide umask or file size limit for their scope, so modes and
 * failures do not depend on the environment. Expected failures are checked by comparing
 * systemErrorCode of a call against the errno it should fail with.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string>

#include "Foundation/FileSystem.h"
#include "Foundation/SystemError.h"
#include "Support/FileSizeCapScope.h"
#include "Support/SystemErrorCode.h"
#include "Support/TemporaryFolder.h"
#include "Support/UmaskScope.h"

namespace corvane {
namespace {

using testsupport::systemErrorCode;

// Uses lstat, so a symbolic link reports its own mode rather than its target's. Masking with 07777
// keeps the permission, setuid, setgid and sticky bits and drops the file type. A failed lstat is
// recorded by the EXPECT without aborting, and the zeroed stat then yields 0.
mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(SystemErrorTest, DescriptionNamesOperationPathAndReason) {
    SystemError error(ENOENT, "rename", "/home/dev/.local/share/Corvane/gates.json");
    // The message joins operation, path and the strerror text as "operation path: reason".
    EXPECT_STREQ(error.what(), "rename /home/dev/.local/share/Corvane/gates.json: No such file or directory");
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_EQ(error.operation, "rename");
    EXPECT_EQ(error.path, "/home/dev/.local/share/Corvane/gates.json");
    // With an empty path, both the path and the space before it are left out.
    EXPECT_STREQ(SystemError(EACCES, "open", "").what(), "open: Permission denied");
}

TEST(FileSystemTest, ReadFileGivesExactBytesAndNothingForAMissingFile) {
    TemporaryFolder folder;
    // The explicit length 16 counts 8 text bytes, a NUL, six letters and one high byte. Without it
    // the string would stop at the NUL, so this checks that readFile is byte-exact.
    const std::string contents("{\"a\":1}\n\0binary\xff", 16);
    folder.write("data.bin", contents);
    folder.write("empty", "");
    folder.write("plain", "not a folder");

    EXPECT_EQ(FileSystem::readFile(folder.file("data.bin")), contents);
    EXPECT_EQ(FileSystem::readFile(folder.file("empty")), "");
    // A missing file, and a file under a missing folder, give std::nullopt rather than throwing.
    EXPECT_EQ(FileSystem::readFile(folder.file("missing.json")), std::nullopt);
    EXPECT_EQ(FileSystem::readFile(folder.file("missing/inside.json")), std::nullopt);
    // A component above the file that is no folder means the file does not exist either.
    EXPECT_EQ(FileSystem::readFile(folder.file("plain/inside.json")), std::nullopt);
    // An empty path also reads as absent.
    EXPECT_EQ(FileSystem::readFile(""), std::nullopt);
}

TEST(FileSystemTest, ReadingAFolderThrows) {
    TemporaryFolder folder;
    try {
        // A folder in place of the file is not treated as absent: reading it throws, with "read"
        // as the operation.
        FileSystem::readFile(folder.path());
        FAIL() << "reading a folder succeeded";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code, EISDIR);
        EXPECT_EQ(error.path, folder.path());
        EXPECT_EQ(std::string(error.what()), "read " + folder.path() + ": Is a directory");
    }
    // The prefix reader refuses a folder with the same EISDIR.
    EXPECT_EQ(systemErrorCode([&] { FileSystem::readFilePrefix(folder.path(), 10); }), EISDIR);
}

TEST(FileSystemTest, AFifoWhereAFileBelongsIsRefusedWithoutBlocking) {
    TemporaryFolder folder;
    const std::string fifo = folder.file("usage.json");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No writer ever opens the FIFO: a blocking open would never return.
    EXPECT_EQ(systemErrorCode([&] { FileSystem::readFile(fifo); }), EINVAL);
    // The prefix reader refuses the FIFO the same way, also without blocking.
    EXPECT_EQ(systemErrorCode([&] { FileSystem::readFilePrefix(fifo, 10); }), EINVAL);
}

TEST(FileSystemTest, RangesReadOnlyTheHeadAndTailOfAHugeFile) {
    TemporaryFolder folder;
    const std::string path = folder.file("transcript.jsonl");
    const std::uint64_t size = 500ull * 1024 * 1024;  // sparse: costs no disk space
    const std::uint64_t chunk = 1024 * 1024;
    {
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "{\"head\"}", 8, 0), 8);
        // The tail starts at size - 9, so its 9 bytes end exactly at the file's last byte, and
        // everything between the two records is a hole.
        ASSERT_EQ(::pwrite(fd, "{\"tail\"}\n", 9, static_cast<off_t>(size - 9)), 9);
        ::close(fd);
    }
    EXPECT_EQ(FileSystem::fileSize(path), size);

    // readFilePrefix returns exactly the 1 MiB asked for, even though the file is 500 times
    // larger; past the head record those bytes are zeros from the hole.
    auto head = FileSystem::readFilePrefix(path, chunk);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size(), chunk);
    EXPECT_EQ(head->substr(0, 8), "{\"head\"}");

    // Starting at size - chunk reads the final 1 MiB, whose last 9 bytes are the tail record.
    auto tail = FileSystem::readFileRange(path, size - chunk, chunk);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->size(), chunk);
    EXPECT_EQ(tail->substr(chunk - 9), "{\"tail\"}\n");

    // A range running past the end is shortened: from size - 4 only four bytes remain, the last
    // four of the tail record.
    EXPECT_EQ(FileSystem::readFileRange(path, size - 4, chunk), "l\"}\n");
    // Starting at or beyond the end, or asking for zero bytes, gives an empty string. std::nullopt
    // is kept for a missing file.
    EXPECT_EQ(FileSystem::readFileRange(path, size, chunk), "");
    EXPECT_EQ(FileSystem::readFileRange(path, size + 100, chunk), "");
    EXPECT_EQ(FileSystem::readFileRange(path, 0, 0), "");
    EXPECT_EQ(FileSystem::readFileRange(folder.file("missing"), 0, 10), std::nullopt);
    EXPECT_EQ(FileSystem::fileSize(folder.file("missing")), std::nullopt);
}

TEST(FileSystemTest, CreateDirectoriesGivesEveryNewFolderExactlyItsMode) {
    TemporaryFolder folder;
    UmaskScope mask(077);
    const std::string deep = folder.file("a/b/c");
    // Every level created, intermediate folders included, gets the mode 0700.
    FileSystem::createDirectories(deep);
    EXPECT_EQ(modeOf(folder.file("a")), 0700u);
    EXPECT_EQ(modeOf(folder.file("a/b")), 0700u);
    EXPECT_EQ(modeOf(deep), 0700u);

    // Not narrowed by the umask.
    FileSystem::createDirectories(folder.file("wide/open"), 0755);
    // With umask 077 still in force, 0755 comes out unchanged, so the requested mode is applied
    // exactly.
    EXPECT_EQ(modeOf(folder.file("wide")), 0755u);
    EXPECT_EQ(modeOf(folder.file("wide/open")), 0755u);

    // Existing folders keep their mode; repeated and trailing "/", "." and ".." are fine.
    ASSERT_EQ(::chmod(folder.file("a").c_str(), 0755), 0);
    // The ".." after c leads back into b, so the folder created here is a/b/d, and the existing a
    // keeps its chmod'ed 0755.
    FileSystem::createDirectories(folder.file("a//b/./c/../d/"));
    EXPECT_EQ(modeOf(folder.file("a")), 0755u);
    EXPECT_TRUE(FileSystem::isDirectory(folder.file("a/b/d")));
    // Repeating the call on existing folders succeeds, and an empty path must not throw.
    FileSystem::createDirectories(deep);
    FileSystem::createDirectories("");
}

TEST(FileSystemTest, CreateDirectoriesRefusesAFileInTheWay) {
    TemporaryFolder folder;
    folder.write("file", "x");
    // ENOTDIR is given both when the last component is a file and when a file sits above the
    // target; the file itself is left unchanged.
    EXPECT_EQ(systemErrorCode([&] { FileSystem::createDirectories(folder.file("file")); }), ENOTDIR);
    EXPECT_EQ(systemErrorCode([&] { FileSystem::createDirectories(folder.file("file/below")); }), ENOTDIR);
    EXPECT_EQ(folder.read("file"), "x");
}

TEST(FileSystemTest, AtomicWriteCreatesPrivateFileInPrivateFolders) {
    TemporaryFolder folder;
    UmaskScope mask(0);  // the modes must not depend on a friendly umask
    const std::string path = folder.file("state/Corvane/gates.json");
    // Missing parent folders are created as part of the write. Each one is 0700 even under umask
    // 0, and the file gets exactly 0600.
    FileSystem::writeFileAtomically(path, "{\"records\":[]}", 0600);

    EXPECT_EQ(folder.read(path), "{\"records\":[]}");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder.file("state")), 0700u);
    EXPECT_EQ(modeOf(folder.file("state/Corvane")), 0700u);
    // Only the target is listed, so a successful write leaves no temporary file beside it.
    EXPECT_EQ(FileSystem::listFolder(folder.file("state/Corvane")), std::vector<std::string>{"gates.json"});
}

TEST(FileSystemTest, AtomicWriteReplacesContentsAndMode) {
    TemporaryFolder folder;
    // The old contents are longer than the new ones, so any leftover tail would show if the file
    // were overwritten in place instead of replaced.
    const std::string path = folder.write("sessions.json", "old contents that are longer");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

    // The mode argument replaces the existing 0644 instead of keeping the old file's mode.
    FileSystem::writeFileAtomically(path, "new", 0600);
    EXPECT_EQ(folder.read(path), "new");
    EXPECT_EQ(modeOf(path), 0600u);

    // An empty body still replaces the file, and the listing then confirms no temporary sibling
    // remains.
    FileSystem::writeFileAtomically(path, "", 0600);
    EXPECT_EQ(folder.read(path), "");
    EXPECT_EQ(FileSystem::listFolder(folder.path()), std::vector<std::string>{"sessions.json"});
}

TEST(FileSystemTest, AtomicWriteWithoutModeTakesTheUmaskDefault) {
    struct Case {
        mode_t umask;
        mode_t expected;
    };
    // Without a mode the file gets 0666 narrowed by the umask: 0666 & ~022 = 0644, 0666 & ~077 =
    // 0600, and 0666 & ~002 = 0664.
    for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask);
        TemporaryFolder folder;
        UmaskScope mask(c.umask);
        const std::string path = folder.file("policy/policy.yaml");
        FileSystem::writeFileAtomically(path, "version: 1\n", std::nullopt);
        EXPECT_EQ(modeOf(path), c.expected);
        // Folders the writer creates are private whatever the umask.
        EXPECT_EQ(modeOf(folder.file("policy")), 0700u);
        EXPECT_EQ(folder.read(path), "version: 1\n");
    }
}

TEST(FileSystemTest, FailedAtomicWriteLeavesTargetAndNoTemporaryFiles) {
    TemporaryFolder folder;
    // A parent that is a regular file: nothing can be created below it.
    folder.write("blocker", "keep me");
    // Creating the parent fails because blocker is a regular file, and blocker keeps its contents.
    EXPECT_EQ(systemErrorCode([&] { FileSystem::writeFileAtomically(folder.file("blocker/gates.json"), "x", 0600); }),
              ENOTDIR);
    EXPECT_EQ(folder.read("blocker"), "keep me");

    // A target the new file cannot be renamed over: a folder with contents.
    folder.write("target/inner.json", "inner");
    // A file cannot be renamed over a non-empty folder. The folder's contents stay, and neither
    // listing shows a temporary file.
    EXPECT_EQ(systemErrorCode([&] { FileSystem::writeFileAtomically(folder.file("target"), "x", 0600); }), EISDIR);
    EXPECT_EQ(folder.read("target/inner.json"), "inner");
    EXPECT_EQ(FileSystem::listFolder(folder.path()), (std::vector<std::string>{"blocker", "target"}));
    EXPECT_EQ(FileSystem::listFolder(folder.file("target")), std::vector<std::string>{"inner.json"});

    // An empty path fails with ENOENT. "target/.." names the test folder itself, so it is refused
    // as a folder.
    EXPECT_EQ(systemErrorCode([&] { FileSystem::writeFileAtomically("", "x", 0600); }), ENOENT);
    EXPECT_EQ(systemErrorCode([&] { FileSystem::writeFileAtomically(folder.file("target/.."), "x", 0600); }), EISDIR);
}

TEST(FileSystemTest, WriteThatFailsHalfwayLeavesTheOldFileAndNoTemporaryFile) {
    TemporaryFolder folder;
    const std::string path = folder.write("gates.json", "{\"records\":[]}");
    int code = 0;
    {
        // The cap lowers the file size limit to 4096 bytes, so the 64 KiB body fails part-way. The
        // cap is lifted when the block ends, before the checks run.
        FileSizeCapScope cap(4096);
        code = systemErrorCode([&] { FileSystem::writeFileAtomically(path, std::string(64 * 1024, 'x'), 0600); });
    }
    EXPECT_EQ(code, EFBIG);
    // The old contents survive, and the partly written temporary file is gone.
    EXPECT_EQ(folder.read(path), "{\"records\":[]}");
    EXPECT_EQ(FileSystem::listFolder(folder.path()), std::vector<std::string>{"gates.json"});
}

TEST(FileSystemTest, AtomicWriteReplacesALinkInsteadOfWritingThroughIt) {
    TemporaryFolder folder;
    const std::string outside = folder.write("outside.txt", "untouched");
    const std::string path = folder.file("usage.json");
    ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);

    // The link entry itself is replaced by a regular file, so the file it pointed to keeps its
    // contents.
    FileSystem::writeFileAtomically(path, "{}", 0600);
    EXPECT_FALSE(FileSystem::isSymbolicLink(path));
    EXPECT_EQ(folder.read(path), "{}");
    EXPECT_EQ(folder.read(outside), "untouched");
}

TEST(FileSystemTest, ExclusiveCreationNeverReplacesOrFollows) {
    TemporaryFolder folder;
    UmaskScope mask(077);
    const std::string existing = folder.write("settings.json", "previous");
    // An existing file makes exclusive creation fail and keeps its contents.
    EXPECT_EQ(systemErrorCode([&] { FileSystem::createFileExclusively(existing, "new", 0600); }), EEXIST);
    EXPECT_EQ(folder.read(existing), "previous");

    const std::string dangling = folder.file("dangling");
    ASSERT_EQ(::symlink(folder.file("nowhere").c_str(), dangling.c_str()), 0);
    // A dangling link counts as an existing entry. Creation is refused instead of following the
    // link, and its target is never created.
    EXPECT_EQ(systemErrorCode([&] { FileSystem::createFileExclusively(dangling, "new", 0600); }), EEXIST);
    EXPECT_FALSE(folder.exists("nowhere"));

    const std::string fresh = folder.file("fresh");
    // The requested 02644 is applied exactly, setgid bit included, even under umask 077.
    FileSystem::createFileExclusively(fresh, "body", 02644);
    EXPECT_EQ(folder.read(fresh), "body");
    EXPECT_EQ(modeOf(fresh), 02644u);
}

TEST(FileSystemTest, WriteIfAbsentNeverReplacesAnythingAndLeavesNoTemporaryFile) {
    TemporaryFolder folder;
    UmaskScope mask(022);
    const std::string fresh = folder.file("policy/policy.yaml");
    // It returns true when it wrote. With no mode the file gets 0666 & ~022 = 0644, while the
    // folder it creates is 0700.
    EXPECT_TRUE(FileSystem::writeFileIfAbsent(fresh, "# starter\n", std::nullopt));
    EXPECT_EQ(folder.read(fresh), "# starter\n");
    EXPECT_EQ(modeOf(fresh), 0644u);
    EXPECT_EQ(modeOf(folder.file("policy")), 0700u);

    // It returns false when the name is taken, and the existing contents stay.
    EXPECT_FALSE(FileSystem::writeFileIfAbsent(fresh, "# other\n", std::nullopt));
    EXPECT_EQ(folder.read(fresh), "# starter\n");

    const std::string dangling = folder.file("policy/linked.yaml");
    ASSERT_EQ(::symlink(folder.file("nowhere").c_str(), dangling.c_str()), 0);
    // A dangling link also counts as taken: it stays a link and its target is not created.
    EXPECT_FALSE(FileSystem::writeFileIfAbsent(dangling, "# other\n", 0600));
    EXPECT_TRUE(FileSystem::isSymbolicLink(dangling));
    EXPECT_FALSE(folder.exists("nowhere"));
    // Exactly two entries are listed, so neither the successful nor the refused calls leave a
    // temporary file.
    EXPECT_EQ(FileSystem::listFolder(folder.file("policy")), (std::vector<std::string>{"linked.yaml", "policy.yaml"}));
}

// A writer that opened a folder stays in it: another folder, or a link, given the folder's name
// meanwhile is never written.
TEST(FileSystemTest, WritesWithinAnOpenFolderStayInThatFolder) {
    TemporaryFolder folder;
    UmaskScope mask(022);
    folder.write("project/.corvane/policy.yaml", "old");
    const std::string victim = folder.write("victim/policy.yaml", "victim");
    const std::string path = folder.file("project/.corvane/policy.yaml");
    // O_PATH | O_DIRECTORY opens the folder only as a reference. The descriptor keeps pointing at
    // the same folder after it is renamed.
    const int opened = ::open(folder.file("project/.corvane").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(opened, 0);
    // The folder moves to .moved, and its old name becomes a link to victim. Any write that looked
    // up path again by name would therefore land in victim.
    ASSERT_EQ(::rename(folder.file("project/.corvane").c_str(), folder.file("project/.moved").c_str()), 0);
    ASSERT_EQ(::symlink(folder.file("victim").c_str(), folder.file("project/.corvane").c_str()), 0);

    // Each ...At call takes the folder descriptor and a single entry name. path is passed too, but
    // the writes follow the descriptor.
    FileSystem::writeFileAtomicallyAt(opened, "policy.yaml", "new", 0640, path);
    EXPECT_TRUE(FileSystem::writeFileIfAbsentAt(opened, "fresh.yaml", "fresh", std::nullopt, path));
    EXPECT_FALSE(FileSystem::writeFileIfAbsentAt(opened, "fresh.yaml", "again", std::nullopt, path));
    FileSystem::createFileExclusivelyAt(opened, "exclusive.yaml", "mine", 0600, path);
    EXPECT_EQ(folder.read("project/.moved/policy.yaml"), "new");
    EXPECT_EQ(modeOf(folder.file("project/.moved/policy.yaml")), 0640u);
    EXPECT_EQ(folder.read("project/.moved/fresh.yaml"), "fresh");
    // fresh.yaml has no mode, so it gets 0666 & ~022 = 0644, while policy.yaml took the explicit
    // 0640.
    EXPECT_EQ(modeOf(folder.file("project/.moved/fresh.yaml")), 0644u);
    // victim is unchanged and still holds only its own file, so nothing went through the link.
    EXPECT_EQ(folder.read(victim), "victim");
    EXPECT_EQ(FileSystem::listFolder(folder.file("victim")), std::vector<std::string>{"policy.yaml"});

    // What the last look before naming throws leaves the folder as it was.
    const auto refuse = [] { throw std::runtime_error("changed"); };
    // The last argument runs just before the new file is given its name. When it throws, the
    // exception passes out unchanged, the old policy.yaml stays, and other.yaml never appears.
    EXPECT_THROW(FileSystem::writeFileAtomicallyAt(opened, "policy.yaml", "newer", 0640, path, refuse),
                 std::runtime_error);
    EXPECT_THROW(FileSystem::writeFileIfAbsentAt(opened, "other.yaml", "other", 0640, path, refuse),
                 std::runtime_error);
    EXPECT_EQ(folder.read("project/.moved/policy.yaml"), "new");
    EXPECT_EQ(FileSystem::listFolder(folder.file("project/.moved")),
              (std::vector<std::string>{"exclusive.yaml", "fresh.yaml", "policy.yaml"}));

    // A name is one entry of the folder, never a way out of it.
    EXPECT_EQ(systemErrorCode([&] { FileSystem::writeFileAtomicallyAt(opened, "../x", "x", 0600, path); }), EINVAL);
    // ".." names the parent folder, so it is refused as a folder; an empty name fails with ENOENT.
    EXPECT_EQ(systemErrorCode([&] { FileSystem::writeFileIfAbsentAt(opened, "..", "x", 0600, path); }), EISDIR);
    EXPECT_EQ(systemErrorCode([&] { FileSystem::createFileExclusivelyAt(opened, "", "x", 0600, path); }), ENOENT);
    ::close(opened);
}

TEST(FileSystemTest, QuestionsAboutEntries) {
    TemporaryFolder folder;
    const std::string file = folder.write("file.txt", "x");
    const std::string link = folder.file("link");
    const std::string dangling = folder.file("dangling");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(::symlink("missing", dangling.c_str()), 0);
    // setuid combined with 0755 shows that fileMode keeps the special bits.
    ASSERT_EQ(::chmod(file.c_str(), 04755), 0);

    struct Case {
        std::string path;
        bool exists, directory, regular, symbolicLink;
        std::optional<mode_t> mode;
    };
    // The link row shows fileExists, isRegularFile and fileMode following the link to its target,
    // while isSymbolicLink looks at the link itself. A dangling link is a link but does not exist,
    // and a path below a regular file is simply absent rather than an error.
    const Case cases[] = {
        {folder.path(), true, true, false, false, 0700},
        {file, true, false, true, false, 04755},
        {link, true, false, true, true, 04755},
        {dangling, false, false, false, true, std::nullopt},
        {folder.file("missing"), false, false, false, false, std::nullopt},
        {folder.file("file.txt/below"), false, false, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileSystem::fileExists(c.path), c.exists);
        EXPECT_EQ(FileSystem::isDirectory(c.path), c.directory);
        EXPECT_EQ(FileSystem::isRegularFile(c.path), c.regular);
        EXPECT_EQ(FileSystem::isSymbolicLink(c.path), c.symbolicLink);
        EXPECT_EQ(FileSystem::fileMode(c.path), c.mode);
    }
}

TEST(FileSystemTest, RemoveFileIgnoresMissingAndRemovesLinksNotTargets) {
    TemporaryFolder folder;
    const std::string file = folder.write("gates.json", "x");
    const std::string link = folder.file("link");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);

    // Removing the link deletes only the link entry; the file it pointed to keeps its contents.
    FileSystem::removeFile(link);
    EXPECT_FALSE(folder.exists("link"));
    EXPECT_EQ(folder.read(file), "x");
    FileSystem::removeFile(file);
    EXPECT_FALSE(folder.exists("gates.json"));
    // A second removal, and a path under a missing folder, are both ignored without throwing.
    FileSystem::removeFile(file);
    FileSystem::removeFile(folder.file("no/such/folder"));
    // A folder is not removed as a file. The call throws, and only a nonzero errno is required.
    EXPECT_NE(systemErrorCode([&] { FileSystem::removeFile(folder.path()); }), 0);
}

TEST(FileSystemTest, CopyKeepsBytesAndPermissionBits) {
    TemporaryFolder folder;
    UmaskScope mask(077);
    // The explicit length 9 keeps the embedded NUL in the source.
    const std::string source = folder.write("corvane-hook", std::string("\x7f"
                                                                        "ELF\0tool",
                                                                        9));
    ASSERT_EQ(::chmod(source.c_str(), 0755), 0);
    const std::string destination = folder.file("staged");

    // It returns true on copying. The copy takes the source's 0755 even under umask 077.
    EXPECT_TRUE(FileSystem::copyFileIfAbsent(source, destination));
    EXPECT_EQ(folder.read(destination), folder.read(source));
    EXPECT_EQ(modeOf(destination), 0755u);

    // It returns false once the destination exists. A missing source then throws ENOENT and leaves
    // no destination behind.
    EXPECT_FALSE(FileSystem::copyFileIfAbsent(source, destination));
    EXPECT_EQ(systemErrorCode([&] { FileSystem::copyFileIfAbsent(folder.file("missing"), folder.file("other")); }),
              ENOENT);
    EXPECT_FALSE(folder.exists("other"));
}

TEST(FileSystemTest, CopyIfAbsentNamesOnlyAFinishedCopyAndNeverReplaces) {
    TemporaryFolder folder;
    UmaskScope mask(077);
    const std::string source = folder.write("state.json", std::string("{\"a\":\"\0\"}", 9));
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    const std::string destination = folder.file("Corvane/state.json");
    FileSystem::createDirectories(folder.file("Corvane"), 0700);

    EXPECT_TRUE(FileSystem::copyFileIfAbsent(source, destination));
    EXPECT_EQ(folder.read(destination), folder.read(source));
    // The 0640 comes from the source, not from the umask.
    EXPECT_EQ(modeOf(destination), 0640u);

    // The destination is rewritten so that a refused copy can be told apart from one that replaced
    // it.
    folder.write("Corvane/state.json", "newer");
    EXPECT_FALSE(FileSystem::copyFileIfAbsent(source, destination));
    EXPECT_EQ(folder.read(destination), "newer");
    EXPECT_EQ(
        systemErrorCode([&] { FileSystem::copyFileIfAbsent(folder.file("missing"), folder.file("Corvane/other")); }),
        ENOENT);
    // The failed copy to other leaves no partial or temporary entry in the folder.
    EXPECT_EQ(FileSystem::listFolder(folder.file("Corvane")), std::vector<std::string>{"state.json"});
}

TEST(FileSystemTest, ACopyCutShortByTheProcessDyingLeavesNothingAtTheDestination) {
    TemporaryFolder folder;
    const std::string source = folder.write("transcript.jsonl", std::string(256 * 1024, 'x'));
    const std::string destination = folder.file("copy.jsonl");
    // The copy runs in a forked child, so the kill ends only the child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size cap kills the process part-way through the copy, as a crash would
        // (without leaving a core file behind).
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // A 64 KiB limit stops the 256 KiB copy part-way. SIGXFSZ is set back to its default
        // action because an ignored signal would turn the overrun into an EFBIG error instead of
        // ending the process.
        rlimit capped{64 * 1024, 64 * 1024};
        std::signal(SIGXFSZ, SIG_DFL);
        ::setrlimit(RLIMIT_FSIZE, &capped);
        try {
            FileSystem::copyFileIfAbsent(source, destination);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must end by the signal rather than by _exit, so the copy really was cut off. No
    // copy.jsonl then shows the destination name is given only to a finished copy.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_FALSE(folder.exists("copy.jsonl"));
}

TEST(FileSystemTest, LinksRealPathsAndListing) {
    TemporaryFolder folder;
    const std::string file = folder.write("real/settings.json", "{}");
    folder.write("real/.hidden", "");
    const std::string link = folder.file("link.json");
    ASSERT_EQ(::symlink("real/settings.json", link.c_str()), 0);

    // The link's stored relative text comes back unchanged; a regular file gives EINVAL.
    EXPECT_EQ(FileSystem::readSymbolicLink(link), "real/settings.json");
    EXPECT_EQ(systemErrorCode([&] { FileSystem::readSymbolicLink(file); }), EINVAL);

    // The folder is canonicalized first, so the comparisons hold even if the temporary folder's
    // path passes through a link.
    const std::string canonicalFolder = *FileSystem::realPath(folder.path());
    // realPath resolves the link as well as the ".." and "." steps; a missing file gives
    // std::nullopt.
    EXPECT_EQ(FileSystem::realPath(link), canonicalFolder + "/real/settings.json");
    EXPECT_EQ(FileSystem::realPath(folder.file("real/../real/./settings.json")),
              canonicalFolder + "/real/settings.json");
    EXPECT_EQ(FileSystem::realPath(folder.file("missing.json")), std::nullopt);

    // Entries come back in name order, dot-files included, without "." or "..".
    EXPECT_EQ(FileSystem::listFolder(folder.file("real")), (std::vector<std::string>{".hidden", "settings.json"}));
    EXPECT_EQ(systemErrorCode([&] { FileSystem::listFolder(folder.file("missing")); }), ENOENT);
}

TEST(FileSystemTest, SetFileModeIsExact) {
    TemporaryFolder folder;
    const std::string path = folder.write("usage.json", "{}");
    FileSystem::setFileMode(path, 0600);
    EXPECT_EQ(modeOf(path), 0600u);
    // All twelve mode bits are set exactly, including setgid and sticky in 03755.
    FileSystem::setFileMode(path, 03755);
    EXPECT_EQ(modeOf(path), 03755u);
    EXPECT_EQ(systemErrorCode([&] { FileSystem::setFileMode(folder.file("missing"), 0600); }), ENOENT);
}

}  // namespace
}  // namespace corvane
