/*
 * Implements the real file-system primitives as POSIX calls. RealFileInterface wraps them, and
 * FileInterface::real hands that wrapper out. FileSystem's free functions for the built-on
 * operations then forward to that shared object, so they run FileInterface's code over these
 * primitives. The functions ending in At do the same writes inside an already open folder
 * descriptor, adding a hook that runs after the temporary file is written and before it takes its
 * name. Errors are thrown through throwSystemError with the failing call's errno, and
 * SystemCall::isMissing decides which errors mean nothing is there.
 */
#include "Foundation/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

#include "Foundation/Path.h"
#include "Foundation/SystemCall.h"
#include "Foundation/TemporaryFile.h"

namespace corvane::FileSystem {

namespace {

using SystemCall::isMissing;
using SystemCall::openAt;

// A file open for reading, and its size when it is a regular file.
struct OpenFile {
    Descriptor descriptor;
    // Stays 0 for a folder, which is opened only so its read can fail with EISDIR.
    std::uint64_t size = 0;
};

// The file open for reading, or nothing when it is missing.
std::optional<OpenFile> openForReading(const std::string& path) {
    // Opened without blocking, so a FIFO put where a file belongs cannot hang the reader; only
    // regular files (and folders, whose read fails with EISDIR) are read.
    Descriptor file(openAt(AT_FDCWD, path, O_RDONLY | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen()) {
        // errno is saved at once, because isMissing or building the error could change it.
        const int error = errno;
        if (isMissing(error)) return std::nullopt;
        throwSystemError(error, "open", path);
    }
    // The status comes from the descriptor itself, so the kind check applies to the file actually
    // opened, not to whatever the path names afterwards.
    const struct stat status = SystemCall::statusOf(file.get(), path);
    // FIFOs, devices and sockets are refused with EINVAL; folders pass so the later pread reports
    // EISDIR.
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) throwSystemError(EINVAL, "open", path);
    // The size is only a reservation hint; the read loop never stops at it.
    const std::uint64_t size = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
    return OpenFile{std::move(file), size};
}

// Reads up to `length` bytes from `offset` until the end of the file, which holds `size` bytes
// as it was opened.
std::string readUpTo(int fd, const std::string& path, std::size_t length, off_t offset, std::uint64_t size) {
    std::string data;
    const auto start = static_cast<std::uint64_t>(offset);
    // The reservation is at most the bytes left after the offset: size 100, offset 40 and length
    // SIZE_MAX reserve 60; an offset at or past the end reserves nothing.
    if (size > start) data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, size - start)));
    // Reads go in chunks of at most 65,536 bytes, so a length of SIZE_MAX never grows the string
    // far beyond what was actually read.
    std::size_t chunk = std::min<std::size_t>(length, 1 << 16);
    while (data.size() < length) {
        std::size_t before = data.size();
        // want shrinks on the last chunk so the total never passes `length`: length 70,000 reads
        // 65,536 and then 4,464.
        std::size_t want = std::min(chunk, length - before);
        data.resize(before + want);
        // pread takes its position from offset plus the bytes already read and leaves the
        // descriptor's own offset alone.
        ssize_t count = ::pread(fd, data.data() + before, want, offset + static_cast<off_t>(before));
        if (count < 0) {
            // The string is cut back to the bytes read, so nothing unread is returned after a
            // retry or carried into a throw.
            data.resize(before);
            if (errno == EINTR) continue;
            throwSystemError(errno, "read", path);
        }
        data.resize(before + static_cast<std::size_t>(count));
        // A count of zero is the end of the file; a file that grew after opening is read past its
        // opened size until then, or until `length`.
        if (count == 0) break;
    }
    return data;
}

void writeAll(int fd, std::string_view contents, const std::string& path) {
    while (!contents.empty()) {
        // write may take only part of the contents, so the loop advances past what it took and
        // retries after EINTR.
        ssize_t count = ::write(fd, contents.data(), contents.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            throwSystemError(errno, "write", path);
        }
        // A write that takes nothing would loop forever, so it is reported as EIO.
        if (count == 0) throwSystemError(EIO, "write", path);
        contents.remove_prefix(static_cast<std::size_t>(count));
    }
}

// Makes a rename in the folder durable. Best effort: some file systems refuse to sync folders.
void syncFolderAt(int folder, const std::string& path) {
    // An empty path means the current folder; a folder that cannot be opened, or a failed fsync,
    // is ignored.
    const Descriptor opened(openAt(folder, path.empty() ? "." : path, O_RDONLY | O_DIRECTORY));
    if (opened.isOpen()) ::fsync(opened.get());
}

