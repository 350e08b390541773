#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/SystemError.h"
#include "Support/TemporaryFolder.h"
#include "Transport/SocketError.h"
#include "Transport/TransportTestSupport.h"
#include "Transport/UnixSocketServer.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::connectTo;
using testing::Fd;
using testing::lineOf;
using testing::sendText;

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
    Fd peer = connectTo(path);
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
    Fd peer = connectTo(path);
    ASSERT_TRUE(sendText(peer.get(), lineOf(kHello) + lineOf(claudePayload())));
    nextEnvelope();
    const auto connection = nextEnvelope().connection;

    const BridgeEnvelope directive =
        HookDirective{HookDirective::Action::allow, "Approved by Corvane policy rule Bash(git status)"};
    connection->send(directive);
    connection->close();
    connection->send(BridgeEnvelope::Ack{});  // after close: never written

    EXPECT_EQ(testing::readToEnd(peer.get()), lineOf(directive));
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
    Fd peer = connectTo(path);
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
        Fd peer = connectTo(path);
        sendText(peer.get(), c.bytes);  // the server may hang up before it has read everything
        nextDisconnect();
        EXPECT_EQ(testing::readToEnd(peer.get()), "");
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
    Fd bystander = connectTo(path);
    ASSERT_TRUE(sendText(bystander.get(), lineOf(kHello)));
    const auto bystanderConnection = nextEnvelope().connection;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fd peer = connectTo(path);
        ASSERT_TRUE(sendText(peer.get(), c.bytes));
        if (c.hangUp) peer.reset();
        const auto dropped = nextDisconnect();
        EXPECT_NE(dropped, bystanderConnection);
        if (!c.hangUp) {
            EXPECT_EQ(testing::readToEnd(peer.get()), "");
        }
    }

    // The bystander is still heard and still answered.
    ASSERT_TRUE(sendText(bystander.get(), lineOf(claudePayload())));
    const auto event = nextEnvelope();
    EXPECT_EQ(event.connection, bystanderConnection);
    event.connection->send(BridgeEnvelope::Ack{});
    EXPECT_EQ(testing::readLines(bystander.get(), 1), lineOf(BridgeEnvelope::Ack{}));
}

TEST_F(UnixSocketServerTest, ConnectionIdsCountUpFromZero) {
    server.start();
    for (std::size_t expected = 0; expected < 3; ++expected) {
        Fd peer = connectTo(path);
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
    const sockaddr_un address = testing::addressOf(path);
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

    Fd peer = connectTo(path);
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
    Fd peer = connectTo(path);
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
    const int before = testing::openDescriptorCount();
    server.start();
    EXPECT_THROW(server.start(), std::logic_error);
    Fd first = connectTo(path);
    Fd second = connectTo(path);
    ASSERT_TRUE(sendText(first.get(), lineOf(kHello)));
    ASSERT_TRUE(sendText(second.get(), lineOf(kHello)));
    const auto a = nextEnvelope().connection;
    const auto b = nextEnvelope().connection;

    server.stop();
    EXPECT_TRUE(a->isClosed());
    EXPECT_TRUE(b->isClosed());
    EXPECT_EQ(testing::readToEnd(first.get()), "");
    EXPECT_EQ(testing::readToEnd(second.get()), "");
    EXPECT_LT(connectTo(path).get(), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
    // Disconnects after the end are not delivered; the stream is over.
    EXPECT_EQ(server.events().next(), std::nullopt);

    first.reset();
    second.reset();
    EXPECT_EQ(testing::openDescriptorCount(), before);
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

// The thread of this process that sits in the system call `number`, or 0 when none does within
// ten seconds.
pid_t threadIn(long number) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::ifstream file(task.path() / "syscall");
            long current = -1;
            if (file >> current && current == number) return static_cast<pid_t>(std::stol(task.path().filename()));
        }
        std::this_thread::sleep_for(1ms);
    }
    return 0;
}

// A blocked accept holds on to the lowest free descriptor while it waits, so filling the table
// leaves it that one. This handler, run on the accepting thread once a signal has interrupted
// the wait and the descriptor is free again, takes it before the thread can accept anew.
std::atomic<int> takenByHandler{-1};
extern "C" void takeTheFreedDescriptor(int) { takenByHandler = ::dup(STDERR_FILENO); }

TEST_F(UnixSocketServerTest, AcceptingGoesOnAfterTheProcessRanOutOfDescriptors) {
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    if (original.rlim_cur < 512) GTEST_SKIP() << "needs a descriptor limit of at least 512";

    FirstMessage firstMessage;
    SignallingSink sink(firstMessage);
    Log::ScopedSink scoped(sink);
    server.start();
    const pid_t acceptingThread = threadIn(SYS_accept4);
    ASSERT_NE(acceptingThread, 0);
    Fd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = testing::addressOf(path);

    // The sanitizers' type checks need spare descriptors when they meet a type they have not
    // seen lately; show them the sink as the logger sees it before descriptors run out.
    (void)static_cast<Log::Sink&>(sink).isEnabled(Log::Level::error);
    (void)static_cast<Log::Sink&>(sink).revealsPrivateData();

    struct sigaction handler {};
    handler.sa_handler = takeTheFreedDescriptor;
    sigemptyset(&handler.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &handler, &previous), 0);

    rlimit lowered = original;
    lowered.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<Fd> filler;
    for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;) filler.emplace_back(fd);
    ASSERT_EQ(::syscall(SYS_tgkill, ::getpid(), acceptingThread, SIGUSR1), 0);
    // Connect only once the handler has run: a connection already waiting would be accepted
    // before the signal is looked at.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (takenByHandler == -1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);

    ASSERT_EQ(::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const bool logged = firstMessage.wait();
    // Raise the limit before closing the filler: closing frees one descriptor at a time, and an
    // accept that takes the first of them must still leave the sanitizers room for their own.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
    filler.clear();
    Fd taken(takenByHandler.exchange(-1));
    ASSERT_EQ(::sigaction(SIGUSR1, &previous, nullptr), 0);
    ASSERT_NE(taken.get(), -1);
    ASSERT_TRUE(logged);

    ASSERT_TRUE(sendText(peer.get(), lineOf(kHello)));
    const auto event = nextEnvelope();
    EXPECT_EQ(event.connection->id(), 0u);
    const auto entries = sink.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].category, "bridge");
}

}  // namespace
}  // namespace corvane
