#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/SystemCall.h"
#include "Foundation/SystemError.h"
#include "Support/TemporaryFolder.h"
#include "Transport/SocketError.h"
#include "Transport/TransportTestSupport.h"
#include "Transport/UnixSocketServer.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testsupport::connectTo;
using testsupport::lineOf;
using testsupport::sendText;

HookPayload claudePayload() {
    HookPayload payload;
    payload.source = "claude-code";
    payload.eventName = "PreToolUse";
    payload.wantsDirective = true;
    payload.cwd = "/Users/dev/project";
    payload.terminal = TerminalInfo{"iTerm.app", "/dev/ttys003", "w0t0p0:6A1C", std::nullopt};
    payload.agentPID = 4242;
    payload.payload = bytesOf(
        R"({"session_id":"8a1f","transcript_path":"/Users/dev/.claude/projects/p/8a1f.jsonl","cwd":"/Users/dev/project",)"
        R"("hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"git status"}})");
    payload.receivedAt = Date::fromMilliseconds(1754000000123.5);
    return payload;
}

const BridgeEnvelope kHello = BridgeEnvelope::Hello{};

class UnixSocketServerTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::string path = folder.file("Corvane/bridge.sock");
    UnixSocketServer server{path};

    std::optional<TransportEvent> nextEvent() { return server.events().next(10s); }

    TransportEvent::Envelope nextEnvelope() {
        auto event = nextEvent();
        if (!event) throw std::runtime_error("no event arrived");
        auto* envelope = std::get_if<TransportEvent::Envelope>(&event->value);
        if (!envelope) throw std::runtime_error("expected an envelope, got a disconnect");
        return *envelope;
    }

    std::shared_ptr<ClientConnection> nextDisconnect() {
        auto event = nextEvent();
        if (!event) throw std::runtime_error("no event arrived");
        auto* disconnected = std::get_if<TransportEvent::Disconnected>(&event->value);
        if (!disconnected) throw std::runtime_error("expected a disconnect, got an envelope");
        return disconnected->connection;
    }
};

TEST_F(UnixSocketServerTest, LinesOfOneReadArriveInOrderOnOneConnectionAndEmptyLinesAreSkipped) {
    server.start();
    Descriptor peer = connectTo(path);
    ASSERT_GE(peer.get(), 0);
    const BridgeEnvelope payload = claudePayload();
    ASSERT_TRUE(sendText(peer.get(), lineOf(kHello) + "\n" + lineOf(payload)));

    const auto first = nextEnvelope();
    const auto second = nextEnvelope();
    EXPECT_EQ(first.envelope, kHello);
    EXPECT_EQ(second.envelope, payload);
    EXPECT_EQ(first.connection, second.connection);
    EXPECT_EQ(first.connection->id(), 0u);

    peer.reset();
    EXPECT_EQ(nextDisconnect(), first.connection);
}

TEST_F(UnixSocketServerTest, AReplyReachesThePeerAndClosingEndsTheConnection) {
    server.start();
    Descriptor peer = connectTo(path);
    ASSERT_TRUE(sendText(peer.get(), lineOf(kHello) + lineOf(claudePayload())));
    nextEnvelope();
    const auto connection = nextEnvelope().connection;

    const BridgeEnvelope directive =
        HookDirective{HookDirective::Action::allow, "Approved by Corvane policy rule Bash(git status)"};
    connection->send(directive);
    connection->close();
    connection->send(BridgeEnvelope::Ack{});  // after close: never written

    EXPECT_EQ(testsupport::readToEnd(peer.get()), lineOf(directive));
    EXPECT_EQ(nextDisconnect(), connection);
    EXPECT_TRUE(connection->isClosed());
}

// A hook payload whose line (newline not counted) is exactly `length` bytes long.
std::string payloadLineOfLength(std::size_t length) {
    HookPayload payload = claudePayload();
    payload.source.clear();
    const std::size_t base = lineOf(payload).size() - 1;
    payload.source.assign(length - base, 's');
    std::string line = lineOf(payload);
    line.pop_back();
    return line;
}

TEST_F(UnixSocketServerTest, ALineOfTheLongestLengthArrivesEvenInManyReads) {
    server.start();
    Descriptor peer = connectTo(path);
    const std::string line = payloadLineOfLength(BridgeCodec::maxLineBytes);
    ASSERT_EQ(line.size(), BridgeCodec::maxLineBytes);
    // The whole line is held unfinished before its newline comes.
    ASSERT_TRUE(sendText(peer.get(), line));
    ASSERT_TRUE(sendText(peer.get(), "\n"));
    EXPECT_EQ(lineOf(nextEnvelope().envelope), line + "\n");
}

