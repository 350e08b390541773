#include "Foundation/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <utility>

#include "Foundation/Path.h"
#include "Foundation/SystemCall.h"

namespace corvane::FileSystem {

namespace {

using SystemCall::isMissing;
using SystemCall::openAt;

// A descriptor open for reading, or nothing when the file is missing.
std::optional<Descriptor> openForReading(const std::string& path) {
    // Opened without blocking, so a FIFO put where a file belongs cannot hang the reader; only
    // regular files (and folders, whose read fails with EISDIR) are read.
    Descriptor file(openAt(AT_FDCWD, path, O_RDONLY | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen()) {
        const int error = errno;
        if (isMissing(error)) return std::nullopt;
        throwSystemError(error, "open", path);
    }
    const struct stat status = SystemCall::statusOf(file.get(), path);
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) throwSystemError(EINVAL, "open", path);
    return file;
}

// Reads up to `length` bytes at `offset` (or from the current position when offset is
// negative) until the end of the file.
std::string readUpTo(int fd, const std::string& path, std::size_t length, off_t offset) {
    std::string data;
    std::size_t chunk = std::min<std::size_t>(length, 1 << 16);
    while (data.size() < length) {
        std::size_t before = data.size();
        std::size_t want = std::min(chunk, length - before);
        data.resize(before + want);
        ssize_t count = offset >= 0 ? ::pread(fd, data.data() + before, want, offset + static_cast<off_t>(before))
                                    : ::read(fd, data.data() + before, want);
        if (count < 0) {
            data.resize(before);
            if (errno == EINTR) continue;
            throwSystemError(errno, "read", path);
        }
        data.resize(before + static_cast<std::size_t>(count));
        if (count == 0) break;
    }
    return data;
}

void writeAll(int fd, std::string_view contents, const std::string& path) {
    while (!contents.empty()) {
        ssize_t count = ::write(fd, contents.data(), contents.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            throwSystemError(errno, "write", path);
        }
        if (count == 0) throwSystemError(EIO, "write", path);
        contents.remove_prefix(static_cast<std::size_t>(count));
    }
}

// Makes a rename in the folder durable. Best effort: some file systems refuse to sync folders.
void syncFolderAt(int folder, const std::string& path) {
    const Descriptor opened(openAt(folder, path.empty() ? "." : path, O_RDONLY | O_DIRECTORY));
    if (opened.isOpen()) ::fsync(opened.get());
}

void syncFolder(const std::string& folder) { syncFolderAt(AT_FDCWD, folder); }

std::string temporaryPathBeside(const std::string& path) {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string name = Path::lastComponent(path);
    // Leaves room for the suffix within the usual 255-byte limit of a file name.
    if (name.size() > 200) name.resize(200);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(generator()));
    return Path::join(Path::parent(path), "." + name + suffix);
}

void createOneDirectory(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) == 0) {
        // mkdir narrows the mode by the umask; the folder must have exactly the mode asked for.
        const Descriptor folder(openAt(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
        if (!folder.isOpen() || ::fchmod(folder.get(), mode) != 0) throwSystemError(errno, "chmod", path);
        return;
    }
    int error = errno;
    if (error == EEXIST) {
        if (isDirectory(path)) return;
        throwSystemError(ENOTDIR, "mkdir", path);
    }
    throwSystemError(error, "mkdir", path);
}

}  // namespace

std::optional<std::string> readFile(const std::string& path) {
    const std::optional<Descriptor> file = openForReading(path);
    if (!file) return std::nullopt;
    std::string data;
    struct stat status {};
    if (::fstat(file->get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        data.reserve(static_cast<std::size_t>(status.st_size));
    for (;;) {
        std::string chunk = readUpTo(file->get(), path, 1 << 16, -1);
        if (chunk.empty()) break;
        data += chunk;
    }
    return data;
}

std::optional<std::string> readFileRange(const std::string& path, std::uint64_t offset, std::size_t length) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) throwSystemError(EINVAL, "read", path);
    const std::optional<Descriptor> file = openForReading(path);
    if (!file) return std::nullopt;
    return readUpTo(file->get(), path, length, static_cast<off_t>(offset));
}

std::optional<std::string> readFilePrefix(const std::string& path, std::size_t length) {
    return readFileRange(path, 0, length);
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        int error = errno;
        if (isMissing(error)) return std::nullopt;
        throwSystemError(error, "stat", path);
    }
    return static_cast<std::uint64_t>(status.st_size);
}

