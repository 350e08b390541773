/*
 * Checks ClientConnection on one end of a Unix socket pair, reading what it sends from the other
 * end. send writes each BridgeEnvelope as one encoded line. close shuts the stream so the peer
 * reaches end of input, ignores later sends, and keeps the descriptor open until the connection is
 * destroyed. Writes to a vanished peer fail without a signal, and connections compare by id only.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <unordered_set>

#include "Foundation/SystemCall.h"
#include "Transport/ClientConnection.h"
#include "Transport/TransportTestSupport.h"

namespace corvane {
namespace {

// ours is a raw number handed to the connection, which then owns it. peer stays in a Descriptor so
// the test can read and close it.
struct Pair {
    int ours;
    Descriptor peer;
};

// Close-on-exec is set at creation, and any failure throws rather than handing back bad
// descriptors.
Pair socketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
    return {fds[0], Descriptor(fds[1])};
}

TEST(ClientConnectionTest, SendWritesOneLineThePeerCanDecode) {
    Pair pair = socketPair();
    ClientConnection connection(7, Descriptor(pair.ours));
    const BridgeEnvelope directive = HookDirective{HookDirective::Action::deny, "Denied from Corvane"};
    connection.send(directive);
    // Closing first lets readToEnd on the peer reach end of input instead of waiting.
    connection.close();
    const std::string text = testsupport::readToEnd(pair.peer.get());
    EXPECT_EQ(text, testsupport::lineOf(directive));
    Bytes buffer = bytesOf(text);
    // Decoding the received bytes yields exactly the one envelope that was sent.
    EXPECT_EQ(BridgeCodec::drainLines<BridgeEnvelope>(buffer), std::vector<BridgeEnvelope>{directive});
}

TEST(ClientConnectionTest, NothingIsWrittenAfterCloseAndClosingTwiceIsHarmless) {
    Pair pair = socketPair();
    ClientConnection connection(0, Descriptor(pair.ours));
    EXPECT_FALSE(connection.isClosed());
    connection.close();
    connection.close();
    connection.send(BridgeEnvelope::Ack{});
    EXPECT_TRUE(connection.isClosed());
    EXPECT_EQ(testsupport::readToEnd(pair.peer.get()), "");
}

TEST(ClientConnectionTest, ClosingEndsTheConnectionButLeavesTheDescriptorToItsReader) {
    Pair pair = socketPair();
    {
        ClientConnection connection(0, Descriptor(pair.ours));
        connection.close();
        EXPECT_EQ(testsupport::readToEnd(pair.peer.get()), "");
        // Still this connection's: its number cannot pass to a newer connection while a reader
        // may still read it, and that reader wakes to the end.
        EXPECT_NE(::fcntl(pair.ours, F_GETFD), -1);
        char byte;
        EXPECT_EQ(::read(pair.ours, &byte, 1), 0);
    }
    // The descriptor is released only when the connection is destroyed, so fcntl now fails on the
    // number.
    EXPECT_EQ(::fcntl(pair.ours, F_GETFD), -1);
}

TEST(ClientConnectionTest, SendingToAPeerThatHasGoneIsLostQuietly) {
    Pair pair = socketPair();
    ClientConnection connection(0, Descriptor(pair.ours));
    // Closing the peer end makes later writes on ours fail.
    pair.peer.reset();
    // Without MSG_NOSIGNAL this would raise SIGPIPE and end the test program.
    connection.send(BridgeEnvelope::Ack{});
    // writeAll reports the failed write. An empty buffer still succeeds because nothing has to be
    // written.
    EXPECT_FALSE(writeAll(pair.ours, bytesOf("x\n")));
    EXPECT_TRUE(writeAll(pair.ours, Bytes{}));
}

TEST(ClientConnectionTest, ConnectionsAreTheSameByIdAlone) {
    Pair first = socketPair();
    Pair second = socketPair();
    ClientConnection a(3, Descriptor(first.ours));
    ClientConnection b(3, Descriptor(second.ours));
    // c gets a duplicate of b's descriptor so that no two connections own the same number; c
    // differs from a by id alone.
    ClientConnection c(4, Descriptor(::dup(second.ours)));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(std::hash<ClientConnection>{}(a), std::hash<ClientConnection>{}(b));
}

}  // namespace
}  // namespace corvane
