#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <future>
#include <limits>
#include <thread>

#include "Foundation/SystemCall.h"
#include "Support/ManualClock.h"
#include "Support/TemporaryFolder.h"
#include "Transport/SocketError.h"
#include "Transport/TransportTestSupport.h"
#include "Transport/UnixSocketClient.h"
#include "Transport/UnixSocketServer.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testsupport::lineOf;

const BridgeEnvelope kHello = BridgeEnvelope::Hello{};
const HookDirective kAllow{HookDirective::Action::allow, "Approved by Corvane policy rule Bash(npm test)"};

HookPayload codexPayload() {
    HookPayload payload;
    payload.source = "codex";
    payload.eventName = "PostToolUse";
    payload.cwd = "/home/dev/app";
    payload.terminal = TerminalInfo{"terminal", std::nullopt, std::nullopt, std::nullopt};
    payload.payload = bytesOf(R"({"session_id":"019a","hook_event_name":"PostToolUse","tool_name":"shell"})");
    payload.receivedAt = Date::fromMilliseconds(1754000000000);
    return payload;
}

std::vector<BridgeEnvelope> helloAndPayload() { return {kHello, codexPayload()}; }

// One peer on a listening socket, scripted by the test: it takes one connection, reads the
// expected number of lines, writes its reply, and then hangs up or waits for the client to go.
class ScriptedPeer {
public:
    ScriptedPeer(const std::string& path, std::size_t linesToRead, std::string reply, bool holdOpen)
        : listener_(testsupport::listenAt(path)) {
        received_ = std::async(std::launch::async, [this, linesToRead, reply = std::move(reply), holdOpen] {
            Descriptor connection(::accept(listener_.get(), nullptr, nullptr));
            std::string received = testsupport::readLines(connection.get(), linesToRead);
            testsupport::sendText(connection.get(), reply);
            replied_.set_value();
            if (holdOpen) received += testsupport::readToEnd(connection.get());
            return received;
        });
    }
    // What the client wrote (waits for the peer to finish).
    std::string received() { return received_.get(); }
    // Whether the reply is on the client's socket, waiting for it within the test's patience.
    bool replied() { return repliedSeen_.wait_for(30s) == std::future_status::ready; }

private:
    Descriptor listener_;
    std::promise<void> replied_;
    std::shared_future<void> repliedSeen_ = replied_.get_future().share();
    std::future<std::string> received_;
};

// One peer that takes one connection and the client's two lines, then makes something happen
// (`happen`) and waits for the client to hang up; a client that has not within the patience gets
// a directive, so that it ends either way.
class WatchedPeer {
public:
    WatchedPeer(const std::string& path, std::function<void()> happen) : listener_(testsupport::listenAt(path)) {
        clientHungUpFirst_ = std::async(std::launch::async, [this, happen = std::move(happen)] {
            Descriptor connection(::accept(listener_.get(), nullptr, nullptr));
            testsupport::readLines(connection.get(), 2);
            happen();
            pollfd entry{connection.get(), POLLIN, 0};
            const bool hungUp = ::poll(&entry, 1, 30'000) == 1 && testsupport::readToEnd(connection.get()).empty();
            if (!hungUp) {
                testsupport::sendText(connection.get(), lineOf(kAllow));
                testsupport::readToEnd(connection.get());
            }
            return hungUp;
        });
    }
    // Whether the client hung up without waiting for the directive (waits for the peer to finish).
    bool clientHungUpFirst() { return clientHungUpFirst_.get(); }

private:
    Descriptor listener_;
    std::future<bool> clientHungUpFirst_;
};

class UnixSocketClientTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::string path = folder.file("bridge.sock");
};

TEST_F(UnixSocketClientTest, WithNobodyListeningConnectFailsWithTheSystemReason) {
    try {
        UnixSocketClient::send(path, helloAndPayload(), true, 10);
        FAIL() << "expected a connect error";
    } catch (const SocketError& error) {
        EXPECT_EQ(error.value(), SocketError::Case(SocketError::Connect{ENOENT}));
    }

    {
        UnixSocketServer stopped(path);
        stopped.start();
        stopped.stop();  // its socket file stays behind, with nobody listening
    }
    try {
        UnixSocketClient::send(path, helloAndPayload(), true, 10);
        FAIL() << "expected a connect error";
    } catch (const SocketError& error) {
        EXPECT_EQ(error.value(), SocketError::Case(SocketError::Connect{ECONNREFUSED}));
    }
}

TEST_F(UnixSocketClientTest, APathOf104BytesIsTooLong) {
    const std::string prefix = folder.path() + "/";
    try {
        UnixSocketClient::send(prefix + std::string(104 - prefix.size(), 'x'), helloAndPayload(), false, 2);
        FAIL() << "expected pathTooLong";
    } catch (const SocketError& error) {
        EXPECT_EQ(error.value(), SocketError::Case(SocketError::PathTooLong{104, 104}));
    }
}

