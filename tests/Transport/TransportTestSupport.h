// Small helpers for tests that talk over real Unix-domain sockets: a raw peer, clocks that move
// only when read, and counts of open descriptors and threads.
#pragma once

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/Date.h"
#include "Foundation/SystemCall.h"
#include "Model/BridgeCodec.h"
#include "Model/BridgeEnvelope.h"

namespace corvane::testsupport {

inline sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("path too long for a test socket");
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

// Connects a plain stream socket; errno is left set and an empty Descriptor returned on failure.
inline Descriptor connectTo(const std::string& path) {
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = addressOf(path);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int code = errno;
        fd.reset();
        errno = code;
    }
    return fd;
}

// A listening socket that the test drives by hand.
inline Descriptor listenAt(const std::string& path, int backlog = 16) {
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = addressOf(path);
    ::unlink(path.c_str());
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), backlog) != 0)
        throw std::runtime_error(std::string("cannot listen: ") + std::strerror(errno));
    return fd;
}

inline bool sendText(int fd, std::string_view text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::send(fd, text.data() + written, text.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Everything the peer sends until it ends the connection.
inline std::string readToEnd(int fd) {
    std::string text;
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

// Reads until `count` newline bytes have arrived (or the peer ends); gives what was read.
inline std::string readLines(int fd, std::size_t count) {
    std::string text;
    char c;
    std::size_t seen = 0;
    while (seen < count) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.push_back(c);
        if (c == '\n') ++seen;
    }
    return text;
}

inline std::string lineOf(const BridgeEnvelope& envelope) {
    const Bytes line = BridgeCodec::encodeLine(envelope);
    return std::string(line.begin(), line.end());
}

// A clock that moves forward by `step` each time it is read, so a wait that reads it sees its
// time run out without the test waiting.
class SteppingClock final : public Clock {
public:
    SteppingClock(Date start, double stepSeconds) : start_(start), step_(stepSeconds) {}
    Date now() const override { return start_.addingSeconds(step_ * static_cast<double>(reads_++)); }
    int reads() const { return reads_; }

private:
    Date start_;
    double step_;
    mutable std::atomic<int> reads_{0};
};

// The number of descriptors this process has open.
inline int openDescriptorCount() {
    int count = 0;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(folder);
    return count - 1;  // the listing's own descriptor
}

// The number of threads this process runs.
inline int threadCount() {
    int count = 0;
    DIR* folder = ::opendir("/proc/self/task");
    if (folder == nullptr) return -1;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(folder);
    return count;
}

}  // namespace corvane::testsupport