// Maps the file-type bits; FIFOs, devices and sockets all come out as other.
EntryKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::regularFile;
    if (S_ISDIR(mode)) return EntryKind::folder;
    if (S_ISLNK(mode)) return EntryKind::symbolicLink;
    return EntryKind::other;
}

}  // namespace

// --- The primitives

std::optional<std::string> readFileRange(const std::string& path, std::uint64_t offset, std::size_t length) {
    // An offset that cannot fit in off_t is refused with EINVAL before the file is opened, because
    // the cast below would overflow.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) throwSystemError(EINVAL, "read", path);
    const std::optional<OpenFile> file = openForReading(path);
    if (!file) return std::nullopt;
    return readUpTo(file->descriptor.get(), path, length, static_cast<off_t>(offset), file->size);
}

std::optional<FileInterface::Status> status(const std::string& path, FollowLinks follow) {
    struct stat status {};
    const bool followed = follow == FollowLinks::yes;
    // stat follows a last link and lstat does not, so a dangling link is missing only when links
    // are followed.
    if ((followed ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0) {
        const int error = errno;
        if (isMissing(error)) return std::nullopt;
        throwSystemError(error, followed ? "stat" : "lstat", path);
    }
    // The mode keeps only the permission, set-id and sticky bits. The modification time becomes
    // nanoseconds, and the change time milliseconds: a change time of 10 s and 500,000,000 ns
    // gives 10,500.
    return FileInterface::Status{
        .kind = kindOf(status.st_mode),
        .mode = static_cast<mode_t>(status.st_mode & 07777),
        .owner = status.st_uid,
        .version =
            FileVersion{
                .device = static_cast<std::uint64_t>(status.st_dev),
                .inode = static_cast<std::uint64_t>(status.st_ino),
                .size = static_cast<std::uint64_t>(status.st_size),
                .modifiedNanosecondsSince1970 =
                    static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            },
        .changed = Date{static_cast<double>(status.st_ctim.tv_sec) * 1000.0 +
                        static_cast<double>(status.st_ctim.tv_nsec) / 1e6},
    };
}

std::vector<std::string> listFolder(const std::string& path) {
    struct CloseFolder {
        void operator()(DIR* folder) const { ::closedir(folder); }
    };
    // closedir runs through the unique_ptr on every exit, including a throw from readdir.
    std::unique_ptr<DIR, CloseFolder> folder(::opendir(path.c_str()));
    if (!folder) throwSystemError(errno, "opendir", path);
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on error, so errno is cleared first and a
        // nonzero errno afterwards marks the error.
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) {
            if (errno != 0) throwSystemError(errno, "readdir", path);
            break;
        }
        std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    // The entries arrive in the folder's own order and are sorted here, with "." and ".." already
    // left out.
    std::sort(names.begin(), names.end());
    return names;
}

std::string readSymbolicLink(const std::string& path) {
    int error = 0;
    std::optional<std::string> target = SystemCall::readLinkAt(AT_FDCWD, path, error);
    // readLinkAt reports failure by leaving the optional empty and setting `error`.
    if (!target) throwSystemError(error, "readlink", path);
    return std::move(*target);
}

std::optional<std::string> realPath(const std::string& path) {
    struct Free {
        void operator()(char* text) const { std::free(text); }
    };
    // realpath with a null buffer allocates the result with malloc, which the deleter frees.
    std::unique_ptr<char, Free> resolved(::realpath(path.c_str(), nullptr));
    // Every failure, missing or otherwise, gives nothing, and the reason is not kept.
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

void createDirectory(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) != 0) throwSystemError(errno, "mkdir", path);
    // mkdir narrows the mode by the umask; the folder must have exactly the mode asked for.
    const Descriptor folder(openAt(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    if (!folder.isOpen() || ::fchmod(folder.get(), mode) != 0) throwSystemError(errno, "chmod", path);
}

namespace {

// createFileExclusively of `name` in `folder` (a descriptor, or AT_FDCWD for a path).
void createExclusively(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                       const std::string& path) {
    // O_EXCL never follows a link, so nothing outside the folder can be written through one.
    Descriptor file(
        openAt(folder, name, O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_NOCTTY, mode ? (*mode & 07777) : 0666));
    if (!file.isOpen()) throwSystemError(errno, "open", path);
    try {
        // The umask may have narrowed the requested mode.
        if (mode && ::fchmod(file.get(), *mode & 07777) != 0) throwSystemError(errno, "chmod", path);
        writeAll(file.get(), contents, path);
        // fsync comes before close, so the contents are on disk before any caller renames or links
        // the file into place.
        if (::fsync(file.get()) != 0) throwSystemError(errno, "fsync", path);
        // release hands the descriptor to close here, and EINTR from close is not counted as a
        // failure.
        if (::close(file.release()) != 0 && errno != EINTR) throwSystemError(errno, "close", path);
    } catch (...) {
        ::unlinkat(folder, name.c_str(), 0);
        throw;
    }
}

// A name that stays in its folder: not empty, not "." or "..", without "/".
void checkNameInFolder(const std::string& name, const std::string& path) {
    // These checks keep a name inside the folder descriptor it is used with: "" is ENOENT, "." or
    // ".." is EISDIR, and "a/b" is EINVAL.
    if (name.empty()) throwSystemError(ENOENT, "write", path);
    if (name == "." || name == "..") throwSystemError(EISDIR, "write", path);
    if (name.find('/') != std::string::npos) throwSystemError(EINVAL, "write", path);
}

}  // namespace

void createFileExclusively(const std::string& path, std::string_view contents, std::optional<mode_t> mode) {
    createExclusively(AT_FDCWD, path, contents, mode, path);
}

void renameFile(const std::string& from, const std::string& to) {
    // The error is reported against `to`, the name the caller is writing.
    if (::rename(from.c_str(), to.c_str()) != 0) throwSystemError(errno, "rename", to);
}

void exchangeFiles(const std::string& first, const std::string& second) {
    // renameat2 with RENAME_EXCHANGE swaps both names in one step; a file system without it fails
    // and cannotExchange recognizes that error.
    if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0)
        throwSystemError(errno, "exchange", second);
}