TEST_F(UnixSocketServerTest, OneByteMoreThanALineMayHoldDropsTheConnection) {
    server.start();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string tooLong = payloadLineOfLength(BridgeCodec::maxLineBytes + 1);
    const std::vector<Case> cases = {
        {"terminated", tooLong + "\n"},
        {"unterminated", tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Descriptor peer = connectTo(path);
        sendText(peer.get(), c.bytes);  // the server may hang up before it has read everything
        nextDisconnect();
        EXPECT_EQ(testsupport::readToEnd(peer.get()), "");
    }
}

TEST_F(UnixSocketServerTest, BadInputEndsOnlyItsOwnConnection) {
    server.start();
    struct Case {
        const char* name;
        std::string bytes;
        bool hangUp;
    };
    const std::vector<Case> cases = {
        {"garbage", "\x01\x02 not json at all\n", false},
        {"json that is no envelope",
         R"({"hookPayload":{"source":"claude-code"}})"
         "\n",
         false},
        {"two cases in one envelope",
         R"({"ack":{},"hello":{"protocolVersion":1}})"
         "\n",
         false},
        // The good line before the bad one in the same read is lost with it.
        {"good line then garbage", lineOf(kHello) + "}{\n", false},
        {"half a line, then gone", lineOf(claudePayload()).substr(0, 40), true},
    };
    Descriptor bystander = connectTo(path);
    ASSERT_TRUE(sendText(bystander.get(), lineOf(kHello)));
    const auto bystanderConnection = nextEnvelope().connection;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Descriptor peer = connectTo(path);
        ASSERT_TRUE(sendText(peer.get(), c.bytes));
        if (c.hangUp) peer.reset();
        const auto dropped = nextDisconnect();
        EXPECT_NE(dropped, bystanderConnection);
        if (!c.hangUp) {
            EXPECT_EQ(testsupport::readToEnd(peer.get()), "");
        }
    }

    // The bystander is still heard and still answered.
    ASSERT_TRUE(sendText(bystander.get(), lineOf(claudePayload())));
    const auto event = nextEnvelope();
    EXPECT_EQ(event.connection, bystanderConnection);
    event.connection->send(BridgeEnvelope::Ack{});
    EXPECT_EQ(testsupport::readLines(bystander.get(), 1), lineOf(BridgeEnvelope::Ack{}));
}

TEST_F(UnixSocketServerTest, ConnectionIdsCountUpFromZero) {
    server.start();
    for (std::size_t expected = 0; expected < 3; ++expected) {
        Descriptor peer = connectTo(path);
        ASSERT_TRUE(sendText(peer.get(), lineOf(kHello)));
        EXPECT_EQ(nextEnvelope().connection->id(), expected);
        peer.reset();
        nextDisconnect();
    }
}

// Runs in a forked child: connects as user `uid` and reports (exit 0) that the server hung up
// without answering. The file-system identity stays root's, so only the peer's user differs.
[[noreturn]] void connectAsOtherUser(const std::string& path, uid_t uid, const std::string& line) {
    if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, uid, uid, 0) != 0 ||
        ::syscall(SYS_setresuid, uid, uid, 0) != 0 || ::syscall(SYS_setfsuid, 0) < 0)
        ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = testsupport::addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    char byte;
    const ssize_t n = ::read(fd, &byte, 1);
    ::_exit(n <= 0 ? 0 : 4);
}

TEST_F(UnixSocketServerTest, APeerOfAnotherUserIsTurnedAwayWithoutAnEventOrAnId) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    server.start();
    const std::string line = lineOf(kHello);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) connectAsOtherUser(path, 65534, line);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    Descriptor peer = connectTo(path);
    ASSERT_TRUE(sendText(peer.get(), line));
    EXPECT_EQ(nextEnvelope().connection->id(), 0u);  // the first event is ours
}

TEST_F(UnixSocketServerTest, APathOf103BytesBindsAndOneOf104IsTooLong) {
    const std::string prefix = folder.path() + "/";
    const std::string fits = prefix + std::string(103 - prefix.size(), 'a');
    const std::string tooLong = prefix + std::string(104 - prefix.size(), 'b');

    UnixSocketServer fitting(fits);
    fitting.start();
    EXPECT_GE(connectTo(fits).get(), 0);

    UnixSocketServer failing(tooLong);
    try {
        failing.start();
        FAIL() << "expected pathTooLong";
    } catch (const SocketError& error) {
        EXPECT_EQ(error.value(), SocketError::Case(SocketError::PathTooLong{104, 104}));
    }
    EXPECT_FALSE(folder.exists(tooLong));
    failing.stop();
    EXPECT_EQ(failing.events().next(), std::nullopt);
}

