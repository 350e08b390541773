#include "Transport/UnixSocketServer.h"

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Foundation/FileInterface.h"
#include "Foundation/Log.h"
#include "Foundation/Path.h"
#include "Foundation/SystemCall.h"
#include "Foundation/SystemError.h"
#include "Model/BridgeCodec.h"
#include "Transport/SocketError.h"
#include "Transport/SocketPath.h"

namespace corvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 65536;
// The most read from one connection before the others get their turn: more than a whole hook
// call (a hello and a payload line of at most 1 MiB), so a call that a peer had finished writing
// is always read whole in one turn.
constexpr std::size_t kReadTurn = 2 * BridgeCodec::maxLineBytes + 2 * kReadChunk;

// Keys of the two descriptors the loop watches besides the connections, whose keys are their ids.
constexpr std::uint64_t kWakeKey = UINT64_MAX;
constexpr std::uint64_t kListenKey = UINT64_MAX - 1;

// Failures after which accepting again can succeed: the process or the system ran short of
// descriptors or memory, or one peer gave up before it was accepted. Held gates keep
// connections open for a long time, so running out of descriptors is a real case and must not
// end the server's listening for good.
bool isTransientAcceptError(int code) {
    switch (code) {
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
        case ECONNABORTED: return true;
        default: return false;
    }
}

// Whether the peer runs as this process's user.
bool isOwnUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == ::getuid();
}

// A write on the descriptor waits at most `seconds` for room, then fails.
void boundWrites(int fd, double seconds) {
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(seconds);
    limit.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(limit.tv_sec)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool watch(int pollFD, int fd, std::uint64_t key, std::uint32_t events) {
    epoll_event entry{};
    entry.events = events;
    entry.data.u64 = key;
    return ::epoll_ctl(pollFD, EPOLL_CTL_ADD, fd, &entry) == 0;
}

void rewatch(int pollFD, int fd, std::uint64_t key, std::uint32_t events) {
    epoll_event entry{};
    entry.events = events;
    entry.data.u64 = key;
    ::epoll_ctl(pollFD, EPOLL_CTL_MOD, fd, &entry);
}

// Every line decoded, or nothing when one does not decode.
std::optional<std::vector<BridgeEnvelope>> decodeLines(const std::vector<Bytes>& lines) {
    std::vector<BridgeEnvelope> envelopes;
    envelopes.reserve(lines.size());
    try {
        for (const Bytes& line : lines) envelopes.push_back(BridgeCodec::decode<BridgeEnvelope>(line));
    } catch (...) {
        return std::nullopt;
    }
    return envelopes;
}

}  // namespace

struct UnixSocketServer::Shared {
    // What one read of a connection completed: its whole lines, or the connection's end.
    struct Batch {
        std::vector<Bytes> lines;
        bool end = false;
        // How many connections had ended, as read, before this batch was: it is handed over
        // only after everything of theirs.
        std::uint64_t endsBefore = 0;
        std::optional<std::vector<BridgeEnvelope>> envelopes;  // once decoded
    };

    struct Peer {
        explicit Peer(std::shared_ptr<ClientConnection> connection) : connection(std::move(connection)) {}
        const std::shared_ptr<ClientConnection> connection;
        BridgeCodec::LineBuffer pending;  // the reading thread's alone
        // Under `dispatchLock`:
        std::deque<Batch> batches;  // read, not handed over yet, oldest first
        bool busy = false;          // queued for, in the hands of, or parked by a decoding thread
        bool broken = false;        // a line did not decode: nothing more of it is handed over
        std::uint64_t endNumber = 0;
    };

    explicit Shared(std::string path) : path(std::move(path)) {}

    const std::string path;
    TransportEventStream events;

    std::mutex lock;  // guards `started` and `stopped`
    bool started = false;
    bool stopped = false;
    std::atomic<bool> stopping{false};

    // Made by start(); from then on the reading thread's, which closes the listener when it ends.
    // The other two are closed by stop() once the threads are done with them.
    Descriptor listener;
    Descriptor poller;
    Descriptor waker;

