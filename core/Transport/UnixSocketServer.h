// The companion's end of the bridge: listens on a Unix-domain socket, accepts only processes of
// the same user, reads newline-delimited envelopes on one thread per connection and hands each
// decoded envelope, and each connection that ends, to one consumer through its event stream.
#pragma once

#include <memory>
#include <string>

#include "Transport/TransportEvent.h"

namespace corvane {

class UnixSocketServer {
public:
    // Opens nothing until start().
    explicit UnixSocketServer(std::string path);
    // Stops the server and waits for its threads.
    ~UnixSocketServer();
    UnixSocketServer(const UnixSocketServer&) = delete;
    UnixSocketServer& operator=(const UnixSocketServer&) = delete;

    const std::string& path() const;
    // Read by one consumer; it ends after stop().
    TransportEventStream& events();

    // Creates the socket's folder (0700), replaces a stale socket file, binds (the file gets
    // 0600), listens and starts accepting. Throws SocketError or SystemError (the folder);
    // nothing is left open on failure. A server starts at most once (std::logic_error otherwise).
    void start();
    // Ends listening and every open connection, finishes the event stream for good, and waits
    // until the server's threads have let go of their descriptors. Safe to call more than once.
    void stop();

    // How many connections may wait to be accepted.
    static constexpr int backlog = 16;
    // The pause before accepting again after the system ran short of descriptors or memory.
    static constexpr double acceptRetryDelay = 0.1;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace corvane
