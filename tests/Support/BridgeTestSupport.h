// Helpers for tests of the bridge server: a hook call over a real socket (the relay tool's side
// of one connection), an adapter that reports exactly the events a test scripts, realistic Claude
// Code hook JSON, and counts of the process's threads and descriptors.
#pragma once

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Json.h"
#include "Installers/HookInstaller.h"
#include "Integrations/AgentIntegration.h"
#include "Model/AgentEvent.h"
#include "Model/BridgeCodec.h"
#include "Model/BridgeEnvelope.h"
#include "Transport/ClientConnection.h"
#include "Transport/SocketPath.h"

namespace corvane::testsupport {

// The longest a test waits for something the server is bound to do; only reached when it fails.
inline constexpr std::chrono::seconds kPatience{30};

// One hook call as the relay tool makes it: a connection to the bridge socket on which the test
// writes envelopes and reads what the server answers.
class HookCall {
public:
    explicit HookCall(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket() failed");
        const SocketPath::Address address = SocketPath::address(path);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address.value), address.length) != 0) {
            ::close(fd_);
            throw std::runtime_error("cannot connect to the bridge socket: " + std::to_string(errno));
        }
    }
    HookCall(const std::string& path, const std::vector<BridgeEnvelope>& envelopes) : HookCall(path) {
        send(envelopes);
    }
    ~HookCall() { hangUp(); }
    HookCall(const HookCall&) = delete;
    HookCall& operator=(const HookCall&) = delete;

    void send(const std::vector<BridgeEnvelope>& envelopes) {
        for (const BridgeEnvelope& envelope : envelopes) {
            const Bytes line = BridgeCodec::encodeLine(envelope);
            if (!writeAll(fd_, line)) throw std::runtime_error("cannot write to the bridge socket");
        }
    }

    // Waits until the server ends the connection and gives every envelope it wrote; nothing
    // when it has not ended it within the test's patience.
    std::optional<std::vector<BridgeEnvelope>> replies() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!ended_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
            readAvailable();
        }
        return BridgeCodec::drainLines<BridgeEnvelope>(received_);
    }

    // The one envelope the server wrote before ending the connection (a failure when it wrote
    // several), or nothing when it ended it without a word or never did.
    std::optional<BridgeEnvelope> reply() {
        auto all = replies();
        if (!all || all->empty()) return std::nullopt;
        if (all->size() != 1) throw std::runtime_error("the server wrote more than one envelope");
        return all->front();
    }

    // Whether the server ended the connection within the test's patience.
    bool ends() { return replies().has_value(); }

    // True while the server has written nothing and keeps the connection open.
    bool isWaiting() {
        pollfd entry{fd_, POLLIN, 0};
        return ::poll(&entry, 1, 0) == 0;
    }

    // Closes the relay tool's end, as an agent that gave up would.
    void hangUp() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    void readAvailable() {
        std::uint8_t chunk[65536];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            received_.insert(received_.end(), chunk, chunk + n);
        } else if (n == 0 || errno != EINTR) {
            ended_ = true;
        }
    }

    int fd_ = -1;
    Bytes received_;
    bool ended_ = false;
};

// The directive an envelope carries, when it carries one.
inline std::optional<HookDirective> directiveOf(const std::optional<BridgeEnvelope>& envelope) {
    if (!envelope) return std::nullopt;
    if (const auto* directive = std::get_if<HookDirective>(&envelope->value)) return *directive;
    return std::nullopt;
}

inline bool isAck(const std::optional<BridgeEnvelope>& envelope) {
    return envelope && std::holds_alternative<BridgeEnvelope::Ack>(envelope->value);
}

// An adapter whose hook JSON is the list of agent events it reports, so a test can give the
// server any numbering and any request. Its source is "scripted".
class ScriptedIntegration final : public AgentIntegration {
public:
    static constexpr std::string_view kSource = "scripted";

    Identity identity() const override { return {AgentKind::cursor, std::string(kSource)}; }
    bool isBlocking(const std::optional<std::string>&) const override { return true; }
    std::vector<AgentEvent> decodeEvents(const Bytes& payload, const HookContext&) const override {
        return Json::decode<std::vector<AgentEvent>>(textOf(payload));
    }
    std::optional<Bytes> directiveOutput(const HookDirective&, const std::optional<std::string>&) const override {
        return std::nullopt;
    }
    std::unique_ptr<HookInstaller> installer() const override { return nullptr; }

    static Bytes script(const std::vector<AgentEvent>& events) { return bytesOf(Json::encode(events, JsonOutput{})); }
};

// Claude Code's "PreToolUse" hook JSON for one Bash command, in the default permission mode.
inline std::string claudeBashCall(const std::string& sessionID, const std::string& command,
                                  const std::string& toolUseID, const std::string& cwd = "/Users/ana/proj") {
    nlohmann::json hook = {
        {"session_id", sessionID},
        {"transcript_path", "/Users/ana/.claude/projects/-Users-ana-proj/" + sessionID + ".jsonl"},
        {"cwd", cwd},
        {"permission_mode", "default"},
        {"hook_event_name", "PreToolUse"},
        {"tool_name", "Bash"},
        {"tool_input", {{"command", command}, {"description", "Run a command"}}},
        {"tool_use_id", toolUseID},
    };
    return Json::dump(hook, JsonOutput{});
}

// Claude Code's hook JSON for an event without a tool ("SessionEnd", "Stop", "UserPromptSubmit").
inline std::string claudeSessionCall(const std::string& sessionID, const std::string& eventName) {
    nlohmann::json hook = {
        {"session_id", sessionID},
        {"transcript_path", "/Users/ana/.claude/projects/-Users-ana-proj/" + sessionID + ".jsonl"},
        {"cwd", "/Users/ana/proj"},
        {"hook_event_name", eventName},
    };
    if (eventName == "SessionEnd") hook["reason"] = "prompt_input_exit";
    if (eventName == "UserPromptSubmit") hook["prompt"] = "fix the login test";
    return Json::dump(hook, JsonOutput{});
}

// A hook payload as the relay tool builds it.
inline HookPayload hookPayload(std::string source, std::optional<std::string> eventName, bool wantsDirective,
                               const std::string& json, Date receivedAt,
                               std::optional<std::string> cwd = std::string("/Users/ana/proj")) {
    HookPayload payload;
    payload.source = std::move(source);
    payload.eventName = std::move(eventName);
    payload.wantsDirective = wantsDirective;
    payload.cwd = std::move(cwd);
    payload.payload = bytesOf(json);
    payload.receivedAt = receivedAt;
    return payload;
}

inline std::vector<BridgeEnvelope> helloAnd(HookPayload payload) {
    return {BridgeEnvelope::Hello{}, BridgeEnvelope(std::move(payload))};
}

// Entries of a /proc folder of this process (its threads or its open descriptors).
inline std::size_t countEntries(const char* folder) {
    std::size_t count = 0;
    if (DIR* dir = ::opendir(folder)) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.') ++count;
        }
        ::closedir(dir);
    }
    return count;
}
inline std::size_t threadCount() { return countEntries("/proc/self/task"); }
// Counted while the folder itself is open, so one more than the descriptors in use.
inline std::size_t descriptorCount() { return countEntries("/proc/self/fd"); }

}  // namespace corvane::testsupport