    // The reading thread's alone.
    std::unordered_map<std::uint64_t, std::shared_ptr<Peer>> peers;
    std::size_t nextID = 0;
    bool listening = true;
    bool reportedShortage = false;
    std::optional<SteadyClock::time_point> acceptResumes;

    // Between the reading thread and the decoding threads.
    std::mutex dispatchLock;
    std::condition_variable work;
    std::deque<std::shared_ptr<Peer>> runnable;
    std::multimap<std::uint64_t, std::shared_ptr<Peer>> parked;  // by the ends their next batch waits for
    std::uint64_t endsRead = 0;
    std::uint64_t endsHandedOver = 0;  // every end numbered up to this one has been handed over
    std::set<std::uint64_t> laterEndsHandedOver;
    bool quitting = false;

    std::mutex joinLock;
    std::vector<std::thread> threads;

    // The reading thread.
    void readLoop();
    void acceptAll();
    void pauseAccepting(int code);
    void readFrom(const std::shared_ptr<Peer>& peer, std::vector<std::uint8_t>& chunk);
    void end(std::shared_ptr<Peer> peer);  // by value: it leaves the table it may be named from
    void dispatch(const std::shared_ptr<Peer>& peer, Batch batch);
    void closeEverything();

    // The decoding threads.
    void decodeLoop();
    void serve(const std::shared_ptr<Peer>& peer, std::unique_lock<std::mutex>& guard);
    void handOver(const Peer& peer, Batch& batch);
    void endHandedOver(std::uint64_t number);

    void joinThreads();
};

// --- The reading thread

void UnixSocketServer::Shared::readLoop() {
    ::pthread_setname_np(::pthread_self(), "bridge-read");
    std::vector<epoll_event> ready;
    std::vector<std::uint64_t> readable;
    std::vector<std::uint8_t> chunk(kReadChunk);
    while (!stopping) {
        int timeout = -1;
        if (acceptResumes) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*acceptResumes - SteadyClock::now());
            timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
        }
        // Room for every watched descriptor, so one wait reports all that are ready: a
        // connection is read only after every older one that had something to read.
        ready.resize(peers.size() + 2);
        const int count = ::epoll_wait(poller.get(), ready.data(), static_cast<int>(ready.size()), timeout);
        if (count < 0) {
            if (errno == EINTR) continue;
            Log::bridge().error("bridge socket stopped reading: %{public}s",
                                {Log::publicValue(SystemError::reason(errno))});
            break;
        }
        if (stopping) break;

        bool acceptNow = false;
        if (acceptResumes && SteadyClock::now() >= *acceptResumes) {
            acceptResumes.reset();
            rewatch(poller.get(), listener.get(), kListenKey, EPOLLIN);
            acceptNow = true;
        }
        readable.clear();
        for (int i = 0; i < count; ++i) {
            const std::uint64_t key = ready[static_cast<std::size_t>(i)].data.u64;
            if (key == kWakeKey) {
                std::uint64_t ignored;
                (void)!::read(waker.get(), &ignored, sizeof ignored);
            } else if (key == kListenKey) {
                acceptNow = true;
            } else {
                readable.push_back(key);
            }
        }
        // In the order they were accepted. A connection accepted in this turn is read in the
        // next, after every older connection that has something to read by then.
        std::sort(readable.begin(), readable.end());
        for (const std::uint64_t id : readable) {
            const auto found = peers.find(id);
            if (found != peers.end()) readFrom(found->second, chunk);
        }
        if (acceptNow && listening && !acceptResumes) acceptAll();
    }
    closeEverything();
}

