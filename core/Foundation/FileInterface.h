// The file operations the system performs on a user's files (the stores, the configuration
// writer, the identity migration, the workspace folders, the transcripts read for titles), as an
// interface, so that a test can hand them files kept in memory and make any one operation fail.
//
// Its virtual members are the few primitives the system asks of a file system, each one call
// of it; everything else (reading a whole file, the questions about an entry, the folders above
// a folder, the atomic writer, the copy, removing a tree) is built on them once, below, so the
// real file system and a test's files share it. The default everywhere, `real()`, is the real
// file system of FileSystem.h (whose source holds it, beside the primitives it hands on);
// failures are thrown as SystemError, and a path that names nothing (ENOENT, or ENOTDIR: a
// component above it is no folder) is "missing".
//
// Thread-safe: the real file system (`real()`) may be used from any number of threads at once;
// it keeps no state of its own, and what two threads do to one path at once is what the system
// makes of the calls. MemoryFileInterface, the tests' double, is for one thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Date.h"

namespace corvane {

// Which file is at a path and which state of its bytes: the file itself (its device and inode
// number), its size and the time its bytes last changed. A file rewritten in place keeps its
// device and inode but, as a rule, not its size or time; a file renamed over it has another inode.
struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanosecondsSince1970 = 0;

    bool operator==(const FileVersion&) const = default;
};

class FileInterface {
public:
    // What an entry itself is, a link not followed.
    enum class EntryKind { regularFile, folder, symbolicLink, other };
    // Whether a question about a path is about what a link there leads to, or the link itself.
    enum class FollowLinks : bool { no, yes };

    // What the system tells of an entry (stat(2), or lstat(2) for a link itself).
    struct Status {
        EntryKind kind = EntryKind::other;
        mode_t mode = 0;        // the permission bits with set-user-id, set-group-id and sticky (& 07777)
        uid_t owner = 0;        // the user who owns it
        FileVersion version{};  // its size is the entry's
        // When it last changed in any way, its bytes or its name, mode or owner (its status
        // change time, which no program can set back).
        Date changed{};

        bool operator==(const Status&) const = default;
    };

    virtual ~FileInterface();

    // --- The primitives
    // At most `length` bytes from `offset` (fewer at the end of the file, none past it), from one
    // opening of the file; nothing when the file is missing. Anything but a regular file fails
    // (a folder with EISDIR).
    virtual std::optional<std::string> readFileRange(const std::string& path, std::uint64_t offset,
                                                     std::size_t length) const = 0;
    // What the entry is, a last link followed or not; nothing when nothing is there (not even a
    // dangling link, where links are not followed). Throws when it cannot be examined.
    virtual std::optional<Status> status(const std::string& path, FollowLinks follow) const = 0;
    // The names in a folder, hidden ones included, in byte order.
    virtual std::vector<std::string> listFolder(const std::string& path) const = 0;
    // The destination text of a symbolic link, as stored.
    virtual std::string readSymbolicLink(const std::string& path) const = 0;
    // The canonical absolute path with every link resolved; nothing when it cannot be resolved.
    virtual std::optional<std::string> realPath(const std::string& path) const = 0;

    // Makes one folder with exactly `mode`; EEXIST when anything (even a dangling link) is there.
    virtual void createDirectory(const std::string& path, mode_t mode) = 0;
    // Creates a file where nothing (not even a link) is yet, with exactly `mode` (or the umask's
    // default) from its first byte, writes and flushes it; on failure it is removed again (EEXIST:
    // something was there).
    virtual void createFileExclusively(const std::string& path, std::string_view contents,
                                       std::optional<mode_t> mode) = 0;
    // Renames `from` over `to` in one step.
    virtual void renameFile(const std::string& from, const std::string& to) = 0;
    // Swaps the entries at two existing paths in one step (neither followed), so the file taken
    // out of a place can still be looked at under the other name. A file system that cannot
    // fails with EINVAL, ENOSYS or EOPNOTSUPP and changes nothing (see cannotExchange).
    virtual void exchangeFiles(const std::string& first, const std::string& second) = 0;
    // Gives the file `from` (not followed) the second name `to` where nothing (not even a link)
    // is yet; EEXIST otherwise.
    virtual void linkFile(const std::string& from, const std::string& to) = 0;
    // Removes a file or link; a missing one is no error.
    virtual void removeFile(const std::string& path) = 0;
    // Removes an empty folder; a missing one is no error, anything else there stays (ENOTDIR,
    // ENOTEMPTY).
    virtual void removeFolder(const std::string& path) = 0;
    // Sets the permission bits, links followed.
    virtual void setFileMode(const std::string& path, mode_t mode) = 0;
    // Makes the names changed in a folder durable; best effort, never throws.
    virtual void syncFolder(const std::string& path) = 0;