TEST_F(UnixSocketClientTest, WithoutAnAnswerWantedItReturnsOnceTheLinesAreWritten) {
    for (double timeout : {2.0, HookDirective::blockingWait}) {
        SCOPED_TRACE(timeout);
        // A listener that never accepts nor answers: the lines wait in the socket.
        Descriptor listener = testsupport::listenAt(path);
        EXPECT_EQ(UnixSocketClient::send(path, helloAndPayload(), false, timeout), std::nullopt);
        Descriptor connection(::accept(listener.get(), nullptr, nullptr));
        EXPECT_EQ(testsupport::readToEnd(connection.get()), lineOf(kHello) + lineOf(codexPayload()));
    }
}

TEST_F(UnixSocketClientTest, TheFirstDirectiveOrAcknowledgementDecides) {
    struct Case {
        const char* name;
        std::string reply;
        std::optional<HookDirective> expected;
    };
    const HookDirective deny{HookDirective::Action::deny, "Denied from Corvane"};
    const std::vector<Case> cases = {
        {"directive", lineOf(kAllow), kAllow},
        {"hello then directive in one write", lineOf(kHello) + lineOf(kAllow), kAllow},
        {"hook payload and empty line passed over", lineOf(codexPayload()) + "\n" + lineOf(deny), deny},
        {"first of two directives", lineOf(deny) + lineOf(kAllow), deny},
        {"acknowledgement then directive", lineOf(BridgeEnvelope::Ack{}) + lineOf(kAllow), std::nullopt},
        {"directive without its newline, then gone", lineOf(kAllow).substr(0, lineOf(kAllow).size() - 1), std::nullopt},
        {"broken framing", "{\"directive\":\n" + lineOf(kAllow), std::nullopt},
        {"hung up without a word", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(path, 2, c.reply, false);
        EXPECT_EQ(UnixSocketClient::send(path, helloAndPayload(), true, 30), c.expected);
        EXPECT_EQ(peer.received(), lineOf(kHello) + lineOf(codexPayload()));
    }
}

TEST_F(UnixSocketClientTest, HalfALineAndThenSilenceEndsWhenTheTimeIsUp) {
    // Every reading of the clock moves it by half the wait: the second reading finds the time up.
    testsupport::SteppingClock clock(Date::fromSeconds(1754000000), 5);
    ScriptedPeer peer(path, 2, lineOf(kAllow).substr(0, 10), true);
    EXPECT_EQ(UnixSocketClient::send(path, helloAndPayload(), true, 10, clock), std::nullopt);
    EXPECT_EQ(clock.reads(), 3);
    peer.received();
}

TEST_F(UnixSocketClientTest, DeliveringACallWaitsUntilTheCompanionIsDoneWithIt) {
    struct Case {
        const char* name;
        std::string reply;
        bool holdOpen;
        bool done;
    };
    const std::vector<Case> cases = {
        {"acknowledgement", lineOf(BridgeEnvelope::Ack{}), true, true},
        {"directive", lineOf(kAllow), true, true},
        {"hello, then acknowledgement", lineOf(kHello) + lineOf(BridgeEnvelope::Ack{}), true, true},
        {"hung up without a word", "", false, true},
        {"broken framing", "{\"ack\":\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(path, 2, c.reply, c.holdOpen);
        EXPECT_EQ(UnixSocketClient::deliver(path, helloAndPayload(), 30, *SystemClock::shared()), c.done);
        EXPECT_EQ(peer.received(), lineOf(kHello) + lineOf(codexPayload()));
    }
}

TEST_F(UnixSocketClientTest, DeliveringToACompanionThatStaysSilentEndsWhenTheTimeIsUp) {
    testsupport::SteppingClock clock(Date::fromSeconds(1754000000), 1);
    ScriptedPeer peer(path, 2, lineOf(BridgeEnvelope::Ack{}).substr(0, 3), true);
    EXPECT_FALSE(UnixSocketClient::deliver(path, helloAndPayload(), 2, clock));
    EXPECT_EQ(clock.reads(), 3);
    peer.received();
    EXPECT_THROW(UnixSocketClient::deliver(folder.file("nobody.sock"), helloAndPayload(), 2, clock), SocketError);
}

TEST_F(UnixSocketClientTest, NoTimeLeftReturnsWithoutWaiting) {
    Descriptor listener = testsupport::listenAt(path);  // never answers
    for (double timeout : {0.0, 0.0009, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(timeout);
        EXPECT_EQ(UnixSocketClient::send(path, helloAndPayload(), true, timeout), std::nullopt);
    }
}

TEST_F(UnixSocketClientTest, AnEmptyListWritesNothingAndStillWaits) {
    ScriptedPeer peer(path, 0, lineOf(kAllow), true);
    EXPECT_EQ(UnixSocketClient::send(path, {}, true, 30), kAllow);
    EXPECT_EQ(peer.received(), "");
}

TEST_F(UnixSocketClientTest, AConnectToACompanionThatAcceptsNothingMoreIsBounded) {
    Descriptor listener = testsupport::listenAt(path, 0);
    // Fill the queue of connections waiting to be accepted.
    std::vector<Descriptor> queued;
    while (true) {
        Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        const sockaddr_un address = testsupport::addressOf(path);
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
        queued.push_back(std::move(fd));
        ASSERT_LT(queued.size(), 1000u);
    }
    try {
        UnixSocketClient::send(path, helloAndPayload(), false, 2, *SystemClock::shared(), 0.05);
        FAIL() << "expected a connect error";
    } catch (const SocketError& error) {
        EXPECT_EQ(error.value(), SocketError::Case(SocketError::Connect{EAGAIN}));
    }
}

// Runs in a forked child: listens at `path` as user `uid` (the file-system identity stays root's),
// answers the first connection with `reply` and exits with 0 when the client wrote nothing.
[[noreturn]] void answerAsOtherUser(const std::string& path, uid_t uid, const std::string& reply, int ready) {
    if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, uid, uid, 0) != 0 ||
        ::syscall(SYS_setresuid, uid, uid, 0) != 0 || ::syscall(SYS_setfsuid, 0) < 0)
        ::_exit(2);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = testsupport::addressOf(path);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0)
        ::_exit(3);
    if (::write(ready, "r", 1) != 1) ::_exit(4);
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) ::_exit(5);
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    char byte;
    ::_exit(::read(fd, &byte, 1) <= 0 ? 0 : 6);  // the end, or a reset: no byte came
}

