// The small steps of the system's file calls that the policy file's reading and its edits share.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "Foundation/Path.h"
#include "Foundation/SystemError.h"

namespace corvane::PolicyFileAccess {

// Whether an error of open or stat says that nothing is at the name.
inline bool isMissing(int error) { return error == ENOENT || error == ENOTDIR; }

// openat() with O_CLOEXEC, tried again when a signal interrupts it; -1 with errno set.
inline int openAt(int folder, const std::string& path, int flags) {
    int fd;
    do {
        fd = ::openat(folder, path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// fstat() of an open descriptor; throws SystemError naming `path`.
inline struct stat statusOf(int fd, const std::string& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) throwSystemError(errno, "stat", path);
    return status;
}

// The folder of a path; "." for a path without one, which the system reads as the current folder.
inline std::string folderOf(const std::string& path) {
    const std::string folder = Path::parent(path);
    return folder.empty() ? "." : folder;
}

}  // namespace corvane::PolicyFileAccess