bool fileExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isSymbolicLink(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::optional<mode_t> fileMode(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status.st_mode & 07777;
}

std::optional<EntryKind> entryKind(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        const int error = errno;
        if (isMissing(error)) return std::nullopt;
        throwSystemError(error, "lstat", path);
    }
    if (S_ISREG(status.st_mode)) return EntryKind::regularFile;
    if (S_ISDIR(status.st_mode)) return EntryKind::folder;
    if (S_ISLNK(status.st_mode)) return EntryKind::symbolicLink;
    return EntryKind::other;
}

std::optional<FileVersion> fileVersion(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileVersion{
        .device = static_cast<std::uint64_t>(status.st_dev),
        .inode = static_cast<std::uint64_t>(status.st_ino),
        .size = static_cast<std::uint64_t>(status.st_size),
        .modifiedNanosecondsSince1970 =
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
    };
}

std::optional<Date> changeTime(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return Date{static_cast<double>(status.st_ctim.tv_sec) * 1000.0 +
                static_cast<double>(status.st_ctim.tv_nsec) / 1e6};
}

void createDirectories(const std::string& path, mode_t mode) {
    if (path.empty() || isDirectory(path)) return;
    std::size_t position = 0;
    while (position < path.size()) {
        std::size_t slash = path.find('/', position);
        std::size_t end = slash == std::string::npos ? path.size() : slash;
        std::string_view component(path.data() + position, end - position);
        // "." and ".." exist whenever the folder holding them does.
        if (!component.empty() && component != "." && component != "..") createOneDirectory(path.substr(0, end), mode);
        position = end + 1;
    }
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
        if (::fsync(file.get()) != 0) throwSystemError(errno, "fsync", path);
        if (::close(file.release()) != 0 && errno != EINTR) throwSystemError(errno, "close", path);
    } catch (...) {
        ::unlinkat(folder, name.c_str(), 0);
        throw;
    }
}

// A name that stays in its folder: not empty, not "." or "..", without "/".
void checkNameInFolder(const std::string& name, const std::string& path) {
    if (name.empty()) throwSystemError(ENOENT, "write", path);
    if (name == "." || name == "..") throwSystemError(EISDIR, "write", path);
    if (name.find('/') != std::string::npos) throwSystemError(EINVAL, "write", path);
}

}  // namespace

void createFileExclusively(const std::string& path, std::string_view contents, std::optional<mode_t> mode) {
    createExclusively(AT_FDCWD, path, contents, mode, path);
}

void createFileExclusivelyAt(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                             const std::string& path) {
    checkNameInFolder(name, path);
    createExclusively(folder, name, contents, mode, path);
}

namespace {

// Makes a new file beside `path` under a temporary name with `create`, which must fail with
// EEXIST when the name is taken; gives back its path.
template <class Create>
std::string createTemporaryBeside(const std::string& path, Create create) {
    for (int attempt = 0;; ++attempt) {
        std::string temporary = temporaryPathBeside(path);
        try {
            create(temporary);
            return temporary;
        } catch (const SystemError& error) {
            // Another writer's temporary file with the same name: draw another.
            if (error.code != EEXIST || attempt >= 8) throw;
        }
    }
}

// Writes the contents to a new temporary file beside `path` (creating missing folders 0700) and
// gives back its path.
std::string writeTemporaryBeside(const std::string& path, std::string_view contents, std::optional<mode_t> mode) {
    if (path.empty()) throwSystemError(ENOENT, "write", path);
    const std::string name = Path::lastComponent(path);
    if (name == "/" || name == "." || name == "..") throwSystemError(EISDIR, "write", path);
    createDirectories(Path::parent(path), 0700);
    return createTemporaryBeside(
        path, [&](const std::string& temporary) { createFileExclusively(temporary, contents, mode); });
}

// Names the finished temporary file `path` only when nothing is there, in one step, and drops
// the temporary name; false when something was there.
bool linkIntoPlace(const std::string& temporary, const std::string& path) {
    const int linked = ::link(temporary.c_str(), path.c_str());
    const int error = errno;
    ::unlink(temporary.c_str());
    if (linked != 0) {
        if (error == EEXIST) return false;
        throwSystemError(error, "link", path);
    }
    syncFolder(Path::parent(path));
    return true;
}

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view contents, std::optional<mode_t> mode) {
    const std::string temporary = writeTemporaryBeside(path, contents, mode);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        throwSystemError(error, "rename", path);
    }
    syncFolder(Path::parent(path));
}

