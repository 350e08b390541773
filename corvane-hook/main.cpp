// corvane-hook: run by a coding agent for every hook event and as its status line. Whatever
// happens it exits with status 0, and standard output carries nothing but the agent's reply.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "Bridge/HookTool.h"
#include "Foundation/Bytes.h"

namespace {

corvane::Bytes readAll(int fd) {
    corvane::Bytes bytes;
    std::uint8_t chunk[65536];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A pipe handed over in non-blocking mode: the rest has not come yet, so wait for it
            // rather than relay half the input.
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, -1) < 0 && errno != EINTR) return bytes;
        } else {
            return bytes;  // the end, or nothing more can be read: relay what came
        }
    }
}

void writeAll(int fd, const corvane::Bytes& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (!(n < 0 && errno == EINTR)) {
            return;  // the agent stopped listening; nothing else to do
        }
    }
}

}  // namespace

// Ends the tool quietly, with the status it always ends with. The connection to the companion
// closes with the process, so a gate it held is handed back to the agent.
extern "C" void endQuietly(int) { ::_exit(0); }

// Ends the tool quietly on `signal`, unless whoever started it asked for the signal to be
// ignored (as nohup does for SIGHUP, and a shell for SIGINT and SIGQUIT in background jobs).
void endQuietlyOn(int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
    struct sigaction ending {};
    ending.sa_handler = endQuietly;
    ::sigemptyset(&ending.sa_mask);
    ::sigaction(signal, &ending, nullptr);
}

int main(int argc, char** argv) {
    // A reader that has gone away must end a write with an error, never end the tool.
    std::signal(SIGPIPE, SIG_IGN);
    // An agent may give up on a hook by ending it: that is no failure either. (An agent that
    // ends, or ends the shell it started the tool from, is noticed by the tool's wait.)
    std::signal(SIGTERM, endQuietly);
    // The same for the signals of a terminal: an interrupted, hung up or quit tool is no failure.
    for (const int signal : {SIGINT, SIGHUP, SIGQUIT}) endQuietlyOn(signal);
    try {
        const std::vector<std::string> arguments(argv, argv + argc);
        writeAll(STDOUT_FILENO,
                 corvane::HookTool::run(
                     arguments, [] { return readAll(STDIN_FILENO); }, corvane::HookTool::Host::system()));
    } catch (...) {
    }
    return 0;
}
