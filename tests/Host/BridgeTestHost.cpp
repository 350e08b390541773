// corvane-bridge-test-host: a real bridge server for the end-to-end tests, standing in for the
// companion application. It listens on the bridge socket that its environment names, judges
// requests by the policy files of its HOME and holds the rest for the test to settle.
//
//   corvane-bridge-test-host <hold-limit-seconds> [--manual-clock] [--session-bytes N]
//
// With --session-bytes, what the agent sessions keep of the deny rules they met is bounded by N
// bytes instead of the companion's bound, so that a test reaches it with a few sessions.
// Standard output: one JSON line per published event and per automatic-decision record.
// Standard error: "ready" once listening, one line per command, "stopped" at the end.
// Standard input, one command per line:
//   answer <sessionID> <requestID> <choice…>    resolve <sessionID> <requestID> <decision>
//   release <sessionID>    advance <seconds> (with --manual-clock)    stop
// The end of standard input stops the server too.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "Bridge/BridgeServer.h"
#include "Foundation/Environment.h"
#include "Foundation/Json.h"
#include "Foundation/Locations.h"
#include "Support/ManualClock.h"
#include "Transport/SocketPath.h"

namespace {

std::mutex outputLock;

void writeLine(int fd, std::string line) {
    line += '\n';
    std::lock_guard guard(outputLock);
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (!(n < 0 && errno == EINTR)) {
            return;
        }
    }
}

void status(std::string line) { writeLine(STDERR_FILENO, std::move(line)); }

// Runs one command; false when it asks the host to stop.
bool perform(const std::string& line, corvane::BridgeServer& server, corvane::ManualClock* manualClock) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "stop") return false;
    if (command == "answer") {
        std::string sessionID, requestID, choice;
        words >> sessionID >> requestID;
        std::getline(words >> std::ws, choice);
        status("answer " + std::string(server.answer(sessionID, requestID, choice) ? "true" : "false"));
    } else if (command == "resolve") {
        std::string sessionID, requestID, decision;
        words >> sessionID >> requestID >> decision;
        const auto parsed = corvane::fromString<corvane::PermissionDecision>(decision);
        if (!parsed) {
            status("unknown decision " + decision);
        } else {
            status("resolve " + std::string(server.resolve(sessionID, requestID, *parsed) ? "true" : "false"));
        }
    } else if (command == "release") {
        std::string sessionID;
        words >> sessionID;
        server.releaseSession(sessionID);
        status("released");
    } else if (command == "advance" && manualClock) {
        double seconds = 0;
        words >> seconds;
        manualClock->advance(seconds);
        status("advanced");
    } else if (!command.empty()) {
        status("unknown command " + command);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc < 2) {
        status("usage: corvane-bridge-test-host <hold-limit-seconds> [--manual-clock] [--session-bytes N]");
        return 2;
    }
    char* end = nullptr;
    const double holdLimit = std::strtod(argv[1], &end);
    if (end == argv[1] || *end != '\0') {
        status("the hold limit is not a number");
        return 2;
    }
    std::shared_ptr<corvane::ManualClock> manualClock;
    std::shared_ptr<const corvane::Clock> clock = corvane::SystemClock::shared();
    std::optional<std::size_t> sessionBytes;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--manual-clock") {
            manualClock = std::make_shared<corvane::ManualClock>(corvane::SystemClock().now());
            clock = manualClock;
        } else if (option == "--session-bytes" && i + 1 < argc) {
            sessionBytes = std::strtoull(argv[++i], nullptr, 10);
        } else {
            status("unknown option " + std::string(option));
            return 2;
        }
    }

    const corvane::Environment& environment = corvane::Environment::process();
    corvane::PolicyStore store{corvane::PolicyStore::defaultGlobalFilePath(environment)};
    if (sessionBytes) store.sessions = corvane::SessionDenyRules(*sessionBytes);
    corvane::BridgeServer server(corvane::AgentRegistry::shared(), corvane::SocketPath::defaultPath(environment),
                                 corvane::PolicyEngine{store, corvane::Locations::homeFolder(environment)}, holdLimit,
                                 clock);
    server.setAutoDecisionHandler([](const corvane::GateRecord& record) {
        writeLine(STDOUT_FILENO, corvane::Json::encode(record, corvane::JsonOutput{corvane::JsonStyle::compactSorted}));
    });
    std::thread printer([&server] {
        while (auto event = server.events().next()) {
            writeLine(STDOUT_FILENO, corvane::Json::encode(*event, corvane::JsonOutput{}));
        }
    });

    int result = 0;
    try {
        server.start();
        status("ready");
        std::string line;
        while (std::getline(std::cin, line) && perform(line, server, manualClock.get())) {
        }
    } catch (const std::exception& error) {
        status(std::string("could not run the bridge server: ") + error.what());
        result = 1;
    }
    server.stop();
    printer.join();
    status("stopped");
    return result;
}