void linkFile(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) throwSystemError(errno, "link", to);
}

void removeFile(const std::string& path) {
    // A missing file counts as removed.
    if (::unlink(path.c_str()) != 0 && !isMissing(errno)) throwSystemError(errno, "remove", path);
}

void removeFolder(const std::string& path) {
    if (::rmdir(path.c_str()) == 0) return;
    const int error = errno;
    // ENOENT here means the folder is gone, which is no error.
    if (error == ENOENT) return;
    // ENOTDIR is missing only where something above is no folder: an entry that is none is kept.
    struct stat entry {};
    // For "f/x", where f is a file, lstat also fails as missing, so the call returns; for "f"
    // itself lstat succeeds and ENOTDIR is thrown.
    if (error == ENOTDIR && ::lstat(path.c_str(), &entry) != 0 && isMissing(errno)) return;
    throwSystemError(error, "remove", path);
}

void setFileMode(const std::string& path, mode_t mode) {
    // chmod follows links, and the mode is cut to its low twelve bits.
    if (::chmod(path.c_str(), mode & 07777) != 0) throwSystemError(errno, "chmod", path);
}

void syncFolder(const std::string& path) { syncFolderAt(AT_FDCWD, path); }

}  // namespace corvane::FileSystem

namespace corvane {

namespace {

// The real file system as a FileInterface: each primitive is the FileSystem function of its name.
class RealFileInterface final : public FileInterface {
public:
    // Each member forwards straight to the FileSystem function of its name and keeps no state of
    // its own.
    std::optional<std::string> readFileRange(const std::string& path, std::uint64_t offset,
                                             std::size_t length) const override {
        return FileSystem::readFileRange(path, offset, length);
    }
    std::optional<Status> status(const std::string& path, FollowLinks follow) const override {
        return FileSystem::status(path, follow);
    }
    std::vector<std::string> listFolder(const std::string& path) const override { return FileSystem::listFolder(path); }
    std::string readSymbolicLink(const std::string& path) const override { return FileSystem::readSymbolicLink(path); }
    std::optional<std::string> realPath(const std::string& path) const override { return FileSystem::realPath(path); }

    void createDirectory(const std::string& path, mode_t mode) override { FileSystem::createDirectory(path, mode); }
    void createFileExclusively(const std::string& path, std::string_view contents,
                               std::optional<mode_t> mode) override {
        FileSystem::createFileExclusively(path, contents, mode);
    }
    void renameFile(const std::string& from, const std::string& to) override { FileSystem::renameFile(from, to); }
    void exchangeFiles(const std::string& first, const std::string& second) override {
        FileSystem::exchangeFiles(first, second);
    }
    void linkFile(const std::string& from, const std::string& to) override { FileSystem::linkFile(from, to); }
    void removeFile(const std::string& path) override { FileSystem::removeFile(path); }
    void removeFolder(const std::string& path) override { FileSystem::removeFolder(path); }
    void setFileMode(const std::string& path, mode_t mode) override { FileSystem::setFileMode(path, mode); }
    void syncFolder(const std::string& path) override { FileSystem::syncFolder(path); }
};

}  // namespace

FileInterface& FileInterface::real() {
    // Never destroyed: the FileSystem functions below are built on it, and may run in the
    // destructors of static objects after it would have been.
    static RealFileInterface* const files = new RealFileInterface;
    return *files;
}

}  // namespace corvane