void UnixSocketServer::Shared::acceptAll() {
    while (true) {
        Descriptor accepted(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!accepted.isOpen()) {
            const int code = errno;
            if (code == EINTR) continue;
            if (code == EAGAIN || code == EWOULDBLOCK) return;
            if (isTransientAcceptError(code)) {
                pauseAccepting(code);
            } else {
                // The listener itself failed: no further connections, the open ones go on.
                ::epoll_ctl(poller.get(), EPOLL_CTL_DEL, listener.get(), nullptr);
                listening = false;
            }
            return;
        }
        reportedShortage = false;
        if (!isOwnUser(accepted.get())) continue;  // closed as it goes
        boundWrites(accepted.get(), replyTimeout);

        auto peer = std::make_shared<Peer>(std::make_shared<ClientConnection>(nextID++, std::move(accepted)));
        const int fd = peer->connection->fd();
        if (!watch(poller.get(), fd, peer->connection->id(), EPOLLIN | EPOLLRDHUP)) {
            end(peer);  // cannot be read: it ends as a connection whose reading failed
            continue;
        }
        peers.emplace(peer->connection->id(), peer);
    }
}

// The waiting connection stays queued; the listener is left unwatched for a moment instead of
// reporting it again at once.
void UnixSocketServer::Shared::pauseAccepting(int code) {
    if (!reportedShortage) {
        Log::bridge().error("bridge socket could not accept a connection, retrying: %{public}s",
                            {Log::publicValue(SystemError::reason(code))});
        reportedShortage = true;
    }
    rewatch(poller.get(), listener.get(), kListenKey, 0);
    acceptResumes = SteadyClock::now() +
                    std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(acceptRetryDelay));
}

void UnixSocketServer::Shared::readFrom(const std::shared_ptr<Peer>& peer, std::vector<std::uint8_t>& chunk) {
    const int fd = peer->connection->fd();
    std::size_t taken = 0;
    while (taken < kReadTurn) {
        const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {  // the peer closed its end, the connection was ended here, or reading failed
            end(peer);
            return;
        }
        taken += static_cast<std::size_t>(n);
        peer->pending.append(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n)));
        Batch batch;
        try {
            while (auto line = peer->pending.nextLine()) batch.lines.emplace_back(line->begin(), line->end());
            peer->pending.finishDrain();
        } catch (...) {
            end(peer);  // a line too long: the lines of the same read are lost with it
            return;
        }
        if (!batch.lines.empty()) dispatch(peer, std::move(batch));
    }
}

void UnixSocketServer::Shared::end(std::shared_ptr<Peer> peer) {
    const std::shared_ptr<ClientConnection>& connection = peer->connection;
    ::epoll_ctl(poller.get(), EPOLL_CTL_DEL, connection->fd(), nullptr);
    peers.erase(connection->id());
    peer->pending = BridgeCodec::LineBuffer();
    connection->close();
    connection->releaseDescriptor();
    Batch last;
    last.end = true;
    dispatch(peer, std::move(last));
}

void UnixSocketServer::Shared::dispatch(const std::shared_ptr<Peer>& peer, Batch batch) {
    std::unique_lock guard(dispatchLock);
    if (quitting) return;
    batch.endsBefore = endsRead;
    if (batch.end) peer->endNumber = ++endsRead;
    // An end with nothing before it left to hand over needs no decoding thread: it goes from here,
    // which spares a hand-off for every call.
    if (batch.end && !peer->busy && batch.endsBefore <= endsHandedOver) {
        peer->busy = true;
        guard.unlock();
        handOver(*peer, batch);
        guard.lock();
        endHandedOver(peer->endNumber);
        peer->busy = false;
        return;
    }
    peer->batches.push_back(std::move(batch));
    if (!peer->busy) {
        peer->busy = true;
        runnable.push_back(peer);
        work.notify_one();
    }
}

// The reading thread reads every descriptor it closes, so none is closed under a reader.
void UnixSocketServer::Shared::closeEverything() {
    for (auto& [id, peer] : peers) {
        peer->connection->close();
        peer->connection->releaseDescriptor();
    }
    peers.clear();
    listener.reset();
}

// --- The decoding threads