TEST_F(UnixSocketServerTest, TheSocketIsPrivateInAPrivateFolder) {
    server.start();
    EXPECT_EQ(FileSystem::fileMode(folder.file("Corvane")), 0700u);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(UnixSocketServerTest, AStaleFileAtThePathIsReplaced) {
    folder.write("Corvane/bridge.sock", "left over by an earlier run");
    server.start();
    Descriptor peer = connectTo(path);
    ASSERT_GE(peer.get(), 0);
    ASSERT_TRUE(sendText(peer.get(), lineOf(kHello)));
    EXPECT_EQ(nextEnvelope().envelope, kHello);
}

TEST_F(UnixSocketServerTest, AFolderThatCannotBeCreatedFailsTheStart) {
    folder.write("blocker", "a file where a folder should be");
    UnixSocketServer blocked(folder.file("blocker/Corvane/bridge.sock"));
    EXPECT_THROW(blocked.start(), SystemError);
}

TEST_F(UnixSocketServerTest, StoppingAServerThatNeverStartedFinishesTheStream) {
    server.stop();
    EXPECT_EQ(server.events().next(), std::nullopt);
    EXPECT_THROW(server.start(), std::logic_error);
}

TEST_F(UnixSocketServerTest, StopRefusesNewPeersEndsOpenConnectionsAndReleasesEveryDescriptor) {
    const int before = testsupport::openDescriptorCount();
    server.start();
    EXPECT_THROW(server.start(), std::logic_error);
    Descriptor first = connectTo(path);
    Descriptor second = connectTo(path);
    ASSERT_TRUE(sendText(first.get(), lineOf(kHello)));
    ASSERT_TRUE(sendText(second.get(), lineOf(kHello)));
    const auto a = nextEnvelope().connection;
    const auto b = nextEnvelope().connection;

    server.stop();
    EXPECT_TRUE(a->isClosed());
    EXPECT_TRUE(b->isClosed());
    EXPECT_EQ(testsupport::readToEnd(first.get()), "");
    EXPECT_EQ(testsupport::readToEnd(second.get()), "");
    EXPECT_LT(connectTo(path).get(), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
    // Disconnects after the end are not delivered; the stream is over.
    EXPECT_EQ(server.events().next(), std::nullopt);

    first.reset();
    second.reset();
    EXPECT_EQ(testsupport::openDescriptorCount(), before);
}

// Lets a test wait for the first message. Kept apart from the sink: the sanitizers' checks of
// calls on polymorphic objects may need descriptors, which the test below is short of.
struct FirstMessage {
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;

    bool wait() {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 10s, [&] { return count > 0; });
    }
};

class SignallingSink final : public Log::Sink {
public:
    explicit SignallingSink(FirstMessage& signal) : signal_(signal) {}
    bool isEnabled(Log::Level) const override { return true; }
    bool revealsPrivateData() const override { return true; }
    void write(const Log::Entry& entry) override {
        std::lock_guard guard(signal_.mutex);
        entries_.push_back(entry);
        ++signal_.count;
        signal_.arrived.notify_all();
    }
    std::vector<Log::Entry> entries() {
        std::lock_guard guard(signal_.mutex);
        return entries_;
    }

private:
    FirstMessage& signal_;
    std::vector<Log::Entry> entries_;
};

// While the table is full the first peer cannot be accepted; the ones after it wait in the
// listen queue, which is far deeper than a burst of hook calls, and every one is heard once
// descriptors are free again.
TEST_F(UnixSocketServerTest, AcceptingGoesOnAfterTheProcessRanOutOfDescriptorsAndNoWaitingPeerIsLost) {
    constexpr std::size_t kPeers = 300;
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    if (original.rlim_cur < 1024) GTEST_SKIP() << "needs a descriptor limit of at least 1024";

    FirstMessage firstMessage;
    SignallingSink sink(firstMessage);
    Log::ScopedSink scoped(sink);
    server.start();
    // Made while descriptors are plentiful; connecting takes none. Non-blocking, so a full
    // listen queue shows as a refusal instead of a wait.
    std::vector<Descriptor> peers;
    for (std::size_t i = 0; i < kPeers; ++i) peers.emplace_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = testsupport::addressOf(path);
    const auto connectPeer = [&](const Descriptor& peer) {
        ::fcntl(peer.get(), F_SETFL, O_NONBLOCK);
        const int result = ::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::fcntl(peer.get(), F_SETFL, 0);
        return result == 0 ? 0 : errno;
    };

    // The sanitizers' type checks need spare descriptors when they meet a type they have not
    // seen lately; show them the sink as the logger sees it before descriptors run out.
    (void)static_cast<Log::Sink&>(sink).isEnabled(Log::Level::error);
    (void)static_cast<Log::Sink&>(sink).revealsPrivateData();

    // The server holds no descriptor in reserve while it waits, so the table is truly full.
    rlimit lowered = original;
    lowered.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<Descriptor> filler;
    for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;) filler.emplace_back(fd);

    std::vector<int> refusals;
    refusals.push_back(connectPeer(peers[0]));
    const bool logged = firstMessage.wait();
    for (std::size_t i = 1; i < kPeers; ++i) refusals.push_back(connectPeer(peers[i]));
    // Raise the limit before closing the filler: closing frees one descriptor at a time, and an
    // accept that takes the first of them must still leave the sanitizers room for their own.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
    filler.clear();
    ASSERT_TRUE(logged);
    EXPECT_EQ(refusals, std::vector<int>(kPeers, 0));

    for (const Descriptor& peer : peers) ASSERT_TRUE(sendText(peer.get(), lineOf(kHello)));
    std::set<std::size_t> heard;
    for (std::size_t i = 0; i < kPeers; ++i) heard.insert(nextEnvelope().connection->id());
    EXPECT_EQ(heard.size(), kPeers);
    EXPECT_EQ(*heard.rbegin(), kPeers - 1);
    const auto entries = sink.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].category, "bridge");
}

