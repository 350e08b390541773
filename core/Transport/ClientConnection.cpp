#include "Transport/ClientConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "Model/BridgeCodec.h"

namespace corvane {

ClientConnection::ClientConnection(std::size_t id, int fd) : id_(id), fd_(fd) {}

ClientConnection::~ClientConnection() {
    if (!released_ && fd_ >= 0) ::close(fd_);
}

void ClientConnection::send(const BridgeEnvelope& envelope) {
    std::optional<Bytes> line;
    try {
        line = BridgeCodec::encodeLine(envelope);
    } catch (...) {
        return;
    }
    std::lock_guard guard(writeLock_);
    if (closed_) return;
    (void)writeAll(fd_, *line);
}

void ClientConnection::close() {
    std::lock_guard guard(writeLock_);
    if (closed_) return;
    closed_ = true;
    ::shutdown(fd_, SHUT_RDWR);
}

bool ClientConnection::isClosed() const {
    std::lock_guard guard(writeLock_);
    return closed_;
}

void ClientConnection::releaseDescriptor() {
    std::lock_guard guard(writeLock_);
    if (released_) return;
    if (!closed_) {
        closed_ = true;
        ::shutdown(fd_, SHUT_RDWR);
    }
    released_ = true;
    ::close(fd_);
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::send(fd, data + written, size - written, MSG_NOSIGNAL);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace corvane
