// Files and folders on the real file system. Failures are thrown as SystemError; a path that
// names nothing (ENOENT, or ENOTDIR: a component above it is no folder) is "missing", which
// readers report as nothing and removeFile ignores.
//
// The primitives here are the real file system's answers to FileInterface (FileInterface.h), and
// FileInterface::real() hands them on; the operations built on them (the atomic writer, the copy,
// the questions about an entry...) are FileInterface's, offered here under the same names for
// code that needs no other file system. The writers within an open folder (the "At" family) are
// the real file system's own.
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
#include "Foundation/FileInterface.h"
#include "Foundation/SystemError.h"

namespace corvane::FileSystem {

using EntryKind = FileInterface::EntryKind;
using FollowLinks = FileInterface::FollowLinks;

// --- The primitives (what FileInterface::real() hands on; FileInterface.h says what each promises)
// At most `length` bytes from `offset`, from one opening of the file; nothing when it is missing.
// Only the requested bytes are read, whatever the file's size. Opened without blocking, so a
// FIFO put where a file belongs cannot hang the reader: only regular files are read (a folder
// fails with EISDIR, anything else with EINVAL).
std::optional<std::string> readFileRange(const std::string& path, std::uint64_t offset, std::size_t length);
// What is at the path; nothing when it is missing. Throws SystemError ("stat" or "lstat") when
// it cannot be examined.
std::optional<FileInterface::Status> status(const std::string& path, FollowLinks follow);
// The names in a folder, hidden ones included ("." and ".." left out), in byte order.
std::vector<std::string> listFolder(const std::string& path);
// The destination text of a symbolic link, as stored.
std::string readSymbolicLink(const std::string& path);
// The canonical absolute path with every link resolved; nothing when it cannot be resolved
// (typically because the file does not exist).
std::optional<std::string> realPath(const std::string& path);

// Makes one folder with exactly `mode` (the umask does not narrow it); EEXIST when anything, a
// dangling link included, is there.
void createDirectory(const std::string& path, mode_t mode);
// Creates a file that must not exist yet (never following a link), with exactly `mode` (or the
// default mode, 0666 less the umask) before its first byte, writes the contents and flushes them
// to disk. On failure the file is removed again and SystemError is thrown (EEXIST when something
// is already there).
void createFileExclusively(const std::string& path, std::string_view contents, std::optional<mode_t> mode);
// Renames `from` over `to` (replacing a file there) in one step.
void renameFile(const std::string& from, const std::string& to);
// Swaps the entries at two existing paths in one step (renameat2 with RENAME_EXCHANGE); fails
// with EINVAL, ENOSYS or EOPNOTSUPP where the file system or the kernel cannot.
void exchangeFiles(const std::string& first, const std::string& second);
// Gives the file at `from` (not followed) the second name `to`, only where nothing (not even a
// dangling link) is yet: EEXIST otherwise.
void linkFile(const std::string& from, const std::string& to);
// Removes a file or link; a missing one is no error.
void removeFile(const std::string& path);
// Removes an empty folder; a missing one is no error. Anything else there is not removed
// (ENOTDIR; ENOTEMPTY for a folder with entries).
void removeFolder(const std::string& path);
// Sets the permission bits (links followed).
void setFileMode(const std::string& path, mode_t mode);
// Makes the names changed in a folder ("" is the current one) durable. Best effort: some file
// systems refuse to sync folders; never throws.
void syncFolder(const std::string& path);

// --- Built on the primitives: FileInterface's operations of the same names, on this file system
std::optional<std::string> readFile(const std::string& path);
// The first `length` bytes (fewer when the file is shorter); nothing when it is missing.
std::optional<std::string> readFilePrefix(const std::string& path, std::size_t length);
std::optional<std::uint64_t> fileSize(const std::string& path);
bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
bool isSymbolicLink(const std::string& path);
std::optional<mode_t> fileMode(const std::string& path);
std::optional<EntryKind> entryKind(const std::string& path);
std::optional<FileVersion> fileVersion(const std::string& path);
std::optional<Date> changeTime(const std::string& path);
void createDirectories(const std::string& path, mode_t mode = 0700);
// The one atomic writer (see FileInterface::writeFileAtomically).
void writeFileAtomically(const std::string& path, std::string_view contents, std::optional<mode_t> mode);
bool writeFileIfAbsent(const std::string& path, std::string_view contents, std::optional<mode_t> mode);
void removeTree(const std::string& path);
bool copyFileIfAbsent(const std::string& from, const std::string& to);

// --- Within the folder an open descriptor names (a descriptor opened with O_PATH will do)
// createFileExclusively, writeFileAtomically and writeFileIfAbsent, where `name` is a name in
// that folder (no "/") and is never followed through a link, the temporary file is made in the
// same folder and the rename stays in it, so the file lands in the folder that was opened even
// when another folder (or a link) takes that folder's name meanwhile. `path` names the file in
// errors. `beforeNaming`, when given, runs once the new contents are on disk under the temporary
// name, just before they take `name`; what it throws leaves the folder as it was.
void createFileExclusivelyAt(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                             const std::string& path);
void writeFileAtomicallyAt(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                           const std::string& path, const std::function<void()>& beforeNaming = {});
bool writeFileIfAbsentAt(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                         const std::string& path, const std::function<void()>& beforeNaming = {});

}  // namespace corvane::FileSystem
