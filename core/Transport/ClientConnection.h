// One accepted bridge connection, shared by the server's reading thread and by whoever answers
// on it. Replies and the end of the connection are serialised by one lock, so nothing is written
// after the connection has ended. Ending it only shuts the socket down; the descriptor itself is
// closed by the reading thread once it has stopped reading, so its number cannot be handed to a
// newer connection while the old reader still uses it.
//
// Thread-safe: send(), close() and isClosed() may be called from any thread at once.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>

#include "Foundation/Bytes.h"
#include "Foundation/SystemCall.h"
#include "Model/BridgeEnvelope.h"

namespace corvane {

class ClientConnection {
public:
    // Takes over the connected socket. The descriptor is closed when no reading thread has done
    // so by the time the connection ends (a connection used on its own).
    ClientConnection(std::size_t id, Descriptor descriptor);
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // Unique within one server, counted from 0.
    std::size_t id() const { return id_; }
    // The socket's descriptor; only its reading thread asks, which alone closes it.
    int fd() const { return descriptor_.get(); }

    // Writes the envelope as one line. Never fails: a reply that cannot be encoded or written,
    // or one sent after close(), is lost and the peer sees the connection end. The server's
    // connections bound the wait for room in the socket (UnixSocketServer::replyTimeout), so a
    // peer that does not read never holds the writer for long.
    void send(const BridgeEnvelope& envelope);
    // Ends the connection (both directions) once; later calls do nothing. A reader blocked on
    // it wakes up and sees the end.
    void close();
    bool isClosed() const;

    // Connections are the same when their ids are.
    bool operator==(const ClientConnection& other) const { return id_ == other.id_; }

private:
    friend class UnixSocketServer;
    // Called by the reading thread once it has stopped reading: ends the connection if needed,
    // then closes the descriptor.
    void releaseDescriptor();

    const std::size_t id_;
    mutable std::mutex writeLock_;
    Descriptor descriptor_;  // closed by releaseDescriptor(), under the lock
    bool closed_ = false;    // no more writes; the socket is shut down
};

// Writes every byte to a connected socket, retrying after interruptions; never raises SIGPIPE.
// True when all bytes were written (an empty buffer included); false at the first failure or
// when a write makes no progress.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size);
inline bool writeAll(int fd, const Bytes& bytes) { return writeAll(fd, bytes.data(), bytes.size()); }

}  // namespace corvane

template <>
struct std::hash<corvane::ClientConnection> {
    std::size_t operator()(const corvane::ClientConnection& connection) const noexcept {
        return std::hash<std::size_t>{}(connection.id());
    }
};