TEST_F(UnixSocketClientTest, AListenerOfAnotherUserIsNeitherToldNorHeard) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    const std::string reply = lineOf(kAllow);
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) answerAsOtherUser(path, 65534, reply, ready[1]);
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    try {
        const auto directive = UnixSocketClient::send(path, helloAndPayload(), true, 30);
        ADD_FAILURE() << "expected a connect error, got " << (directive ? "a directive" : "nothing");
    } catch (const SocketError& error) {
        EXPECT_EQ(error.value(), SocketError::Case(SocketError::Connect{EPERM}));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);  // the hook call never reached it
}

TEST_F(UnixSocketClientTest, ADirectiveComesBackFromTheRealServer) {
    UnixSocketServer server(path);
    server.start();
    std::thread companion([&] {
        while (auto event = server.events().next()) {
            auto* envelope = std::get_if<TransportEvent::Envelope>(&event->value);
            if (envelope && std::holds_alternative<HookPayload>(envelope->envelope.value)) {
                envelope->connection->send(kAllow);
                envelope->connection->close();
            }
        }
    });
    EXPECT_EQ(UnixSocketClient::send(path, helloAndPayload(), true, 30), kAllow);
    server.stop();
    companion.join();
}

// The hook tool's way in: a companion it cannot reach is told by the result, never thrown.
TEST_F(UnixSocketClientTest, TrySendTellsACompanionOutOfReachByItsResult) {
    {
        UnixSocketServer stopped(folder.file("stale.sock"));
        stopped.start();
        stopped.stop();  // its socket file stays behind, with nobody listening
    }
    const std::string prefix = folder.path() + "/";
    struct Case {
        const char* name;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"no socket file", path},
        {"nobody listening", folder.file("stale.sock")},
        {"a path too long", prefix + std::string(104 - prefix.size(), 'x')},
        {"no folder", folder.file("missing/bridge.sock")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<HookDirective> directive = kAllow;
        EXPECT_NO_THROW(directive =
                            UnixSocketClient::trySend(c.path, helloAndPayload(), true, 10, *SystemClock::shared()));
        EXPECT_EQ(directive, std::nullopt);
    }
}

TEST_F(UnixSocketClientTest, TrySendReachesACompanionAsSendDoes) {
    {
        ScriptedPeer peer(path, 2, lineOf(kAllow), false);
        EXPECT_EQ(UnixSocketClient::trySend(path, helloAndPayload(), true, 30, *SystemClock::shared()), kAllow);
        EXPECT_EQ(peer.received(), lineOf(kHello) + lineOf(codexPayload()));
    }
    Descriptor listener = testsupport::listenAt(folder.file("quiet.sock"));  // never answers
    EXPECT_EQ(UnixSocketClient::trySend(folder.file("quiet.sock"), helloAndPayload(), false, 2, *SystemClock::shared()),
              std::nullopt);
    Descriptor connection(::accept(listener.get(), nullptr, nullptr));
    EXPECT_EQ(testsupport::readToEnd(connection.get()), lineOf(kHello) + lineOf(codexPayload()));
}

