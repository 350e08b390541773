/*
 * Opens policy files and decides whether a project's copy may be trusted, looking only through
 * descriptors it opened itself. openShared finds the ".corvane" folder without following a link at
 * its name (openProjectFolder), and follows such a link only through followFolderLink once the
 * folder holding it passes the trust test. It then checks the folder and the file, each by the
 * status of its own descriptor, before wrapping the file. open reads a path with no trust test. A
 * PolicyFile keeps the status it was opened with, so identity() describes the version opened,
 * while readText reads the descriptor itself.
 */
#include "Policy/PolicyFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "Foundation/Path.h"
#include "Foundation/SystemCall.h"
#include "Foundation/SystemError.h"
#include "Foundation/Text.h"
#include "Policy/PolicyFileAccess.h"

namespace corvane {

namespace {

using namespace PolicyFileAccess;

// Only the permission and special bits are kept (mask 07777), padded to four digits: mode 0100664
// of a regular file prints "0664".
std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The last two reasons return whole sentences; the first three share the closing clause about deny
// rules, e.g. foreignOwner, not a folder, owner 1001 gives "owned by user 1001, not by you or
// root: only its deny rules are used".
std::string describe(const std::string& path, bool folder, UntrustedPolicyFile::Reason reason, uid_t owner,
                     mode_t mode) {
    using Reason = UntrustedPolicyFile::Reason;
    std::string text;
    switch (reason) {
        case Reason::foreignOwner:
            text = (folder ? "its folder " + path + " is owned by user " : "owned by user ") + std::to_string(owner) +
                   ", not by you or root";
            break;
        case Reason::writableByOthers:
            text = "other users can change " + (folder ? "its folder " + path : std::string("it")) + " (mode " +
                   octal(mode) + ")";
            break;
        case Reason::linkInSharedPlace:
            text = "its folder " + path + " is a link in a folder another user can change";
            break;
        case Reason::linkOutOfFolder: return "it is a link out of its folder: edit the file it leads to by hand";
        case Reason::replacedDuringEdit:
            return "its folder " + path + " was replaced during the edit: nothing was written";
    }
    return text + ": only its deny rules are used";
}

}  // namespace

// Ownership is tested before mode, so an entry failing both is reported as foreignOwner. Only
// group and other write bits matter: 0644 passes, 0664 fails as writableByOthers.
void PolicyFile::checkTrusted(const struct stat& status, uid_t user, const std::string& path, bool folder) {
    if (status.st_uid != user && status.st_uid != 0) {
        throw UntrustedPolicyFile(path, folder, UntrustedPolicyFile::Reason::foreignOwner, status.st_uid,
                                  status.st_mode);
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw UntrustedPolicyFile(path, folder, UntrustedPolicyFile::Reason::writableByOthers, status.st_uid,
                                  status.st_mode);
    }
}

// The same test as checkTrusted without throwing, so followFolderLink can report a failing root
// under its own reason.
bool PolicyFile::isTrusted(const struct stat& status, uid_t user) {
    return (status.st_uid == user || status.st_uid == 0) && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

UntrustedPolicyFile::UntrustedPolicyFile(std::string path, bool folder, Reason reason, uid_t owner, mode_t mode)
    : path_(std::move(path)),
      folder_(folder),
      reason_(reason),
      description_(describe(path_, folder, reason, owner, mode)) {}

// Every field must match, times to the nanosecond; a single differing field makes the file count
// as another version.
bool PolicyFile::Identity::operator==(const Identity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

PolicyFile::PolicyFile(std::string path, Descriptor descriptor, const struct stat& status)
    : path_(std::move(path)), descriptor_(std::move(descriptor)), status_(status) {}

namespace {

// The file `name` names in `folder` (a descriptor, or AT_FDCWD), links followed; nothing when
// nothing is there. Opened without blocking, so a FIFO put where the file belongs cannot hang
// the reader.
std::optional<std::pair<Descriptor, struct stat>> openFileIn(int folder, const std::string& name,
                                                             const std::string& path) {
    Descriptor file(openAt(folder, name, O_RDONLY | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen()) {
        const int error = errno;
        // Any error other than a missing entry is thrown, so a file that cannot be opened for
        // another reason is never taken for no policy.
        if (!isMissing(error)) throwSystemError(error, "open", path);
        // A link that leads nowhere stands for a policy out of reach, not for no policy.
        struct stat entry {};
        if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
            throwSystemError(ENOENT, "read", path);
        }
        return std::nullopt;
    }
    // EISDIR is kept apart from other kinds (FIFO, device, socket), which get EINVAL; opened
    // without blocking, a FIFO reaches this test instead of hanging.
    const struct stat status = statusOf(file.get(), path);
    if (S_ISDIR(status.st_mode)) throwSystemError(EISDIR, "read", path);
    if (!S_ISREG(status.st_mode)) throwSystemError(EINVAL, "open", path);
    return std::make_pair(std::move(file), status);
}

}  // namespace

std::optional<PolicyFile> PolicyFile::open(const std::string& path) {
    // With AT_FDCWD a relative path is read in the process's current folder; the path is both the
    // name opened and the one errors report.
    auto opened = openFileIn(AT_FDCWD, path, path);
    if (!opened) return std::nullopt;
    return PolicyFile(path, std::move(opened->first), opened->second);
}

namespace {

// The project's ".corvane" folder, as a descriptor that only names it (nothing is read through
// it but the file inside); -1 when there is none. See PolicyFile::openShared for links.
int openProjectFolder(const std::string& folder, uid_t user) {
    // The entry at the folder's own name, whatever it is: a link there is not followed yet.
    Descriptor entry(openAt(AT_FDCWD, folder, O_PATH | O_NOFOLLOW));
    if (!entry.isOpen()) {
        const int error = errno;
        if (isMissing(error)) return -1;
        throwSystemError(error, "open", folder);
    }
    const struct stat status = statusOf(entry.get(), folder);
    // The descriptor is handed to the caller, who owns it from here on.
    if (S_ISDIR(status.st_mode)) return entry.release();
    if (!S_ISLNK(status.st_mode)) return -1;  // a file where the folder belongs: no policy below it

    // A link: followed only from a root folder no other user can change.
    const std::string root = folderOf(folder);
    const Descriptor rootFolder(openAt(AT_FDCWD, root, O_PATH | O_DIRECTORY));
    if (!rootFolder.isOpen()) throwSystemError(errno, "open", root);
    return PolicyFile::followFolderLink(rootFolder.get(), root, folder, user);
}

}  // namespace

std::optional<PolicyFile> PolicyFile::openShared(const std::string& path, uid_t user) {
    const std::string folderPath = folderOf(path);
    const Descriptor folder(openProjectFolder(folderPath, user));
    // A closed descriptor here stands for -1 from openProjectFolder: no project folder, so no
    // project policy.
    if (!folder.isOpen()) return std::nullopt;
    // The folder is checked before anything inside it is opened, so an untrusted folder throws
    // even when the file is missing.
    checkTrusted(statusOf(folder.get(), folderPath), user, folderPath, true);

    // The file is opened by its last name relative to the folder descriptor, so a rename of the
    // folder's path after this point cannot redirect the read.
    auto file = openFileIn(folder.get(), Path::lastComponent(path), path);
    if (!file) return std::nullopt;
    checkTrusted(file->second, user, path, false);
    return PolicyFile(path, std::move(file->first), file->second);
}

int PolicyFile::followFolderLink(int root, const std::string& rootPath, const std::string& folderPath, uid_t user) {
    const struct stat rootStatus = statusOf(root, rootPath);
    if (!isTrusted(rootStatus, user)) {
        throw UntrustedPolicyFile(folderPath, true, UntrustedPolicyFile::Reason::linkInSharedPlace, rootStatus.st_uid,
                                  rootStatus.st_mode);
    }
    // Without O_NOFOLLOW the link is followed; O_DIRECTORY makes the open fail unless it leads to
    // a folder.
    const int followed = openAt(root, Path::lastComponent(folderPath), O_PATH | O_DIRECTORY);
    if (followed < 0) {
        const int error = errno;
        if (isMissing(error)) return -1;  // a link that leads to no folder, as no folder
        throwSystemError(error, "open", folderPath);
    }
    return followed;
}

PolicyFile::Identity PolicyFile::identity() const {
    // Taken from the status captured when the file was opened, not a fresh look, so a later edit
    // does not change this identity.
    return Identity{status_.st_dev, status_.st_ino, status_.st_size, status_.st_mtim, status_.st_ctim};
}

std::string PolicyFile::readText() const {
    std::string text;
    constexpr std::size_t chunk = 1 << 16;
    // Grows the text 64 KiB at a time and reads at its current end with pread, so the descriptor's
    // own offset is never used and a file of any size is read until a read returns 0.
    for (;;) {
        const std::size_t before = text.size();
        text.resize(before + chunk);
        const ssize_t count = ::pread(descriptor_.get(), text.data() + before, chunk, static_cast<off_t>(before));
        // errno is saved at once, before resize can disturb it.
        const int error = errno;
        text.resize(before + static_cast<std::size_t>(count > 0 ? count : 0));
        if (count < 0) {
            // An interrupted read is retried at the same offset, the text already trimmed back.
            if (error == EINTR) continue;
            throwSystemError(error, "read", path_);
        }
        if (count == 0) break;
    }
    // Checked only once the whole text is in; EILSEQ is the one read error PolicyFileCache keeps.
    if (!Text::isValidUtf8(text)) throwSystemError(EILSEQ, "read", path_);
    return text;
}

}  // namespace corvane
