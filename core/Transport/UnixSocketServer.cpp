#include "Transport/UnixSocketServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/Path.h"
#include "Model/BridgeCodec.h"
#include "Transport/SocketError.h"
#include "Transport/SocketPath.h"

namespace corvane {

namespace {

constexpr std::size_t kReadChunk = 65536;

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

std::string errorText(int code) {
    char buffer[256];
    return ::strerror_r(code, buffer, sizeof buffer);
}

}  // namespace

struct UnixSocketServer::Shared {
    explicit Shared(std::string path) : path(std::move(path)) {}

    const std::string path;
    TransportEventStream events;

    // Guards everything below up to the thread count.
    std::mutex lock;
    std::condition_variable stopSignal;
    int listenFD = -1;
    std::map<std::size_t, std::shared_ptr<ClientConnection>> connections;
    std::size_t nextID = 0;
    bool started = false;
    bool stopped = false;

    std::mutex threadsLock;
    std::condition_variable threadsDone;
    int liveThreads = 0;

    // Runs `body` on a detached thread that keeps this state alive; stop() waits for it.
    static void spawn(const std::shared_ptr<Shared>& shared, std::function<void()> body) {
        {
            std::lock_guard guard(shared->threadsLock);
            ++shared->liveThreads;
        }
        try {
            std::thread([shared, body = std::move(body)] {
                body();
                std::lock_guard guard(shared->threadsLock);
                --shared->liveThreads;
                shared->threadsDone.notify_all();
            }).detach();
        } catch (...) {
            std::lock_guard guard(shared->threadsLock);
            --shared->liveThreads;
            throw;
        }
    }

    void waitForThreads() {
        std::unique_lock guard(threadsLock);
        threadsDone.wait(guard, [&] { return liveThreads == 0; });
    }

    static void acceptLoop(const std::shared_ptr<Shared>& shared, int listenFD);
    static void readLoop(const std::shared_ptr<Shared>& shared, const std::shared_ptr<ClientConnection>& connection);
    void drop(const std::shared_ptr<ClientConnection>& connection);
};

void UnixSocketServer::Shared::acceptLoop(const std::shared_ptr<Shared>& shared, int listenFD) {
    bool reportedShortage = false;
    while (true) {
        const int fd = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            const int code = errno;
            if (code == EINTR) continue;
            if (!isTransientAcceptError(code)) break;  // also how stop() ends the loop
            if (!reportedShortage) {
                Log::bridge().error("bridge socket could not accept a connection, retrying: %{public}s",
                                    {Log::publicValue(errorText(code))});
                reportedShortage = true;
            }
            std::unique_lock guard(shared->lock);
            const auto delay = std::chrono::duration<double>(acceptRetryDelay);
            if (shared->stopSignal.wait_for(guard, delay, [&] { return shared->stopped; })) break;
            continue;
        }
        reportedShortage = false;

        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer ||
            peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }

        std::shared_ptr<ClientConnection> connection;
        {
            std::lock_guard guard(shared->lock);
            if (shared->stopped) {
                ::close(fd);
                break;
            }
            connection = std::make_shared<ClientConnection>(shared->nextID++, fd);
            shared->connections.emplace(connection->id(), connection);
        }
        try {
            spawn(shared, [shared, connection] { readLoop(shared, connection); });
        } catch (...) {
            // No thread to read it: end the connection here, as its reader would have.
            shared->drop(connection);
        }
    }

    // The accept thread owns the listening descriptor: stop() only shuts it down, so its number
    // cannot be reused while this thread might still call accept on it.
    {
        std::lock_guard guard(shared->lock);
        if (shared->listenFD == listenFD) shared->listenFD = -1;
    }
    ::close(listenFD);
}

void UnixSocketServer::Shared::readLoop(const std::shared_ptr<Shared>& shared,
                                        const std::shared_ptr<ClientConnection>& connection) {
    BridgeCodec::LineBuffer pending;
    std::vector<std::uint8_t> chunk(kReadChunk);
    while (true) {
        const ssize_t n = ::read(connection->fd(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n)));
        std::vector<BridgeEnvelope> envelopes;
        try {
            envelopes = BridgeCodec::drainLines<BridgeEnvelope>(pending);
        } catch (...) {
            break;
        }
        for (auto& envelope : envelopes) {
            shared->events.yield(TransportEvent{TransportEvent::Envelope{std::move(envelope), connection}});
        }
    }
    shared->drop(connection);
}

void UnixSocketServer::Shared::drop(const std::shared_ptr<ClientConnection>& connection) {
    {
        std::lock_guard guard(lock);
        connections.erase(connection->id());
    }
    connection->close();
    events.yield(TransportEvent{TransportEvent::Disconnected{connection}});
    connection->releaseDescriptor();
}

UnixSocketServer::UnixSocketServer(std::string path) : shared_(std::make_shared<Shared>(std::move(path))) {}

UnixSocketServer::~UnixSocketServer() { stop(); }

const std::string& UnixSocketServer::path() const { return shared_->path; }

TransportEventStream& UnixSocketServer::events() { return shared_->events; }

void UnixSocketServer::start() {
    {
        std::lock_guard guard(shared_->lock);
        if (shared_->started || shared_->stopped) throw std::logic_error("a bridge socket server starts only once");
        shared_->started = true;
    }
    const std::string& path = shared_->path;
    const std::string folder = Path::parent(path);
    if (!folder.empty()) FileSystem::createDirectories(folder, 0700);
    ::unlink(path.c_str());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw SocketError(SocketError::Create{errno});
    try {
        const SocketPath::Address address = SocketPath::address(path);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address.value), address.length) != 0)
            throw SocketError(SocketError::Bind{errno});
        ::chmod(path.c_str(), 0600);
        if (::listen(fd, backlog) != 0) throw SocketError(SocketError::Listen{errno});
    } catch (...) {
        ::close(fd);
        throw;
    }

    {
        std::lock_guard guard(shared_->lock);
        if (shared_->stopped) {  // stopped while starting: stay stopped
            ::close(fd);
            return;
        }
        shared_->listenFD = fd;
    }
    try {
        const std::shared_ptr<Shared> shared = shared_;
        Shared::spawn(shared, [shared, fd] { Shared::acceptLoop(shared, fd); });
    } catch (...) {
        {
            std::lock_guard guard(shared_->lock);
            shared_->listenFD = -1;
        }
        ::close(fd);
        throw;
    }
}

void UnixSocketServer::stop() {
    std::map<std::size_t, std::shared_ptr<ClientConnection>> open;
    {
        std::lock_guard guard(shared_->lock);
        shared_->stopped = true;
        if (shared_->listenFD >= 0) {
            // Wakes the accept thread, which closes the descriptor itself; later connects are refused.
            ::shutdown(shared_->listenFD, SHUT_RDWR);
            shared_->listenFD = -1;
        }
        open.swap(shared_->connections);
    }
    shared_->stopSignal.notify_all();
    // Finished first, so the disconnects that ending the connections causes never reach the
    // consumer, which has been told the server is gone.
    shared_->events.finish();
    // Never under `lock`: a connection's write lock is taken here.
    for (auto& [id, connection] : open) connection->close();
    shared_->waitForThreads();
}

}  // namespace corvane
