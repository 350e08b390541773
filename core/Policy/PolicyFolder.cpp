#include "Policy/PolicyFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "Foundation/FileSystem.h"
#include "Foundation/Path.h"
#include "Foundation/SystemCall.h"
#include "Foundation/SystemError.h"
#include "Policy/PolicyFile.h"
#include "Policy/PolicyFileAccess.h"

namespace corvane {

namespace {

using namespace PolicyFileAccess;

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;

// The text of the link `name` in `folder`; nothing when no link is there (any more).
std::optional<std::string> readLinkAt(int folder, const std::string& name, const std::string& path) {
    int error = 0;
    std::optional<std::string> target = SystemCall::readLinkAt(folder, name, error);
    if (!target && error != EINVAL && !isMissing(error)) throwSystemError(error, "readlink", path);
    return target;
}

}  // namespace

PolicyFolder::PolicyFolder(std::string path, std::optional<uid_t> checkedFor, Hook beforeWrite)
    : path_(std::move(path)), checkedFor_(checkedFor), beforeWrite_(std::move(beforeWrite)) {}

int PolicyFolder::keep(int descriptor) {
    Descriptor kept(descriptor);
    if (kept.isOpen()) descriptors_.push_back(std::move(kept));  // closed again when that fails
    return descriptor;
}

std::optional<PolicyFolder> PolicyFolder::openGlobal(const std::string& path, bool create, Hook beforeWrite) {
    PolicyFolder folder(path, std::nullopt, std::move(beforeWrite));
    const std::string folderPath = folderOf(path);
    if (create) FileSystem::createDirectories(Path::parent(path), 0700);
    const int opened = openAt(AT_FDCWD, folderPath, O_PATH | O_DIRECTORY);
    const int error = errno;
    folder.folder_ = folder.keep(opened);
    if (folder.folder_ < 0) {
        if (isMissing(error)) return std::nullopt;
        throwSystemError(error, "open", folderPath);
    }
    folder.name_ = Path::lastComponent(path);
    return folder;
}

std::optional<PolicyFolder> PolicyFolder::openProject(const std::string& path, uid_t user, bool create,
                                                      Hook beforeWrite) {
    PolicyFolder folder(path, user, std::move(beforeWrite));
    const std::string folderPath = folderOf(path);
    const std::string rootPath = folderOf(folderPath);
    const std::string name = Path::lastComponent(folderPath);
    if (create) FileSystem::createDirectories(Path::parent(folderPath), 0700);
    const int root = openAt(AT_FDCWD, rootPath, O_PATH | O_DIRECTORY);
    const int rootError = errno;
    folder.root_ = folder.keep(root);
    if (folder.root_ < 0) {
        if (isMissing(rootError)) return std::nullopt;
        throwSystemError(rootError, "open", rootPath);
    }

    // The entry at the folder's name, whatever it is: a link there is not followed yet. A folder
    // made by someone else between a look that found nothing and mkdir is looked at again.
    for (int look = 0; folder.folder_ < 0; ++look) {
        const int entry = openAt(folder.root_, name, O_PATH | O_NOFOLLOW);
        const int error = errno;
        if (folder.keep(entry) < 0) {
            if (!isMissing(error)) throwSystemError(error, "open", folderPath);
            if (!create) return std::nullopt;
            if (::mkdirat(folder.root_, name.c_str(), 0700) != 0) {
                if (errno == EEXIST && look == 0) continue;
                throwSystemError(errno, "mkdir", folderPath);
            }
            // mkdir narrows the mode by the umask; the folder must be private.
            const int made = folder.keep(openAt(folder.root_, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
            if (made < 0) throwSystemError(errno, "open", folderPath);
            if (::fchmod(made, 0700) != 0) throwSystemError(errno, "chmod", folderPath);
            folder.folder_ = made;
            break;
        }
        const struct stat status = statusOf(entry, folderPath);
        if (S_ISDIR(status.st_mode)) {
            folder.folder_ = entry;
        } else if (S_ISLNK(status.st_mode)) {
            folder.folder_ = folder.keep(PolicyFile::followFolderLink(folder.root_, rootPath, folderPath, user));
            folder.throughLink_ = true;
        }
        // A file in the folder's place, or a link that leads to no folder: no policy below it.
        if (folder.folder_ < 0) {
            if (create) throwSystemError(ENOTDIR, "mkdir", folderPath);
            return std::nullopt;
        }
    }

    const struct stat status = statusOf(folder.folder_, folderPath);
    PolicyFile::checkTrusted(status, user, folderPath, true);
    folder.folderDevice_ = status.st_dev;
    folder.folderInode_ = status.st_ino;
    folder.name_ = Path::lastComponent(path);
    return folder;
}

std::optional<std::string> PolicyFolder::readText() {
    int folder = folder_;
    std::string name = name_;
    for (int links = 0;; ++links) {
        // Opened without blocking, so a FIFO put where the file belongs cannot hang the editor.
        Descriptor fd(openAt(folder, name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
        const int error = errno;
        if (fd.isOpen()) {
            const struct stat status = statusOf(fd.get(), path_);
            const PolicyFile file(path_, std::move(fd), status);
            if (S_ISDIR(status.st_mode)) throwSystemError(EISDIR, "read", path_);
            if (!S_ISREG(status.st_mode)) throwSystemError(EINVAL, "open", path_);
            if (checkedFor_) PolicyFile::checkTrusted(status, *checkedFor_, path_, false);
            std::string text = file.readText();
            fileFolder_ = folder;
            fileName_ = name;
            fileMode_ = status.st_mode & 07777;
            return text;
        }
        if (isMissing(error)) {
            // A link that leads nowhere stands for a policy out of reach, not for no policy.
            if (links > 0) throwSystemError(ENOENT, "read", path_);
            return std::nullopt;
        }
        if (error != ELOOP) throwSystemError(error, "open", path_);

        // A link.
        if (links == kMostLinks) throwSystemError(ELOOP, "open", path_);
        const std::optional<std::string> target = readLinkAt(folder, name, path_);
        if (!target) continue;  // changed meanwhile: looked at again
        if (target->find('/') == std::string::npos) {
            name = *target;  // another name in the same folder
            continue;
        }
        if (checkedFor_) {
            // Out of a project's folder, the file would be replaced in a place no check covers.
            struct stat reached {};
            if (::fstatat(folder, name.c_str(), &reached, 0) != 0 && isMissing(errno)) {
                throwSystemError(ENOENT, "read", path_);
            }
            throw UntrustedPolicyFile(path_, false, UntrustedPolicyFile::Reason::linkOutOfFolder, reached.st_uid,
                                      reached.st_mode);
        }
        const std::string targetFolder = Path::parent(*target);
        const int next = openAt(folder, targetFolder.empty() ? "." : targetFolder, O_PATH | O_DIRECTORY);
        const int nextError = errno;
        if (keep(next) < 0) {
            if (isMissing(nextError)) throwSystemError(ENOENT, "read", path_);
            throwSystemError(nextError, "open", path_);
        }
        folder = next;
        name = Path::lastComponent(*target);
    }
}

void PolicyFolder::replace(std::string_view text) {
    if (fileFolder_ < 0) throwSystemError(ENOENT, "write", path_);
    FileSystem::writeFileAtomicallyAt(fileFolder_, fileName_, text, fileMode_, path_, [this] { beforeNaming(); });
}

bool PolicyFolder::createIfAbsent(std::string_view text, std::optional<mode_t> mode) {
    struct stat entry {};
    if (::fstatat(folder_, name_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) return false;
    return FileSystem::writeFileIfAbsentAt(folder_, name_, text, mode, path_, [this] { beforeNaming(); });
}

void PolicyFolder::beforeNaming() const {
    if (beforeWrite_) beforeWrite_();
    if (!checkedFor_) return;
    // The project's ".corvane" must still be the folder checked: else what is written would not
    // be the project's policy, and the rule would not be read.
    const std::string folderPath = folderOf(path_);
    struct stat now {};
    const bool same =
        ::fstatat(root_, Path::lastComponent(folderPath).c_str(), &now, throughLink_ ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(now.st_mode) && now.st_dev == folderDevice_ && now.st_ino == folderInode_;
    if (!same) {
        throw UntrustedPolicyFile(folderPath, true, UntrustedPolicyFile::Reason::replacedDuringEdit, now.st_uid,
                                  now.st_mode);
    }
}

}  // namespace corvane
