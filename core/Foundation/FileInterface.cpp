/*
 * Builds every non-virtual FileInterface operation from the virtual primitives alone, so the real
 * file system and any other implementation share one body for each. Questions about an entry go
 * through status(), either letting its SystemError out (fileSize, entryKind) or turning it into
 * nothing through statusQuietly. Writers first finish and flush a temporary file beside the
 * target, named by TemporaryFile::createBeside and made with createFileExclusively. They then
 * rename it over the target, or hard-link it only where nothing stands, and sync the parent
 * folder. removeTree walks with entryKind, which does not follow links.
 */
#include "Foundation/FileInterface.h"

#include <cerrno>
#include <limits>
#include <utility>

#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Foundation/TemporaryFile.h"

namespace corvane {

namespace {

using EntryKind = FileInterface::EntryKind;
using FollowLinks = FileInterface::FollowLinks;
using Status = FileInterface::Status;

// What is at the path; nothing also when it cannot be examined.
std::optional<Status> statusQuietly(const FileInterface& files, const std::string& path, FollowLinks follow) {
    // Only SystemError becomes nothing; any other exception from status still propagates.
    try {
        return files.status(path, follow);
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

// Makes the one folder `path` names, where none is; a folder there (or a link to one) will do.
void createFolderUnlessThere(FileInterface& files, const std::string& path, mode_t mode) {
    try {
        files.createDirectory(path, mode);
    } catch (const SystemError& error) {
        // EEXIST is tolerated only when a folder stands there, links followed; a file or a
        // dangling link there is reported as ENOTDIR, and any other error is rethrown as it is.
        if (error.code != EEXIST) throw;
        if (!files.isDirectory(path)) throwSystemError(ENOTDIR, "mkdir", path);
    }
}

// Writes the contents to a new temporary file beside `path` (creating missing folders 0700) and
// gives back its path.
std::string writeTemporaryBeside(FileInterface& files, const std::string& path, std::string_view contents,
                                 std::optional<mode_t> mode) {
    // The path is checked before any folder is made: an empty path is ENOENT, and a last component
    // such as "..", as in "a/b/..", names a folder, so it is EISDIR.
    if (path.empty()) throwSystemError(ENOENT, "write", path);
    const std::string name = Path::lastComponent(path);
    if (name == "/" || name == "." || name == "..") throwSystemError(EISDIR, "write", path);
    // Missing folders above are made 0700; folders that already exist keep their mode.
    files.createDirectories(Path::parent(path), 0700);
    // createBeside draws the temporary name and has the lambda create it exclusively with the
    // contents and mode; its path is handed back.
    return TemporaryFile::createBeside(
        path, [&](const std::string& temporary) { files.createFileExclusively(temporary, contents, mode); });
}

// Names the finished temporary file `path` only when nothing is there, in one step, and drops
// the temporary name; false when something was there.
bool linkIntoPlace(FileInterface& files, const std::string& temporary, const std::string& path) {
    try {
        // link gives the finished file a second name only where nothing exists, so the check and
        // the naming are one step.
        files.linkFile(temporary, path);
    } catch (const SystemError& error) {
        // The temporary name is dropped on every failure; only EEXIST means the target was
        // occupied, and every other error propagates.
        files.removeQuietly(temporary);
        if (error.code == EEXIST) return false;
        throw;
    }
    // The file now lives on under `path` alone; the parent folder is synced so that new name
    // survives a crash.
    files.removeQuietly(temporary);
    files.syncFolder(Path::parent(path));
    return true;
}

// A regular file's bytes and permission bits, both of the one file: read again should another
// file take its name while it is read.
struct Copied {
    std::string contents;
    mode_t mode = 0;
};

// Each attempt takes the identity before the read and again after it, and the read counts only
// when both show the same device and inode. The mode comes from the status taken before the read.
Copied copiedFrom(const FileInterface& files, const std::string& from) {
    for (int attempt = 0;; ++attempt) {
        const std::optional<Status> before = files.status(from, FollowLinks::yes);
        if (!before) throwSystemError(ENOENT, "open", from);
        if (before->kind != EntryKind::regularFile)
            throwSystemError(before->kind == EntryKind::folder ? EISDIR : EINVAL, "copy", from);
        std::optional<std::string> contents = files.readFile(from);
        if (!contents) throwSystemError(ENOENT, "open", from);
        const std::optional<Status> after = files.status(from, FollowLinks::yes);
        // A status that is missing after the read counts as a mismatch, and the next attempt's
        // status then reports ENOENT.
        if (after && after->version.device == before->version.device && after->version.inode == before->version.inode)
            return Copied{std::move(*contents), before->mode};
        // Attempts 0 through 8 are allowed, so at most nine reads are made before EAGAIN is
        // thrown.
        if (attempt >= 8) throwSystemError(EAGAIN, "copy", from);
    }
}

// removeTree's walk: a folder's entries first, then the folder; anything else, a link to a
// folder included, as one entry.
void removeEntry(FileInterface& files, const std::string& path) {
    // entryKind does not follow links, so a link to a folder is removed by removeFile and never
    // descended into; nothing there means nothing to remove.
    const std::optional<EntryKind> kind = files.entryKind(path);
    if (!kind) return;
    if (*kind != EntryKind::folder) {
        files.removeFile(path);
        return;
    }
    // Recursion goes as deep as the folders nest, and any entry that cannot be listed or removed
    // throws out of the whole walk.
    for (const std::string& name : files.listFolder(path)) removeEntry(files, Path::join(path, name));
    files.removeFolder(path);
}

}  // namespace

FileInterface::~FileInterface() = default;

// --- Built on the primitives

std::optional<std::string> FileInterface::readFile(const std::string& path) const {
    // A length of SIZE_MAX reads to the end of the file.
    return readFileRange(path, 0, std::numeric_limits<std::size_t>::max());
}

std::optional<std::uint64_t> FileInterface::fileSize(const std::string& path) const {
    // Unlike the questions further down, this one lets status's SystemError out.
    const std::optional<Status> found = status(path, FollowLinks::yes);
    if (!found) return std::nullopt;
    return found->version.size;
}

std::optional<FileInterface::EntryKind> FileInterface::entryKind(const std::string& path) const {
    const std::optional<Status> found = status(path, FollowLinks::no);
    if (!found) return std::nullopt;
    return found->kind;
}

bool FileInterface::fileExists(const std::string& path) const {
    // Links are followed, so a dangling link answers false.
    return statusQuietly(*this, path, FollowLinks::yes).has_value();
}

bool FileInterface::isDirectory(const std::string& path) const {
    const std::optional<Status> found = statusQuietly(*this, path, FollowLinks::yes);
    return found && found->kind == EntryKind::folder;
}

bool FileInterface::isRegularFile(const std::string& path) const {
    const std::optional<Status> found = statusQuietly(*this, path, FollowLinks::yes);
    return found && found->kind == EntryKind::regularFile;
}

bool FileInterface::isSymbolicLink(const std::string& path) const {
    const std::optional<Status> found = statusQuietly(*this, path, FollowLinks::no);
    return found && found->kind == EntryKind::symbolicLink;
}

std::optional<mode_t> FileInterface::fileMode(const std::string& path) const {
    const std::optional<Status> found = statusQuietly(*this, path, FollowLinks::yes);
    if (!found) return std::nullopt;
    return found->mode;
}

std::optional<uid_t> FileInterface::fileOwner(const std::string& path) const {
    const std::optional<Status> found = statusQuietly(*this, path, FollowLinks::yes);
    if (!found) return std::nullopt;
    return found->owner;
}

std::optional<FileVersion> FileInterface::fileVersion(const std::string& path) const {
    const std::optional<Status> found = statusQuietly(*this, path, FollowLinks::yes);
    if (!found) return std::nullopt;
    return found->version;
}

std::optional<Date> FileInterface::changeTime(const std::string& path) const {
    const std::optional<Status> found = statusQuietly(*this, path, FollowLinks::yes);
    if (!found) return std::nullopt;
    return found->changed;
}

void FileInterface::createDirectories(const std::string& path, mode_t mode) {
    // An existing folder returns at once. Otherwise each slash-separated prefix is made in turn:
    // "/a/b/c" skips the empty first component, then makes "/a", "/a/b" and "/a/b/c". Empty
    // components from "//" or a trailing slash are skipped.
    if (path.empty() || isDirectory(path)) return;
    std::size_t position = 0;
    while (position < path.size()) {
        const std::size_t slash = path.find('/', position);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string_view component(path.data() + position, end - position);
        // "." and ".." exist whenever the folder holding them does.
        if (!component.empty() && component != "." && component != "..")
            createFolderUnlessThere(*this, path.substr(0, end), mode);
        // position can pass path.size() after the last component, which ends the loop.
        position = end + 1;
    }
}

void FileInterface::writeFileAtomically(const std::string& path, std::string_view contents,
                                        std::optional<mode_t> mode) {
    const std::string temporary = writeTemporaryBeside(*this, path, contents, mode);
    try {
        // On a failed rename the temporary file is removed and the original error rethrown,
        // leaving `path` as it was.
        renameFile(temporary, path);
    } catch (...) {
        removeQuietly(temporary);
        throw;
    }
    // The folder is synced only after the rename, so the replacement name itself is made durable.
    syncFolder(Path::parent(path));
}

bool FileInterface::cannotExchange(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

bool FileInterface::writeFileIfAbsent(const std::string& path, std::string_view contents, std::optional<mode_t> mode) {
    // The temporary is written and flushed first; linkIntoPlace then either names it `path` or
    // drops it.
    return linkIntoPlace(*this, writeTemporaryBeside(*this, path, contents, mode), path);
}

void FileInterface::removeTree(const std::string& path) {
    try {
        removeEntry(*this, path);
    } catch (const SystemError& error) {
        // The inner entry's error code is kept but reported against the tree's root path.
        throwSystemError(error.code, "remove", path);
    }
}

void FileInterface::removeQuietly(const std::string& path) {
    try {
        removeTree(path);
    } catch (const SystemError&) {
    }
}

void FileInterface::removeStaleTemporaryFiles(const std::string& path, Date now, double age) {
    const std::string folder = Path::parent(path);
    std::vector<std::string> names;
    try {
        // A bare file name has an empty parent, so the current folder is listed; an unreadable
        // folder ends the sweep quietly.
        names = listFolder(folder.empty() ? "." : folder);
    } catch (const SystemError&) {
        return;
    }
    for (const std::string& name : names) {
        const std::string candidate = Path::join(folder, name);
        if (!TemporaryFile::isPathFor(candidate, path)) continue;
        const std::optional<Status> found = statusQuietly(*this, candidate, FollowLinks::no);
        // Only regular files, links not followed, whose status change time is strictly older than
        // `age` are removed: with age 60, one changed 61 seconds before `now` goes, and one
        // changed exactly 60 seconds before stays.
        if (!found || found->kind != EntryKind::regularFile || now.secondsSince(found->changed) <= age) continue;
        try {
            removeFile(candidate);
        } catch (const SystemError&) {
        }
    }
}

// The source is fully read before anything is created; unlike writeFileIfAbsent, no missing
// folders above `to` are made.
bool FileInterface::copyFileIfAbsent(const std::string& from, const std::string& to) {
    const Copied copied = copiedFrom(*this, from);
    const std::string temporary = TemporaryFile::createBeside(
        to, [&](const std::string& name) { createFileExclusively(name, copied.contents, copied.mode); });
    return linkIntoPlace(*this, temporary, to);
}

}  // namespace corvane
