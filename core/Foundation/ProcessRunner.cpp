#include "Foundation/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <utility>

#include "Foundation/SystemCall.h"

extern char** environ;

namespace corvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kChunkSize = 64 * 1024;
// Longest single wait; a longer time-out simply loops.
constexpr int kLongestPollMilliseconds = 60 * 1000;
// How often a child's exit is checked where the kernel offers no process descriptor.
constexpr int kExitCheckMilliseconds = 10;
// Time-outs beyond a year are taken as a year, so the deadline arithmetic cannot overflow.
constexpr double kLongestWaitSeconds = 365.0 * 24 * 60 * 60;

// The child's ends are moved onto 0 and 1; keeping every pipe end above 2 means no dup2 in the
// child ever finds its target already holding another of our pipes (or itself, which would
// leave close-on-exec set).
bool raiseAboveStandardDescriptors(Descriptor& descriptor) {
    if (descriptor.get() > STDERR_FILENO) {
        return true;
    }
    const int moved = ::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) {
        return false;
    }
    descriptor = Descriptor(moved);
    return true;
}

bool makePipe(Descriptor& readEnd, Descriptor& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    readEnd = Descriptor(fds[0]);
    writeEnd = Descriptor(fds[1]);
    return raiseAboveStandardDescriptors(readEnd) && raiseAboveStandardDescriptors(writeEnd);
}

bool setNonBlocking(const Descriptor& descriptor) {
    const int flags = ::fcntl(descriptor.get(), F_GETFL);
    return flags >= 0 && ::fcntl(descriptor.get(), F_SETFL, flags | O_NONBLOCK) == 0;
}

SteadyClock::duration durationOf(double seconds) {
    if (!(seconds > 0)) {  // also NaN
        return SteadyClock::duration::zero();
    }
    return std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(std::min(seconds, kLongestWaitSeconds)));
}

int millisecondsUntil(SteadyClock::time_point deadline) {
    const auto remaining = deadline - SteadyClock::now();
    if (remaining <= SteadyClock::duration::zero()) {
        return 0;
    }
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    return static_cast<int>(std::min<long long>(milliseconds, kLongestPollMilliseconds));
}

// Writing into a pipe whose reader has gone raises SIGPIPE, which would end a caller that has
// not ignored it. The signal is blocked on this thread while the child runs, and one raised by
// our own writes is taken off the pending set before the old mask comes back.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        wasPending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previousMask_);
    }
    ~SigpipeBlock() {
        sigset_t pending;
        sigemptyset(&pending);
        if (!wasPending_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec noWait{};
            while (::sigtimedwait(&pipeOnly_, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t pipeOnly_;
    sigset_t previousMask_;
    bool wasPending_ = false;
};

// A started child, not yet reaped. While it stays unreaped its id cannot be reused, so
// signalling its process group (whose id is the child's) can only reach what it started.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
        const long fd = ::syscall(SYS_pidfd_open, pid, 0);
        if (fd >= 0) {
            exitDescriptor_ = Descriptor(static_cast<int>(fd));
        }
#endif
    }

    // Polled for readability when the child exits; absent on kernels without process descriptors.
    const Descriptor& exitDescriptor() const { return exitDescriptor_; }

    // Whether the child has exited; it is left to be reaped by `reap`.
    bool hasExited() {
        if (!exited_) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
                exited_ = info.si_pid == pid_;
            } else if (errno == ECHILD) {
                exited_ = true;  // someone else reaped it; nothing is left to wait for
            }
        }
        return exited_;
    }

    // Waits at most until `deadline` for the child to exit.
    bool waitForExit(SteadyClock::time_point deadline) {
        while (!hasExited()) {
            const int remaining = millisecondsUntil(deadline);
            if (remaining == 0) {
                return false;
            }
            if (exitDescriptor_.isOpen()) {
                pollfd entry{exitDescriptor_.get(), POLLIN, 0};
                ::poll(&entry, 1, remaining);
            } else {
                ::poll(nullptr, 0, std::min(remaining, kExitCheckMilliseconds));
            }
        }
        return true;
    }

    // The group, and the child itself in case it left the group while it still runs.
    void signalGroup(int signal) const {
        ::kill(-pid_, signal);
        if (!exited_) {
            ::kill(pid_, signal);
        }
    }

    // Blocks until the child is gone and records how it ended.
    void reap(ProcessResult& result) const {
        int status = 0;
        pid_t waited;
        do {
            waited = ::waitpid(pid_, &status, 0);
        } while (waited < 0 && errno == EINTR);
        if (waited != pid_) {
            return;
        }
        if (WIFEXITED(status)) {
            result.exitStatus = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.terminatingSignal = WTERMSIG(status);
        }
    }

private:
    pid_t pid_;
    Descriptor exitDescriptor_;
    bool exited_ = false;
};