void UnixSocketServer::Shared::decodeLoop() {
    ::pthread_setname_np(::pthread_self(), "bridge-decode");
    std::unique_lock guard(dispatchLock);
    while (true) {
        work.wait(guard, [&] { return quitting || !runnable.empty(); });
        if (quitting) return;
        std::shared_ptr<Peer> peer = std::move(runnable.front());
        runnable.pop_front();
        serve(peer, guard);
    }
}

// Decodes and hands over the peer's batches in order, until none is left or the next one must
// wait for an earlier connection's end to be handed over (the peer is then parked).
void UnixSocketServer::Shared::serve(const std::shared_ptr<Peer>& peer, std::unique_lock<std::mutex>& guard) {
    while (!peer->batches.empty()) {
        if (quitting) return;
        // Stays in place while unlocked: only this thread takes batches off the front, and the
        // reading thread adds at the back, which moves no element of a deque.
        Batch& batch = peer->batches.front();
        if (!batch.end && !batch.envelopes) {
            std::optional<std::vector<BridgeEnvelope>> envelopes;
            if (!peer->broken) {
                guard.unlock();
                envelopes = decodeLines(batch.lines);
                // A line that does not decode ends the connection; the reading thread sees the
                // end and reports it. Not under the lock: it may wait for a reply being written.
                if (!envelopes) peer->connection->close();
                guard.lock();
                if (!envelopes) peer->broken = true;
            }
            batch.envelopes = envelopes ? std::move(*envelopes) : std::vector<BridgeEnvelope>{};
            std::vector<Bytes>().swap(batch.lines);
        }
        if (batch.endsBefore > endsHandedOver) {
            parked.emplace(batch.endsBefore, peer);
            return;
        }
        Batch taken = std::move(batch);
        peer->batches.pop_front();
        guard.unlock();
        handOver(*peer, taken);
        guard.lock();
        if (taken.end) endHandedOver(peer->endNumber);
    }
    peer->busy = false;
}

void UnixSocketServer::Shared::handOver(const Peer& peer, Batch& batch) {
    try {
        if (batch.envelopes) {
            for (BridgeEnvelope& envelope : *batch.envelopes) {
                events.yield(TransportEvent{TransportEvent::Envelope{std::move(envelope), peer.connection}});
            }
        }
        if (batch.end) events.yield(TransportEvent{TransportEvent::Disconnected{peer.connection}});
    } catch (const std::exception& error) {
        Log::bridge().error("the bridge socket's consumer failed: %{private}s", {Log::privateValue(error.what())});
    } catch (...) {
        Log::bridge().error("the bridge socket's consumer failed");
    }
}

void UnixSocketServer::Shared::endHandedOver(std::uint64_t number) {
    if (number != endsHandedOver + 1) {
        laterEndsHandedOver.insert(number);
        return;
    }
    ++endsHandedOver;
    while (laterEndsHandedOver.erase(endsHandedOver + 1) > 0) ++endsHandedOver;
    const auto due = parked.upper_bound(endsHandedOver);
    if (due == parked.begin()) return;
    for (auto entry = parked.begin(); entry != due; ++entry) runnable.push_back(std::move(entry->second));
    parked.erase(parked.begin(), due);
    work.notify_all();
}

// --- Life cycle

