#include "Transport/UnixSocketClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <utility>

#include "Model/BridgeCodec.h"
#include "Transport/ClientConnection.h"
#include "Transport/SocketError.h"
#include "Transport/SocketPath.h"

namespace corvane::UnixSocketClient {

namespace {

constexpr std::size_t kReadChunk = 8192;

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// On Linux a blocking connect to a Unix-domain socket whose backlog is full waits for the
// send time-out, so this one option bounds the connect and every later write alike.
void boundBlockingCalls(int fd, double seconds) {
    if (!(seconds > 0)) seconds = 0.001;  // a zero time-out would mean waiting forever
    seconds = std::min(seconds, 86400.0);
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(seconds);
    limit.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(limit.tv_sec)) * 1e6);
    if (limit.tv_sec == 0 && limit.tv_usec == 0) limit.tv_usec = 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Whether the listening end belongs to this process's user (its credentials as it listened).
bool isOwnUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == ::getuid();
}

// Milliseconds left until the deadline, truncated toward zero; 0 when none are left.
int millisecondsLeft(Date deadline, const Clock& clock) {
    const double left = deadline.millisecondsSince1970 - clock.now().millisecondsSince1970;
    if (!(left >= 1)) return 0;  // also NaN
    if (left >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(left);
}

std::optional<HookDirective> readDirective(int fd, double timeout, const Clock& clock) {
    const Date deadline = clock.now().addingSeconds(timeout);
    BridgeCodec::LineBuffer pending;
    std::vector<std::uint8_t> chunk(kReadChunk);
    while (true) {
        const int wait = millisecondsLeft(deadline, clock);
        if (wait == 0) return std::nullopt;
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, wait) < 1) return std::nullopt;
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 1) return std::nullopt;
        pending.append(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n)));
        std::vector<BridgeEnvelope> envelopes;
        try {
            envelopes = BridgeCodec::drainLines<BridgeEnvelope>(pending);
        } catch (...) {
            return std::nullopt;
        }
        for (auto& envelope : envelopes) {
            if (std::holds_alternative<BridgeEnvelope::Ack>(envelope.value)) return std::nullopt;
            if (auto* directive = std::get_if<HookDirective>(&envelope.value)) return std::move(*directive);
        }
    }
}

}  // namespace

std::optional<HookDirective> send(const std::string& path, const std::vector<BridgeEnvelope>& envelopes,
                                  bool awaitDirective, double timeout, const Clock& clock, double connectTimeout) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw SocketError(SocketError::Create{errno});
    const Socket socket(fd);

    const SocketPath::Address address = SocketPath::address(path);
    boundBlockingCalls(fd, connectTimeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.value), address.length) != 0)
        throw SocketError(SocketError::Connect{errno});
    // Whoever answers may allow a command to run, and the payload may carry secrets: only a
    // companion of this same user is spoken to, as the companion hears only this user's hooks.
    if (!isOwnUser(fd)) throw SocketError(SocketError::Connect{EPERM});

    for (const BridgeEnvelope& envelope : envelopes) {
        const Bytes line = BridgeCodec::encodeLine(envelope);
        if (!writeAll(fd, line)) return std::nullopt;
    }
    if (!awaitDirective) return std::nullopt;
    return readDirective(fd, timeout, clock);
}

std::optional<HookDirective> send(const std::string& path, const std::vector<BridgeEnvelope>& envelopes,
                                  bool awaitDirective, double timeout) {
    return send(path, envelopes, awaitDirective, timeout, *SystemClock::shared());
}

std::optional<HookDirective> trySend(const std::string& path, const std::vector<BridgeEnvelope>& envelopes,
                                     bool awaitDirective, double timeout, const Clock& clock, double connectTimeout) {
    if (path.size() >= SocketPath::capacity) return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    const Socket socket(fd);

    const SocketPath::Address address = SocketPath::address(path);
    boundBlockingCalls(fd, connectTimeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.value), address.length) != 0) return std::nullopt;
    if (!isOwnUser(fd)) return std::nullopt;

    for (const BridgeEnvelope& envelope : envelopes) {
        if (!writeAll(fd, BridgeCodec::encodeLine(envelope))) return std::nullopt;
    }
    if (!awaitDirective) return std::nullopt;
    return readDirective(fd, timeout, clock);
}

}  // namespace corvane::UnixSocketClient
