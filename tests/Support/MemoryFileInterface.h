// Files, folders, modes and links kept in a map, standing for the file system in tests of the
// writers: it answers FileInterface's primitives, and any of them can be made to fail on a path,
// or on every entry of a folder, with a chosen errno, and a write can be cut short after some
// bytes; what is built on the primitives fails where the primitive it uses does. Like the
// superuser it enforces no permissions: a read-only folder is a failure the test asks for, so
// the tests that use it run alike for every user. Paths are absolute (a relative one is taken
// from "/"); the umask is 022. A second name given by linkFile is a copy of the entry. For one
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/FileInterface.h"

namespace corvane::testsupport {

class MemoryFileInterface final : public FileInterface {
public:
    enum class Operation {
        read,          // readFileRange and status: reading a file and examining an entry (readFile,
                       // fileSize and entryKind fail, fileExists, fileMode and the other questions
                       // find nothing there), the source of copyFileIfAbsent among them
        list,          // listFolder
        readLink,      // readSymbolicLink
        createFolder,  // createDirectory: each folder createDirectories makes
        create,        // a new name: createFileExclusively (the temporary file of writeFileAtomically
                       // and copyFileIfAbsent among them) and linkFile's
        write,         // the bytes of a new file
        rename,        // renameFile (from either path), writeFileAtomically's last step among them
        exchange,      // exchangeFiles (at either path); EINVAL there stands for a file system that cannot
        remove,        // removeFile and removeFolder: each entry removeTree removes
        setMode,       // setFileMode
    };

    struct Entry {
        enum class Kind { file, folder, link };
        Kind kind = Kind::file;
        std::string data{};  // a file's bytes or a link's destination
        mode_t mode = 0;
        // A file's bytes as they came to be: every file made or replaced gets the next number,
        // which stands for both its inode and its modification time in its version.
        std::uint64_t serial = 0;
        // When it last changed in any way: the files' time (see setTime) at that change.
        Date changed{};

        bool operator==(const Entry&) const = default;
        // Shown by GoogleTest as the kind, the mode and the bytes.
        friend void PrintTo(const Entry& entry, std::ostream* out);
    };

    // --- Setting up; missing folders above are made with 0755, what is there is replaced.
    void addFile(const std::string& path, std::string_view contents, mode_t mode = 0644);
    void addFolder(const std::string& path, mode_t mode = 0755);
    void addLink(const std::string& path, const std::string& destination);

    // --- Failing on demand, until clearFailures(). A rule names the path as the writer passes
    // it; a temporary file made beside a target (TemporaryFile::pathBeside: those of
    // writeFileAtomically and copyFileIfAbsent) also answers to its target's path as it is
    // created and written.
    // `operation` on the path fails with `error`.
    void failAt(Operation operation, const std::string& path, int error);
    // `operation` on every entry directly inside the folder fails with `error`.
    void failInside(Operation operation, const std::string& folder, int error);
    // Writing the file stops with `error` once `bytes` bytes are written.
    void cutWriteShort(const std::string& path, std::size_t bytes, int error);
    // Writing any file directly inside the folder stops with `error` once `bytes` bytes are written.
    void cutWritesShortInside(const std::string& folder, std::size_t bytes, int error);
    // Creating, renaming and removing entries of the folder fail with `error`, as in a
    // read-only folder (EACCES) or file system (EROFS).
    void makeReadOnly(const std::string& folder, int error);
    void clearFailures();

    // --- Time: every entry made or changed from now on has `now` as its change time (each has
    // the start of 1970 until this is called).
    void setTime(Date now) { time_ = now; }

    // --- Looking: every entry by its path, "/" left out.
    const std::map<std::string, Entry>& entries() const { return entries_; }

    std::optional<std::string> readFileRange(const std::string& path, std::uint64_t offset,
                                             std::size_t length) const override;
    // Every entry belongs to the user running the test; its version's inode and modification
    // time are its serial.
    std::optional<Status> status(const std::string& path, FollowLinks follow) const override;
    std::vector<std::string> listFolder(const std::string& path) const override;
    std::string readSymbolicLink(const std::string& path) const override;
    std::optional<std::string> realPath(const std::string& path) const override;

    void createDirectory(const std::string& path, mode_t mode) override;
    void createFileExclusively(const std::string& path, std::string_view contents, std::optional<mode_t> mode) override;
    void renameFile(const std::string& from, const std::string& to) override;
    void exchangeFiles(const std::string& first, const std::string& second) override;
    void linkFile(const std::string& from, const std::string& to) override;
    void removeFile(const std::string& path) override;
    void removeFolder(const std::string& path) override;
    void setFileMode(const std::string& path, mode_t mode) override;
    // Nothing to do: what is in memory is as durable as it gets.
    void syncFolder(const std::string& path) override;

private:
    struct Failure {
        Operation operation;
        std::string path;
        bool inside = false;
        int error = 0;
        std::optional<std::size_t> afterBytes{};
    };
    // Where a path leads: the entry's own path (links above it resolved, the last one only
    // when followed) or the errno of a path that cannot lead anywhere.
    struct Resolved {
        std::string path{};
        int error = 0;
    };

    Resolved resolve(std::string_view path, bool followLast) const;
    const Entry* find(std::string_view path, bool followLast) const;
    // The rule for `operation` on `path` (or on `alsoPath`, when given), if any.
    const Failure* failureFor(Operation operation, std::string_view path, std::string_view alsoPath = {}) const;
    void throwOnFailure(Operation operation, const char* call, const std::string& path,
                        std::string_view alsoPath = {}) const;
    void put(const std::string& path, Entry entry);
    void rename(const std::string& from, const std::string& to);

    std::map<std::string, Entry> entries_;
    std::vector<Failure> failures_;
    std::uint64_t serials_ = 0;
    Date time_{};
};

}  // namespace corvane::testsupport