void UnixSocketServer::Shared::joinThreads() {
    std::lock_guard guard(joinLock);
    for (std::thread& thread : threads) {
        if (!thread.joinable()) continue;
        // From a consumer called on a decoding thread: that thread ends once the call returns.
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
    threads.clear();
}

UnixSocketServer::UnixSocketServer(std::string path) : shared_(std::make_shared<Shared>(std::move(path))) {}

UnixSocketServer::~UnixSocketServer() { stop(); }

const std::string& UnixSocketServer::path() const { return shared_->path; }

TransportEventStream& UnixSocketServer::events() { return shared_->events; }

int UnixSocketServer::backlog() {
    std::optional<std::string> text;
    try {
        text = FileInterface::real().readFile("/proc/sys/net/core/somaxconn");
    } catch (...) {
        // not readable: the compiled-in limit
    }
    if (text) {
        char* end = nullptr;
        const long value = std::strtol(text->c_str(), &end, 10);
        if (end != text->c_str() && value > 0) return static_cast<int>(std::min<long>(value, INT_MAX));
    }
    return SOMAXCONN;
}

void UnixSocketServer::start() {
    Shared& shared = *shared_;
    {
        std::lock_guard guard(shared.lock);
        if (shared.started || shared.stopped) throw std::logic_error("a bridge socket server starts only once");
        shared.started = true;
    }
    const std::string& path = shared.path;
    const std::string folder = Path::parent(path);
    FileInterface& files = FileInterface::real();
    if (!folder.empty()) files.createDirectories(folder, 0700);
    try {
        files.removeFile(path);  // a stale socket; what cannot be removed makes bind fail
    } catch (const SystemError&) {
    }

    // Each closed here on failure; handed to the state once listening.
    Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener.isOpen()) throw SocketError(SocketError::Create{errno});
    const SocketPath::Address address = SocketPath::address(path);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address.value), address.length) != 0)
        throw SocketError(SocketError::Bind{errno});
    try {
        files.setFileMode(path, 0600);
    } catch (const SystemError&) {
        // Only processes of the same user are accepted, whatever the mode.
    }
    if (::listen(listener.get(), backlog()) != 0) throw SocketError(SocketError::Listen{errno});
    Descriptor poller(::epoll_create1(EPOLL_CLOEXEC));
    if (!poller.isOpen()) throw SocketError(SocketError::Listen{errno});
    Descriptor waker(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!waker.isOpen()) throw SocketError(SocketError::Listen{errno});
    if (!watch(poller.get(), waker.get(), kWakeKey, EPOLLIN) ||
        !watch(poller.get(), listener.get(), kListenKey, EPOLLIN))
        throw SocketError(SocketError::Listen{errno});

    std::lock_guard guard(shared.lock);
    if (shared.stopped) return;  // stopped while starting: stay stopped
    shared.listener = std::move(listener);
    shared.poller = std::move(poller);
    shared.waker = std::move(waker);
    std::lock_guard threadsGuard(shared.joinLock);
    try {
        // Each thread keeps the state alive, so one left to end by itself never outlives it.
        const std::shared_ptr<Shared> state = shared_;
        shared.threads.emplace_back([state] { state->readLoop(); });
        for (int i = 0; i < decodingThreads; ++i) shared.threads.emplace_back([state] { state->decodeLoop(); });
    } catch (...) {
        // Not started after all: whatever began ends at once, and the next stop() finds no thread.
        shared.stopping = true;
        {
            std::lock_guard dispatchGuard(shared.dispatchLock);
            shared.quitting = true;
        }
        shared.work.notify_all();
        const std::uint64_t one = 1;
        (void)!::write(shared.waker.get(), &one, sizeof one);
        for (std::thread& thread : shared.threads) thread.join();
        shared.threads.clear();
        for (Descriptor* open : {&shared.listener, &shared.poller, &shared.waker}) open->reset();
        throw;
    }
}

void UnixSocketServer::stop() {
    Shared& shared = *shared_;
    int wakeFD = -1;
    {
        std::lock_guard guard(shared.lock);
        shared.stopped = true;
        wakeFD = shared.waker.get();
    }
    // Finished first, so the disconnects that ending the connections causes never reach the
    // consumer, which has been told the server is gone.
    shared.events.finish();
    shared.stopping = true;
    {
        std::lock_guard guard(shared.dispatchLock);
        shared.quitting = true;
    }
    shared.work.notify_all();
    if (wakeFD >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(wakeFD, &one, sizeof one);
    }
    // The reading thread closes the listener and every connection as it ends.
    shared.joinThreads();
    {
        std::lock_guard guard(shared.dispatchLock);
        shared.runnable.clear();
        shared.parked.clear();
    }
    std::lock_guard guard(shared.lock);
    shared.poller.reset();
    shared.waker.reset();
}

}  // namespace corvane
