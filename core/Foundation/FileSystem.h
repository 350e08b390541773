// Files and folders on the real file system. Failures are thrown as SystemError; a path that
// names nothing (ENOENT, or ENOTDIR: a component above it is no folder) is "missing", which
// readers report as nothing and removeFile ignores.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Date.h"
#include "Foundation/SystemError.h"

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

}  // namespace corvane

namespace corvane::FileSystem {

// What an entry itself is, a link not followed.
enum class EntryKind { regularFile, folder, symbolicLink, other };

// --- Reading
// The whole file; nothing when it is missing.
std::optional<std::string> readFile(const std::string& path);
// At most `length` bytes from `offset` (fewer at the end of the file, none past it); nothing
// when the file is missing. Only the requested bytes are read, whatever the file's size.
std::optional<std::string> readFileRange(const std::string& path, std::uint64_t offset, std::size_t length);
// The first `length` bytes (fewer when the file is shorter); nothing when it is missing.
std::optional<std::string> readFilePrefix(const std::string& path, std::size_t length);
// The size in bytes (links followed); nothing when the file is missing.
std::optional<std::uint64_t> fileSize(const std::string& path);

// --- Questions; they never throw, anything that cannot be examined answers false or nothing.
bool fileExists(const std::string& path);      // anything there, links followed
bool isDirectory(const std::string& path);     // a folder, links followed
bool isRegularFile(const std::string& path);   // a regular file, links followed
bool isSymbolicLink(const std::string& path);  // the entry itself is a link (not followed)
// The permission bits with set-user-id, set-group-id and sticky (mode & 07777), links followed.
std::optional<mode_t> fileMode(const std::string& path);
// What the entry itself is (a link is not followed); nothing when nothing is there (missing,
// not even a dangling link). Unlike the questions above it throws SystemError ("lstat") when
// the entry cannot be examined.
std::optional<EntryKind> entryKind(const std::string& path);

// The file's version (links followed); nothing when it cannot be examined.
std::optional<FileVersion> fileVersion(const std::string& path);
// When the file last changed in any way, its bytes or its name, mode or owner (its status change
// time, which no program can set back), links followed; nothing when it cannot be examined.
std::optional<Date> changeTime(const std::string& path);

// --- Changes
// Creates the folder and every missing folder above it, each with exactly `mode`; folders
// that exist are left as they are. Something other than a folder in the way fails (ENOTDIR).
void createDirectories(const std::string& path, mode_t mode = 0700);

// The one atomic writer. Creates missing parent folders (0700), writes the contents to a new
// temporary file in the same folder, flushes it to disk and renames it over `path`, so a
// reader sees the old file or the new one, never a part. The file has exactly `mode` from
// before its first byte; without one it gets the default mode (0666 less the umask). On
// failure the temporary file is removed, `path` is untouched and SystemError is thrown.
void writeFileAtomically(const std::string& path, std::string_view contents, std::optional<mode_t> mode);

// Like writeFileAtomically, but only when nothing (not even a dangling link) is at `path`:
// the finished file appears there in one step, or not at all. True when it was written.
bool writeFileIfAbsent(const std::string& path, std::string_view contents, std::optional<mode_t> mode);
// Creates a file that must not exist yet (never following a link), with exactly `mode` (or the
// default mode) before its first byte, writes the contents and flushes them to disk. On failure
// the file is removed again and SystemError is thrown (EEXIST when something is already there).
void createFileExclusively(const std::string& path, std::string_view contents, std::optional<mode_t> mode);

// The same three, within the folder an open descriptor names (a descriptor opened with O_PATH
// will do): `name` is a name in that folder (no "/") and is never followed through a link, the
// temporary file is made in the same folder and the rename stays in it, so the file lands in the
// folder that was opened even when another folder (or a link) takes that folder's name
// meanwhile. `path` names the file in errors. `beforeNaming`, when given, runs once the new
// contents are on disk under the temporary name, just before they take `name`; what it throws
// leaves the folder as it was.
void createFileExclusivelyAt(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                             const std::string& path);
void writeFileAtomicallyAt(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                           const std::string& path, const std::function<void()>& beforeNaming = {});
bool writeFileIfAbsentAt(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                         const std::string& path, const std::function<void()>& beforeNaming = {});

// Renames `from` over `to` (replacing a file there) in one step.
void renameFile(const std::string& from, const std::string& to);
// Removes a file or link; a missing one is no error.
void removeFile(const std::string& path);
// Removes a file, a link or a folder with everything in it, never following a link; a missing
// one is no error. Throws SystemError on the first entry that cannot be removed.
void removeTree(const std::string& path);
// Sets the permission bits (links followed).
void setFileMode(const std::string& path, mode_t mode);
// Copies a regular file to a new file that must not exist yet, keeping the permission bits,
// and flushes the copy to disk.
void copyFile(const std::string& from, const std::string& to);
// Like copyFile, but the copy is finished and flushed under a temporary name beside `to` and
// only then named `to`, and only when nothing is there (false then): a copy cut short, even
// by the process dying, never stands at `to`.
bool copyFileIfAbsent(const std::string& from, const std::string& to);

// --- Links and folders
// The destination text of a symbolic link, as stored.
std::string readSymbolicLink(const std::string& path);
// The canonical absolute path with every link resolved; nothing when it cannot be resolved
// (typically because the file does not exist).
std::optional<std::string> realPath(const std::string& path);
// The names in a folder, hidden ones included ("." and ".." left out), in byte order.
std::vector<std::string> listFolder(const std::string& path);

}  // namespace corvane::FileSystem
