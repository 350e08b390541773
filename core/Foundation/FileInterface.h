// The file operations the system performs on a user's files (the stores, the configuration
// writer, the identity migration, the workspace folders, the transcripts read for titles), as an
// interface, so that a test can hand them files kept in memory and make any one operation fail.
// RealFileInterface, the default everywhere, is the real file system of FileSystem.h; failures
// are thrown as SystemError and "missing" means what it means there.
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
#include "Foundation/FileSystem.h"

namespace corvane {

class FileInterface {
public:
    using EntryKind = FileSystem::EntryKind;

    virtual ~FileInterface();

    // The whole file; nothing when it is missing.
    virtual std::optional<std::string> readFile(const std::string& path) const = 0;
    // At most `length` bytes from `offset` (fewer at the end of the file, none past it); nothing
    // when the file is missing.
    virtual std::optional<std::string> readFileRange(const std::string& path, std::uint64_t offset,
                                                     std::size_t length) const = 0;
    // The size in bytes, links followed; nothing when the file is missing.
    virtual std::optional<std::uint64_t> fileSize(const std::string& path) const = 0;
    // Whether anything is there, links followed; never throws.
    virtual bool fileExists(const std::string& path) const = 0;
    // Whether a regular file is there, links followed; never throws.
    virtual bool isRegularFile(const std::string& path) const = 0;
    // Whether the entry itself (not followed) is a symbolic link; never throws.
    virtual bool isSymbolicLink(const std::string& path) const = 0;
    // What the entry itself is, a link not followed; nothing when nothing (not even a dangling
    // link) is there. Throws when it cannot be examined.
    virtual std::optional<EntryKind> entryKind(const std::string& path) const = 0;
    // The permission bits (mode & 07777), links followed; nothing when it cannot be examined.
    virtual std::optional<mode_t> fileMode(const std::string& path) const = 0;
    // The user who owns it, links followed; nothing when it cannot be examined.
    virtual std::optional<uid_t> fileOwner(const std::string& path) const = 0;
    // Which file is there and which state of its bytes, links followed; nothing when it cannot be
    // examined. A writer compares two to tell whether another program changed the file meanwhile.
    virtual std::optional<FileVersion> fileVersion(const std::string& path) const = 0;
    // When the file last changed in any way (its status change time), links followed; nothing
    // when it cannot be examined. A writer tells by it a file another program is writing now.
    virtual std::optional<Date> changeTime(const std::string& path) const = 0;
    // The destination text of a symbolic link, as stored.
    virtual std::string readSymbolicLink(const std::string& path) const = 0;
    // The canonical absolute path with every link resolved; nothing when it cannot be resolved.
    virtual std::optional<std::string> realPath(const std::string& path) const = 0;
    // The names in a folder, hidden ones included, in byte order.
    virtual std::vector<std::string> listFolder(const std::string& path) const = 0;

    // Creates the folder and every missing one above it, each with exactly `mode`.
    virtual void createDirectories(const std::string& path, mode_t mode) = 0;
    // Puts a complete new file at `path` in one step (written beside it, then renamed over it),
    // with exactly `mode` (or the umask's default) from its first byte; `path` is untouched on failure.
    virtual void writeFileAtomically(const std::string& path, std::string_view contents,
                                     std::optional<mode_t> mode) = 0;
    // Creates a file where nothing (not even a link) is yet, with exactly `mode` (or the umask's
    // default), writes and flushes it; on failure it is removed again (EEXIST: something was there).
    virtual void createFileExclusively(const std::string& path, std::string_view contents,
                                       std::optional<mode_t> mode) = 0;
    // Renames `from` over `to` in one step.
    virtual void renameFile(const std::string& from, const std::string& to) = 0;
    // Removes a file or link; a missing one is no error.
    virtual void removeFile(const std::string& path) = 0;
    // Removes a file, link or folder with everything in it, links not followed; missing is no error.
    virtual void removeTree(const std::string& path) = 0;
    // Sets the permission bits, links followed.
    virtual void setFileMode(const std::string& path, mode_t mode) = 0;
    // Copies a regular file, with its permission bits, to `to` when nothing is there (false
    // then); the copy is finished under another name first, so one cut short never stands at `to`.
    virtual bool copyFileIfAbsent(const std::string& from, const std::string& to) = 0;

    // The real file system, shared by every writer not given another.
    static FileInterface& real();
};

// The real file system: each operation is the FileSystem function of the same name.
class RealFileInterface final : public FileInterface {
public:
    std::optional<std::string> readFile(const std::string& path) const override;
    std::optional<std::string> readFileRange(const std::string& path, std::uint64_t offset,
                                             std::size_t length) const override;
    std::optional<std::uint64_t> fileSize(const std::string& path) const override;
    bool fileExists(const std::string& path) const override;
    bool isRegularFile(const std::string& path) const override;
    bool isSymbolicLink(const std::string& path) const override;
    std::optional<EntryKind> entryKind(const std::string& path) const override;
    std::optional<mode_t> fileMode(const std::string& path) const override;
    std::optional<uid_t> fileOwner(const std::string& path) const override;
    std::optional<FileVersion> fileVersion(const std::string& path) const override;
    std::optional<Date> changeTime(const std::string& path) const override;
    std::string readSymbolicLink(const std::string& path) const override;
    std::optional<std::string> realPath(const std::string& path) const override;
    std::vector<std::string> listFolder(const std::string& path) const override;

    void createDirectories(const std::string& path, mode_t mode) override;
    void writeFileAtomically(const std::string& path, std::string_view contents, std::optional<mode_t> mode) override;
    void createFileExclusively(const std::string& path, std::string_view contents, std::optional<mode_t> mode) override;
    void renameFile(const std::string& from, const std::string& to) override;
    void removeFile(const std::string& path) override;
    void removeTree(const std::string& path) override;
    void setFileMode(const std::string& path, mode_t mode) override;
    bool copyFileIfAbsent(const std::string& from, const std::string& to) override;
};

}  // namespace corvane