std::vector<char*> nullTerminated(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the child with `input` on standard input and `output` on standard output. Returns its
// id, or nothing when it cannot be started.
std::optional<pid_t> spawn(const ProcessRequest& request, const Descriptor& input, const Descriptor& output) {
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        return std::nullopt;
    }
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return std::nullopt;
    }

    sigset_t noSignals;
    sigemptyset(&noSignals);
    // Dispositions the caller ignores (SIGPIPE in our tools) would otherwise survive exec.
    sigset_t allSignals;
    sigfillset(&allSignals);
    sigdelset(&allSignals, SIGKILL);
    sigdelset(&allSignals, SIGSTOP);

    bool prepared = ::posix_spawn_file_actions_adddup2(&actions, input.get(), STDIN_FILENO) == 0 &&
                    ::posix_spawn_file_actions_adddup2(&actions, output.get(), STDOUT_FILENO) == 0 &&
                    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
                    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0 &&
                    ::posix_spawnattr_setflags(
                        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
                    ::posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
                    ::posix_spawnattr_setsigmask(&attributes, &noSignals) == 0 &&
                    ::posix_spawnattr_setsigdefault(&attributes, &allSignals) == 0;

    std::optional<pid_t> started;
    if (prepared) {
        std::vector<std::string> argumentTexts;
        argumentTexts.reserve(request.arguments.size() + 1);
        argumentTexts.push_back(request.executable);
        argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
        std::vector<char*> argv = nullTerminated(argumentTexts);
        std::vector<char*> envp;
        if (request.environment) {
            envp = nullTerminated(*request.environment);
        }
        pid_t pid = 0;
        if (::posix_spawn(&pid, request.executable.c_str(), &actions, &attributes, argv.data(),
                          request.environment ? envp.data() : environ) == 0) {
            started = pid;
        }
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return started;
}

// Feeds the child's standard input, collects its standard output, and watches for its exit,
// all in one poll loop, so a child that never reads its input or fills its output cannot stall
// the other direction. Returns false when the deadline passed first.
bool exchange(Child& child, Descriptor& input, Descriptor& output, const ProcessRequest& request,
              SteadyClock::time_point deadline, Bytes& collected) {
    const Bytes& pending = request.standardInput;
    std::size_t written = 0;
    if (pending.empty()) {
        input.reset();
    }
    Bytes buffer(kChunkSize);
    for (;;) {
        // Asked once per round: an answer that changed between two questions could leave nothing
        // to wait on but the deadline.
        const bool exited = child.hasExited();
        if (exited && !output.isOpen()) {
            break;
        }
        int waitMilliseconds = millisecondsUntil(deadline);
        if (waitMilliseconds == 0) {
            return false;
        }
        pollfd entries[3];
        nfds_t count = 0;
        pollfd* inputEntry = nullptr;
        pollfd* outputEntry = nullptr;
        if (input.isOpen()) {
            inputEntry = &entries[count++];
            *inputEntry = pollfd{input.get(), POLLOUT, 0};
        }
        if (output.isOpen()) {
            outputEntry = &entries[count++];
            *outputEntry = pollfd{output.get(), POLLIN, 0};
        }
        // A process descriptor stays readable once the child has exited; watching it then (while
        // something the child started still holds the output open) would make every poll return
        // at once and spin until the deadline.
        if (!exited) {
            if (child.exitDescriptor().isOpen()) {
                entries[count++] = pollfd{child.exitDescriptor().get(), POLLIN, 0};
            } else {
                waitMilliseconds = std::min(waitMilliseconds, kExitCheckMilliseconds);
            }
        }
        if (::poll(entries, count, waitMilliseconds) < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return false;  // cannot watch the child any more: end it as at the deadline
        }

        if (inputEntry && inputEntry->revents != 0) {
            const ssize_t n = ::write(input.get(), pending.data() + written, pending.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
            const bool failed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
            if (failed || written == pending.size()) {
                input.reset();  // done, or the child closed its input (EPIPE): it sees the end
            }
        }
        if (outputEntry && outputEntry->revents != 0) {
            const ssize_t n = ::read(output.get(), buffer.data(), buffer.size());
            if (n > 0) {
                std::size_t keep = static_cast<std::size_t>(n);
                if (request.maxOutputBytes) {
                    keep =
                        std::min(keep, *request.maxOutputBytes - std::min(*request.maxOutputBytes, collected.size()));
                }
                collected.insert(collected.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(keep));
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                output.reset();
            }
        }
    }
    return true;
}

}  // namespace

const ProcessRunner& ProcessRunner::system() {
    static const SpawnProcessRunner runner;
    return runner;
}

ProcessResult SpawnProcessRunner::run(const ProcessRequest& request) const {
    ProcessResult result;
    const SteadyClock::time_point deadline = SteadyClock::now() + durationOf(request.timeoutSeconds);

    Descriptor childInput, input, output, childOutput;
    if (!makePipe(childInput, input) || !makePipe(output, childOutput)) {
        return result;
    }
    SigpipeBlock sigpipeBlock;
    const std::optional<pid_t> pid = spawn(request, childInput, childOutput);
    childInput.reset();
    childOutput.reset();
    if (!pid) {
        return result;
    }
    result.started = true;
    Child child(*pid);

    if (!setNonBlocking(input) || !setNonBlocking(output) ||
        !exchange(child, input, output, request, deadline, result.standardOutput)) {
        result.timedOut = true;
        // Reading stops at the deadline; closing our ends also lets a writer fail instead of block.
        input.reset();
        output.reset();
        child.signalGroup(SIGTERM);
        child.waitForExit(SteadyClock::now() + durationOf(request.killGraceSeconds));
        // Whatever is left of the group (a command ignoring SIGTERM, a pipeline's other members).
        child.signalGroup(SIGKILL);
    }
    child.reap(result);
    return result;
}

}  // namespace corvane
