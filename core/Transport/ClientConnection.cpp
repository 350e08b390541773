/*
 * Serialises writes and shutdown of one socket under writeLock_, with `closed_` as the flag that
 * each method checks. The descriptor itself is closed only in releaseDescriptor().
 */
#include "Transport/ClientConnection.h"

#include <sys/socket.h>

#include <cerrno>
#include <optional>

#include "Model/BridgeCodec.h"

namespace corvane {

ClientConnection::ClientConnection(std::size_t id, Descriptor descriptor)
    : id_(id), descriptor_(std::move(descriptor)) {}

void ClientConnection::send(const BridgeEnvelope& envelope) {
    std::optional<Bytes> line;
    // Encoding runs before the lock is taken, so a slow or throwing encoder never holds up
    // close(). An envelope that fails to encode is dropped.
    try {
        line = BridgeCodec::encodeLine(envelope);
    } catch (...) {
        return;
    }
    std::lock_guard guard(writeLock_);
    if (closed_) return;
    (void)writeAll(descriptor_.get(), *line);
}

void ClientConnection::close() {
    std::lock_guard guard(writeLock_);
    if (closed_) return;
    closed_ = true;
    ::shutdown(descriptor_.get(), SHUT_RDWR);
}

bool ClientConnection::isClosed() const {
    std::lock_guard guard(writeLock_);
    return closed_;
}

void ClientConnection::releaseDescriptor() {
    std::lock_guard guard(writeLock_);
    if (!descriptor_.isOpen()) return;
    if (!closed_) {
        closed_ = true;
        ::shutdown(descriptor_.get(), SHUT_RDWR);
    }
    // Resetting under the lock means no send() can write to this descriptor number after it has
    // been closed.
    descriptor_.reset();
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd, data + written, size - written, MSG_NOSIGNAL);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A return of 0, or any error other than EINTR, ends the write as a failure.
            return false;
        }
    }
    return true;
}

}  // namespace corvane
