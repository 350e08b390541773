// The small steps of the system's file calls, written once for every caller: a descriptor that
// closes itself, open and readlink as they are best called, fstat that throws, and the one test
// of "nothing is there". Errors are made by throwSystemError (SystemError.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

namespace corvane {

// An open descriptor, closed when its owner ends; moved, never copied. -1 holds none.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Hands the descriptor over, no longer closing it.
    int release() { return std::exchange(fd_, -1); }
    // Closes the descriptor held (a failing close is not reported) and holds `fd` instead.
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

namespace SystemCall {

// Whether an error of open, stat or readlink says that nothing is at the path: ENOENT, or
// ENOTDIR (something on the way to it is no folder).
constexpr bool isMissing(int error) { return error == ENOENT || error == ENOTDIR; }

// openat() with O_CLOEXEC added, tried again when a signal interrupts it; `folder` is an open
// folder or AT_FDCWD. The new descriptor, or -1 with errno set.
int openAt(int folder, const std::string& path, int flags, mode_t mode = 0);

// The destination text of the link at `path` (in `folder`, or AT_FDCWD), however long. Nothing
// when readlink fails, with its errno in `error` (EINVAL: something is there, but no link).
std::optional<std::string> readLinkAt(int folder, const std::string& path, int& error);

// fstat() of an open descriptor; a failure is thrown as SystemError "stat" on `path`.
struct stat statusOf(int fd, const std::string& path);

}  // namespace SystemCall

}  // namespace corvane
