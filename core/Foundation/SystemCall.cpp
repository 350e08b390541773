#include "Foundation/SystemCall.h"

#include <fcntl.h>
#include <unistd.h>

#include "Foundation/SystemError.h"

namespace corvane {

void Descriptor::reset(int fd) {
    // Linux releases the descriptor even when close is interrupted: it is never closed twice.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace SystemCall {

int openAt(int folder, const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::openat(folder, path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::optional<std::string> readLinkAt(int folder, const std::string& path, int& error) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t count = ::readlinkat(folder, path.c_str(), target.data(), target.size());
        if (count < 0) {
            error = errno;
            return std::nullopt;
        }
        if (static_cast<std::size_t>(count) < target.size()) {
            target.resize(static_cast<std::size_t>(count));
            return target;
        }
        // The destination may have been cut to the buffer; try again with more room.
        target.resize(target.size() * 2);
    }
}

struct stat statusOf(int fd, const std::string& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) throwSystemError(errno, "stat", path);
    return status;
}

}  // namespace SystemCall

}  // namespace corvane