bool writeFileIfAbsent(const std::string& path, std::string_view contents, std::optional<mode_t> mode) {
    return linkIntoPlace(writeTemporaryBeside(path, contents, mode), path);
}

namespace {

// Writes the contents to a new temporary file in `folder`, runs `beforeNaming`, and gives back
// the temporary file's name; nothing is left behind when either fails.
std::string writeTemporaryIn(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                             const std::string& path, const std::function<void()>& beforeNaming) {
    checkNameInFolder(name, path);
    const std::string temporary = createTemporaryBeside(name, [&](const std::string& candidate) {
        createExclusively(folder, candidate, contents, mode, Path::join(Path::parent(path), candidate));
    });
    try {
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
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        throwSystemError(error, "rename", path);
    }
    syncFolderAt(folder, ".");
}

bool writeFileIfAbsentAt(int folder, const std::string& name, std::string_view contents, std::optional<mode_t> mode,
                         const std::string& path, const std::function<void()>& beforeNaming) {
    const std::string temporary = writeTemporaryIn(folder, name, contents, mode, path, beforeNaming);
    const int linked = ::linkat(folder, temporary.c_str(), folder, name.c_str(), 0);
    const int error = errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    if (linked != 0) {
        if (error == EEXIST) return false;
        throwSystemError(error, "link", path);
    }
    syncFolderAt(folder, ".");
    return true;
}

void renameFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) throwSystemError(errno, "rename", to);
}

void removeFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && !isMissing(errno)) throwSystemError(errno, "remove", path);
}

void removeTree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) throwSystemError(error.value(), "remove", path);
}

void setFileMode(const std::string& path, mode_t mode) {
    if (::chmod(path.c_str(), mode & 07777) != 0) throwSystemError(errno, "chmod", path);
}

void copyFile(const std::string& from, const std::string& to) {
    const std::optional<Descriptor> source = openForReading(from);
    if (!source) throwSystemError(ENOENT, "open", from);
    const struct stat status = SystemCall::statusOf(source->get(), from);
    if (!S_ISREG(status.st_mode)) throwSystemError(S_ISDIR(status.st_mode) ? EISDIR : EINVAL, "copy", from);
    const mode_t mode = status.st_mode & 07777;

    Descriptor destination(openAt(AT_FDCWD, to, O_CREAT | O_EXCL | O_WRONLY | O_NOCTTY, mode));
    if (!destination.isOpen()) throwSystemError(errno, "open", to);
    try {
        if (::fchmod(destination.get(), mode) != 0) throwSystemError(errno, "chmod", to);
        for (;;) {
            std::string chunk = readUpTo(source->get(), from, 1 << 16, -1);
            if (chunk.empty()) break;
            writeAll(destination.get(), chunk, to);
        }
        // The copy is renamed into place by callers; it must be on disk before that.
        if (::fsync(destination.get()) != 0) throwSystemError(errno, "fsync", to);
        if (::close(destination.release()) != 0 && errno != EINTR) throwSystemError(errno, "close", to);
    } catch (...) {
        ::unlink(to.c_str());
        throw;
    }
}

bool copyFileIfAbsent(const std::string& from, const std::string& to) {
    const std::string temporary = createTemporaryBeside(to, [&](const std::string& name) { copyFile(from, name); });
    return linkIntoPlace(temporary, to);
}

std::string readSymbolicLink(const std::string& path) {
    int error = 0;
    std::optional<std::string> target = SystemCall::readLinkAt(AT_FDCWD, path, error);
    if (!target) throwSystemError(error, "readlink", path);
    return std::move(*target);
}

std::optional<std::string> realPath(const std::string& path) {
    struct Free {
        void operator()(char* text) const { std::free(text); }
    };
    std::unique_ptr<char, Free> resolved(::realpath(path.c_str(), nullptr));
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

std::vector<std::string> listFolder(const std::string& path) {
    struct CloseFolder {
        void operator()(DIR* folder) const { ::closedir(folder); }
    };
    std::unique_ptr<DIR, CloseFolder> folder(::opendir(path.c_str()));
    if (!folder) throwSystemError(errno, "opendir", path);
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) {
            if (errno != 0) throwSystemError(errno, "readdir", path);
            break;
        }
        std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace corvane::FileSystem