namespace corvane::FileSystem {

// --- Built on the primitives

std::optional<std::string> readFile(const std::string& path) { return FileInterface::real().readFile(path); }

// Goes straight to the primitive from offset 0, not through real().
std::optional<std::string> readFilePrefix(const std::string& path, std::size_t length) {
    return readFileRange(path, 0, length);
}

// These forward to the shared real() object, so the FileInterface bodies run over the primitives
// above; the questions there never throw.
std::optional<std::uint64_t> fileSize(const std::string& path) { return FileInterface::real().fileSize(path); }

bool fileExists(const std::string& path) { return FileInterface::real().fileExists(path); }

bool isDirectory(const std::string& path) { return FileInterface::real().isDirectory(path); }

bool isRegularFile(const std::string& path) { return FileInterface::real().isRegularFile(path); }

bool isSymbolicLink(const std::string& path) { return FileInterface::real().isSymbolicLink(path); }

std::optional<mode_t> fileMode(const std::string& path) { return FileInterface::real().fileMode(path); }

std::optional<EntryKind> entryKind(const std::string& path) { return FileInterface::real().entryKind(path); }

std::optional<FileVersion> fileVersion(const std::string& path) { return FileInterface::real().fileVersion(path); }

std::optional<Date> changeTime(const std::string& path) { return FileInterface::real().changeTime(path); }

void createDirectories(const std::string& path, mode_t mode) { FileInterface::real().createDirectories(path, mode); }

void writeFileAtomically(const std::string& path, std::string_view contents, std::optional<mode_t> mode) {
    FileInterface::real().writeFileAtomically(path, contents, mode);
}

bool writeFileIfAbsent(const std::string& path, std::string_view contents, std::optional<mode_t> mode) {
    return FileInterface::real().writeFileIfAbsent(path, contents, mode);
}

void removeTree(const std::string& path) { FileInterface::real().removeTree(path); }

bool copyFileIfAbsent(const std::string& from, const std::string& to) {
    return FileInterface::real().copyFileIfAbsent(from, to);
}

// --- Within an open folder

void createFileExclusivelyAt(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                             const std::string& path) {
    // The name must stay inside `folder`; `path` is used only in error messages.
    checkNameInFolder(name, path);
    createExclusively(folder, name, contents, mode, path);
}

namespace {

// Writes the contents to a new temporary file in `folder`, runs `beforeNaming`, and gives back
// the temporary file's name; nothing is left behind when either fails.
std::string writeTemporaryIn(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                             const std::string& path, const std::function<void()>& beforeNaming) {
    checkNameInFolder(name, path);
    // Candidates are bare names inside `folder`; each error names the candidate joined to the
    // parent of `path`.
    const std::string temporary = TemporaryFile::createBeside(name, [&](const std::string& candidate) {
        createExclusively(folder, candidate, contents, mode, Path::join(Path::parent(path), candidate));
    });
    try {
        // The hook runs after the temporary file is written and flushed and before it takes its
        // name; if it throws, the temporary is unlinked and the exception passes on.
        if (beforeNaming) beforeNaming();
    } catch (...) {
        ::unlinkat(folder, temporary.c_str(), 0);
        throw;
    }
    return temporary;
}

}  // namespace

void writeFileAtomicallyAt(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                           const std::string& path, const std::function<void()>& beforeNaming) {
    const std::string temporary = writeTemporaryIn(folder, name, contents, mode, path, beforeNaming);
    // Both names are in the same folder, so the rename replaces `name` in one step; on failure the
    // temporary is unlinked and the saved errno is reported against `path`.
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        throwSystemError(error, "rename", path);
    }
    // "." opened relative to the folder descriptor is that folder itself, so its new entry is
    // synced.
    syncFolderAt(folder, ".");
}

bool writeFileIfAbsentAt(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                         const std::string& path, const std::function<void()>& beforeNaming) {
    const std::string temporary = writeTemporaryIn(folder, name, contents, mode, path, beforeNaming);
    // linkat with flags 0 does not follow a link at the temporary name, and it fails with EEXIST
    // when anything is at `name`.
    const int linked = ::linkat(folder, temporary.c_str(), folder, name.c_str(), 0);
    // errno is saved before unlinkat, which may overwrite it.
    const int error = errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    if (linked != 0) {
        // Something already at `name` is the normal false answer; any other failure throws.
        if (error == EEXIST) return false;
        throwSystemError(error, "link", path);
    }
    // On success the file remains under `name` alone, and the folder is synced to make that name
    // durable.
    syncFolderAt(folder, ".");
    return true;
}

}  // namespace corvane::FileSystem
