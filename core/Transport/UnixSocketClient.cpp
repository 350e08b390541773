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

#include "Foundation/SystemCall.h"
#include "Model/BridgeCodec.h"
#include "Transport/ClientConnection.h"
#include "Transport/SocketError.h"
#include "Transport/SocketPath.h"

namespace corvane::UnixSocketClient {

namespace {

constexpr std::size_t kReadChunk = 8192;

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

// The check interval of a watch in milliseconds: at least one, so the wait never spins.
int checkMilliseconds(double seconds) {
    const double milliseconds = seconds * 1000;
    if (!(milliseconds >= 1)) return 1;  // also NaN
    if (milliseconds >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(milliseconds);
}

// What came back on a connection before the time ran out.
struct Answer {
    bool done = false;  // the companion answered or ended the connection
    std::optional<HookDirective> directive;
};

// Whether `fd` has something to read now, or has been hung up or broken.
bool readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

// Reads until the first directive or acknowledgement, the end of the connection, broken
// framing, the deadline, or what `watch` watches for. What is already on the socket when the
// watch tells its event has happened is still read first: an answer sent in the same moment is
// the answer, never dropped.
Answer readAnswer(int fd, double timeout, const Clock& clock, const Watch& watch = {}) {
    const Date deadline = clock.now().addingSeconds(timeout);
    BridgeCodec::LineBuffer pending;
    std::vector<std::uint8_t> chunk(kReadChunk);
    std::vector<pollfd> entries{{fd, POLLIN, 0}};
    for (const int descriptor : watch.descriptors) entries.push_back({descriptor, POLLIN, 0});
    const bool checks = static_cast<bool>(watch.happened);
    while (true) {
        if (checks && watch.happened() && !readable(fd)) return {};
        const int left = millisecondsLeft(deadline, clock);
        if (left == 0) return {};
        const int wait = checks ? std::min(left, checkMilliseconds(watch.checkInterval)) : left;
        const int ready = ::poll(entries.data(), entries.size(), wait);
        if (ready < 0) return {};
        if (ready == 0) {
            if (wait == left) return {};  // the time is up
            continue;                     // time for the next check
        }
        // Else a watched descriptor reads, hangs up or is not open any more: what the caller
        // watched for has happened, and no answer is wanted any more, unless one has come.
        if (entries[0].revents == 0 && !readable(fd)) return {};
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n == 0) return {true, std::nullopt};
        if (n < 0) return {};
        pending.append(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n)));
        std::vector<BridgeEnvelope> envelopes;
        try {
            envelopes = BridgeCodec::drainLines<BridgeEnvelope>(pending);
        } catch (...) {
            return {};
        }
        for (auto& envelope : envelopes) {
            if (std::holds_alternative<BridgeEnvelope::Ack>(envelope.value)) return {true, std::nullopt};
            if (auto* directive = std::get_if<HookDirective>(&envelope.value)) return {true, std::move(*directive)};
        }
    }
}

// What a failure to reach the companion does: throw its SocketError, or give nothing.
enum class Unreachable { throwError, giveNothing };

// A connected socket to a companion of this user, with every envelope written; nothing when a
// write failed, or when the companion cannot be reached and `unreachable` says to give nothing
// (else that throws as send() does). The descriptor is closed on every path but success.
std::optional<int> connectAndWrite(const std::string& path, const std::vector<BridgeEnvelope>& envelopes,
                                   double connectTimeout, Unreachable unreachable) {
    const auto fail = [&](SocketError error) -> std::optional<int> {
        if (unreachable == Unreachable::throwError) throw error;
        return std::nullopt;
    };
    if (unreachable == Unreachable::giveNothing && path.size() >= SocketPath::capacity) return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(SocketError(SocketError::Create{errno}));
    Descriptor socket(fd);

    const SocketPath::Address address = SocketPath::address(path);
    boundBlockingCalls(fd, connectTimeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.value), address.length) != 0)
        return fail(SocketError(SocketError::Connect{errno}));
    // Whoever answers may allow a command to run, and the payload may carry secrets: only a
    // companion of this same user is spoken to, as the companion hears only this user's hooks.
    if (!isOwnUser(fd)) return fail(SocketError(SocketError::Connect{EPERM}));

    for (const BridgeEnvelope& envelope : envelopes) {
        const Bytes line = BridgeCodec::encodeLine(envelope);
        if (!writeAll(fd, line)) return std::nullopt;
    }
    return socket.release();
}

}  // namespace

std::optional<HookDirective> send(const std::string& path, const std::vector<BridgeEnvelope>& envelopes,
                                  bool awaitDirective, double timeout, const Clock& clock, double connectTimeout) {
    const std::optional<int> fd = connectAndWrite(path, envelopes, connectTimeout, Unreachable::throwError);
    if (!fd) return std::nullopt;
    const Descriptor socket(*fd);
    if (!awaitDirective) return std::nullopt;
    return readAnswer(*fd, timeout, clock).directive;
}

std::optional<HookDirective> send(const std::string& path, const std::vector<BridgeEnvelope>& envelopes,
                                  bool awaitDirective, double timeout) {
    return send(path, envelopes, awaitDirective, timeout, *SystemClock::shared());
}

bool deliver(const std::string& path, const std::vector<BridgeEnvelope>& envelopes, double timeout, const Clock& clock,
             double connectTimeout) {
    const std::optional<int> fd = connectAndWrite(path, envelopes, connectTimeout, Unreachable::throwError);
    if (!fd) return false;
    const Descriptor socket(*fd);
    return readAnswer(*fd, timeout, clock).done;
}

std::optional<HookDirective> trySend(const std::string& path, const std::vector<BridgeEnvelope>& envelopes,
                                     bool awaitDirective, double timeout, const Clock& clock, const Watch& watch,
                                     double connectTimeout) {
    const std::optional<int> fd = connectAndWrite(path, envelopes, connectTimeout, Unreachable::giveNothing);
    if (!fd) return std::nullopt;
    const Descriptor socket(*fd);
    if (!awaitDirective) return std::nullopt;
    return readAnswer(*fd, timeout, clock, watch).directive;
}

}  // namespace corvane::UnixSocketClient