// A payload line of about `size` bytes.
HookPayload payloadOfSize(std::string source, std::size_t size) {
    HookPayload payload = claudePayload();
    payload.source = std::move(source);
    payload.payload = Bytes(size * 3 / 4, 'x');  // Base64 makes four bytes of three
    return payload;
}

// A peer that wrote its call and hung up before the next peer connected is handed over first,
// even when its call is large and slow to decode and the next one is small.
TEST_F(UnixSocketServerTest, APeerThatHungUpBeforeTheNextOneConnectedIsHandedOverFirst) {
    server.start();
    const std::string large = lineOf(payloadOfSize("large", 700 * 1024));
    const std::string small = lineOf(payloadOfSize("small", 100));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Descriptor first = connectTo(path);
        ASSERT_TRUE(sendText(first.get(), lineOf(kHello) + large));
        first.reset();
        Descriptor second = connectTo(path);
        ASSERT_TRUE(sendText(second.get(), lineOf(kHello) + small));

        EXPECT_EQ(nextEnvelope().envelope, kHello);
        const auto firstCall = nextEnvelope();
        EXPECT_EQ(std::get<HookPayload>(firstCall.envelope.value).source, "large");
        EXPECT_EQ(nextDisconnect(), firstCall.connection);
        EXPECT_EQ(nextEnvelope().envelope, kHello);
        const auto secondCall = nextEnvelope();
        EXPECT_EQ(std::get<HookPayload>(secondCall.envelope.value).source, "small");
        second.reset();
        EXPECT_EQ(nextDisconnect(), secondCall.connection);
    }
}

// The consumer holds on to a call from a peer that is still connected, as a slow one would; a
// call from another peer is handed over meanwhile, on another thread.
TEST_F(UnixSocketServerTest, ACallStillBeingHandedOverHoldsUpNoOtherPeersCall) {
    std::mutex mutex;
    std::condition_variable changed;
    bool slowEntered = false;
    bool quickArrived = false;
    std::optional<bool> quickSeenBySlow;
    server.events().forward([&](TransportEvent event) {
        const auto* arrived = std::get_if<TransportEvent::Envelope>(&event.value);
        const auto* payload = arrived ? std::get_if<HookPayload>(&arrived->envelope.value) : nullptr;
        if (!payload) return;
        std::unique_lock lock(mutex);
        if (payload->source == "slow") {
            slowEntered = true;
            changed.notify_all();
            quickSeenBySlow = changed.wait_for(lock, 10s, [&] { return quickArrived; });
        } else {
            quickArrived = true;
        }
        changed.notify_all();
    });
    server.start();

    Descriptor slow = connectTo(path);
    ASSERT_TRUE(sendText(slow.get(), lineOf(payloadOfSize("slow", 100))));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return slowEntered; }));
    }
    Descriptor quick = connectTo(path);
    ASSERT_TRUE(sendText(quick.get(), lineOf(payloadOfSize("quick", 100))));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return quickSeenBySlow.has_value(); }));
    EXPECT_EQ(quickSeenBySlow, true);
}

TEST_F(UnixSocketServerTest, IdleConnectionsCostNoThreads) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const std::size_t idle = std::min<std::size_t>(1000, (limit.rlim_cur - 64) / 2);
    server.start();
    const int threads = testsupport::threadCount();
    std::vector<Descriptor> peers;
    for (std::size_t i = 0; i < idle; ++i) {
        peers.push_back(connectTo(path));
        ASSERT_TRUE(sendText(peers.back().get(), lineOf(kHello)));
    }
    for (std::size_t i = 0; i < idle; ++i) nextEnvelope();  // each one accepted and read
    EXPECT_EQ(testsupport::threadCount(), threads);
}

}  // namespace
}  // namespace corvane
