// The bridge test host as a child process: commands go to its standard input, its published
// events and automatic-decision records come back as JSON lines on its standard output, and its
// status lines on standard error.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Foundation/Json.h"
#include "Support/BridgeTestSupport.h"

extern char** environ;

namespace corvane::testsupport {

class HostProcess {
public:
    HostProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
        ::signal(SIGPIPE, SIG_IGN);  // a host that died must fail a command, not end the tests
        int input[2], output[2], errors[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);

        std::vector<std::string> argv{CORVANE_BRIDGE_TEST_HOST};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> argp, envp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        std::vector<std::string> env = environment;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        const int spawned = ::posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        ::close(errors[1]);
        input_ = input[1];
        output_ = output[0];
        errors_ = errors[0];
        if (spawned != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start the bridge test host");
        }
    }

    ~HostProcess() {
        closeInput();
        if (pid_ > 0 && !waitForExit()) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        for (int fd : {output_, errors_}) {
            if (fd >= 0) ::close(fd);
        }
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    void command(const std::string& line) {
        const std::string text = line + "\n";
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(input_, text.data() + written, text.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            } else if (!(n < 0 && errno == EINTR)) {
                throw std::runtime_error("the host stopped reading");
            }
        }
    }

    // The next status line, waiting for it; nothing when none came in the test's patience.
    std::optional<std::string> status() { return nextLine(errors_, errorBuffer_); }

    // Waits for the "ready" line; a failure tells what the host said instead.
    ::testing::AssertionResult ready() {
        const auto line = status();
        if (line == "ready") return ::testing::AssertionSuccess();
        if (line) return ::testing::AssertionFailure() << "the host said \"" << *line << "\" instead of \"ready\"";
        return ::testing::AssertionFailure() << "the host said nothing in " << kPatience.count() << " s";
    }

    // The next published event not taken yet (lines of records are kept for records()).
    std::optional<nlohmann::json> event() {
        return take([](const nlohmann::json& line) { return line.contains("kind"); });
    }
    // The next automatic-decision record not taken yet.
    std::optional<nlohmann::json> record() {
        return take([](const nlohmann::json& line) { return line.contains("outcome"); });
    }

    // Ends its standard input and waits for it to exit; its exit status (nothing when it did
    // not exit normally within the test's patience).
    std::optional<int> finish() {
        closeInput();
        if (!waitForExit()) return std::nullopt;
        return exitStatus_;
    }

private:
    std::optional<nlohmann::json> take(const std::function<bool(const nlohmann::json&)>& matches) {
        while (true) {
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                if (matches(*it)) {
                    nlohmann::json found = std::move(*it);
                    pending_.erase(it);
                    return found;
                }
            }
            const auto line = nextLine(output_, outputBuffer_);
            if (!line) return std::nullopt;
            pending_.push_back(Json::parse(*line));
        }
    }

    std::optional<std::string> nextLine(int fd, std::string& buffer) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (true) {
            const auto newline = buffer.find('\n');
            if (newline != std::string::npos) {
                std::string line = buffer.substr(0, newline);
                buffer.erase(0, newline + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || fd < 0) return std::nullopt;
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[65536];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                buffer.append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                return std::nullopt;
            }
        }
    }

    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }

    // The host's standard error ends when it exits, so its end is waited for there, with a deadline.
    bool waitForExit() {
        if (exited_) return true;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (errors_ >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd entry{errors_, POLLIN, 0};
            if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(errors_, chunk, sizeof chunk);
            if (n > 0) {
                errorBuffer_.append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(errors_);
                errors_ = -1;
            }
        }
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return false;
        exited_ = true;
        pid_ = -1;
        if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
        return true;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::string outputBuffer_;
    std::string errorBuffer_;
    std::vector<nlohmann::json> pending_;
    bool exited_ = false;
    std::optional<int> exitStatus_;
};

}  // namespace corvane::testsupport
