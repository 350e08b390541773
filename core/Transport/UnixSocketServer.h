// The companion's end of the bridge: listens on a Unix-domain socket, accepts only processes of
// the same user, reads every connection on one event loop, decodes the envelopes on a few
// threads of its own, and hands each decoded envelope, and each connection that ends, to one
// consumer through its event stream. An idle connection costs a descriptor, not a thread.
//
// Order of hand-over: the envelopes of one connection come in line order and its end comes last;
// and every envelope of a peer that had hung up before another peer's lines were read comes
// before any of that other peer's, so a hook call that ended before the next one began is
// handed over first. Connections with nothing between them in that sense go in parallel: one
// slow to decode holds up no other.
//
// Thread-safe: start(), stop() and events() may be called from any thread, stop() also from a
// forwarding consumer. The server calls a forwarding consumer on its own threads (see events()).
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
    // Read by one consumer; it ends after stop(). A forwarding consumer (EventStream::forward)
    // is called on the decoding threads, for unrelated connections at the same time, and each
    // call returns before anything that must come after it is handed over. The end of a
    // connection, which needs no decoding, may be handed over from the reading thread itself:
    // a consumer passes it on rather than work on it there.
    TransportEventStream& events();

    // Creates the socket's folder (0700), replaces a stale socket file, binds (the file gets
    // 0600), listens and starts accepting. Throws SocketError or SystemError (the folder);
    // nothing is left open on failure. A server starts at most once (std::logic_error otherwise).
    void start();
    // Ends listening and every open connection, finishes the event stream for good, and waits
    // until the server's threads have let go of their descriptors. Safe to call more than once.
    void stop();

    // How many connections may wait to be accepted: as many as the system allows
    // (net.core.somaxconn, else SOMAXCONN), so that a burst of hook calls while the companion is
    // busy waits its turn instead of being refused.
    static int backlog();
    // The pause before accepting again after the system ran short of descriptors or memory.
    static constexpr double acceptRetryDelay = 0.1;
    // The threads that decode envelopes, beside the one that accepts and reads.
    static constexpr int decodingThreads = 4;
    // The longest a reply waits for room in its socket before it is given up; a reply is one
    // short line, so this is only reached by a peer that stopped reading what it is sent.
    static constexpr double replyTimeout = 1;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace corvane