// What the caller watches for ends the wait with nothing: a watched descriptor that reads or
// hangs up, however long the time left.
TEST_F(UnixSocketClientTest, AWatchedDescriptorThatBecomesReadableEndsTheWait) {
    // A child that waits for ever, until it is killed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) ::pause();
    }
    Descriptor childDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, child, 0u)));
    const int openError = errno;
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    Descriptor readEnd(pipeEnds[0]);
    Descriptor writeEnd(pipeEnds[1]);

    struct Case {
        const char* name;
        int descriptor;
        std::function<void()> happen;
    };
    const std::vector<Case> cases = {
        {"a pipe whose writer goes", readEnd.get(), [&] { writeEnd.reset(); }},
        {"the process descriptor of a child that is killed", childDescriptor.get(), [&] { ::kill(child, SIGKILL); }},
    };
    ManualClock clock(Date::fromSeconds(1754000000));  // the time never runs out
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.descriptor < 0) {
            ASSERT_EQ(openError, ENOSYS) << "no process descriptor for the child";
            continue;  // a kernel without process descriptors
        }
        WatchedPeer peer(path, c.happen);
        UnixSocketClient::Watch watch;
        watch.descriptors = {c.descriptor};
        EXPECT_EQ(UnixSocketClient::trySend(path, helloAndPayload(), true, HookDirective::blockingWait, clock, watch),
                  std::nullopt);
        EXPECT_TRUE(peer.clientHungUpFirst());
    }
    ::kill(child, SIGKILL);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
}

// Where no descriptor can tell, the watch's check is made as the wait begins and again after
// each interval, and ends the wait once it tells so.
TEST_F(UnixSocketClientTest, AWatchsCheckIsMadeAtEachIntervalAndEndsTheWait) {
    ManualClock clock(Date::fromSeconds(1754000000));  // the time never runs out
    for (const int calls : {1, 3}) {
        SCOPED_TRACE(calls);
        WatchedPeer peer(path, [] {});
        int checks = 0;
        UnixSocketClient::Watch watch;
        watch.happened = [&] { return ++checks == calls; };
        watch.checkInterval = 0.001;
        EXPECT_EQ(UnixSocketClient::trySend(path, helloAndPayload(), true, HookDirective::blockingWait, clock, watch),
                  std::nullopt);
        EXPECT_EQ(checks, calls);
        EXPECT_TRUE(peer.clientHungUpFirst());
    }
}

TEST_F(UnixSocketClientTest, AWatchThatSeesNothingLeavesTheAnswerToComeBack) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    Descriptor readEnd(pipeEnds[0]);
    Descriptor writeEnd(pipeEnds[1]);
    ScriptedPeer peer(path, 2, lineOf(kAllow), true);
    int checks = 0;
    UnixSocketClient::Watch watch;
    watch.descriptors = {readEnd.get()};
    watch.happened = [&] { return ++checks < 0; };
    EXPECT_EQ(UnixSocketClient::trySend(path, helloAndPayload(), true, 30, *SystemClock::shared(), watch), kAllow);
    EXPECT_GE(checks, 1);
    EXPECT_EQ(peer.received(), lineOf(kHello) + lineOf(codexPayload()));
}

// The companion's answer and what the caller watches for, there at the same moment: the answer
// is read, whether the check tells the event or a descriptor does.
TEST_F(UnixSocketClientTest, AnAnswerThereWhenTheWatchSeesItsEventIsStillRead) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    Descriptor readEnd(pipeEnds[0]);
    Descriptor writeEnd(pipeEnds[1]);
    ASSERT_EQ(::write(writeEnd.get(), "x", 1), 1);  // readable from the start
    struct Case {
        const char* name;
        bool checkTells;
        std::vector<int> descriptors;
    };
    const std::vector<Case> cases = {
        {"the check tells it", true, {}},
        {"a descriptor tells it", false, {readEnd.get()}},
    };
    ManualClock clock(Date::fromSeconds(1754000000));  // the time never runs out
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(path, 2, lineOf(kAllow), true);
        UnixSocketClient::Watch watch;
        watch.descriptors = c.descriptors;
        // The check is made once the answer is on the socket.
        watch.happened = [&] { return peer.replied() && c.checkTells; };
        EXPECT_EQ(UnixSocketClient::trySend(path, helloAndPayload(), true, HookDirective::blockingWait, clock, watch),
                  kAllow);
        EXPECT_EQ(peer.received(), lineOf(kHello) + lineOf(codexPayload()));
    }
}

}  // namespace
}  // namespace corvane