    // --- Built on them
    // The whole file; nothing when it is missing.
    std::optional<std::string> readFile(const std::string& path) const;
    // The size in bytes, links followed; nothing when the file is missing.
    std::optional<std::uint64_t> fileSize(const std::string& path) const;
    // What the entry itself is, a link not followed; nothing when nothing (not even a dangling
    // link) is there. Throws when it cannot be examined.
    std::optional<EntryKind> entryKind(const std::string& path) const;
    // The questions below never throw: what cannot be examined answers false, or nothing.
    // Whether anything is there, links followed.
    bool fileExists(const std::string& path) const;
    // Whether a folder is there, links followed.
    bool isDirectory(const std::string& path) const;
    // Whether a regular file is there, links followed.
    bool isRegularFile(const std::string& path) const;
    // Whether the entry itself (not followed) is a symbolic link.
    bool isSymbolicLink(const std::string& path) const;
    // The permission bits (mode & 07777), links followed.
    std::optional<mode_t> fileMode(const std::string& path) const;
    // The user who owns it, links followed.
    std::optional<uid_t> fileOwner(const std::string& path) const;
    // Which file is there and which state of its bytes, links followed. A writer compares two to
    // tell whether another program changed the file meanwhile.
    std::optional<FileVersion> fileVersion(const std::string& path) const;
    // When the file last changed in any way (its status change time), links followed. A writer
    // tells by it a file another program is writing now.
    std::optional<Date> changeTime(const std::string& path) const;

    // Creates the folder and every missing one above it, each with exactly `mode`; folders that
    // exist are left as they are. Something other than a folder in the way fails (ENOTDIR).
    void createDirectories(const std::string& path, mode_t mode);
    // The one atomic writer: puts a complete new file at `path` in one step, so a reader sees the
    // old file or the new one, never a part. Missing folders above are made (0700); the contents
    // go to a new temporary file beside `path`, made exclusively with exactly `mode` (or the
    // umask's default) before its first byte and flushed to disk, which is then renamed over
    // `path`, and the rename made durable. On failure the temporary file is removed and `path`
    // is untouched.
    void writeFileAtomically(const std::string& path, std::string_view contents, std::optional<mode_t> mode);
    // Like writeFileAtomically, but only when nothing (not even a dangling link) is at `path`:
    // the finished file takes its name in one step, or not at all. True when it was written.
    bool writeFileIfAbsent(const std::string& path, std::string_view contents, std::optional<mode_t> mode);
    // Removes a file, link or folder with everything in it, never following a link (one inside
    // is removed, not what it leads to); missing is no error. Throws on the first entry that
    // cannot be removed ("remove" on `path`).
    void removeTree(const std::string& path);
    // Like removeTree, but what cannot be removed stays and is no error: for what a writer
    // leaves behind that is of no use once it failed (its temporary files).
    void removeQuietly(const std::string& path);
    // Removes the temporary files made beside `path` (the names TemporaryFile draws for it) that
    // last changed more than `age` seconds before `now`: what a writer killed before it could
    // take them away left behind. A younger one may be another writer's at work, and stays;
    // no other entry is touched, and what cannot be examined or removed is no error.
    void removeStaleTemporaryFiles(const std::string& path, Date now, double age = kStaleTemporaryAge);
    static constexpr double kStaleTemporaryAge = 60;
    // Copies a regular file, with its permission bits, to `to` when nothing is there (false
    // then); the copy is finished and flushed under a temporary name beside `to` first and only
    // then named `to`, so one cut short, even by the process dying, never stands at `to`.
    bool copyFileIfAbsent(const std::string& from, const std::string& to);

    // Whether an error of exchangeFiles says only that this file system cannot swap two names.
    static bool cannotExchange(int error);

    // The real file system, shared by every writer not given another: each primitive is the
    // FileSystem function of the same name.
    static FileInterface& real();
};

}  // namespace corvane
