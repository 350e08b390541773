// The bridge server through its real socket: hook calls per second for inputs of several sizes,
// and the time from connecting to holding the directive for a request the policy allows.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "Bridge/BridgeServer.h"
#include "Foundation/Json.h"
#include "Model/BridgeCodec.h"
#include "Transport/UnixSocketClient.h"

namespace {

using namespace corvane;

// One running server for every benchmark, with an allow rule for "git status"; its events are
// read and dropped as the application would apply them.
class Bridge {
public:
    static Bridge& shared() {
        static Bridge bridge;
        return bridge;
    }

    const std::string& path() const { return path_; }

private:
    Bridge() {
        std::string pattern = "/tmp/corvane-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern.data());
        path_ = folder_ + "/bridge.sock";
        std::ofstream(folder_ + "/policy.yaml") << "version: 1\nallow:\n  - Bash(git status)\n";
        server_ = std::make_unique<BridgeServer>(AgentRegistry::shared(), path_,
                                                 PolicyEngine{PolicyStore{folder_ + "/policy.yaml"}},
                                                 BridgeServer::longestHold);
        server_->start();
        reader_ = std::thread([this] {
            while (server_->events().next()) {
            }
        });
    }
    ~Bridge() {
        server_->stop();
        reader_.join();
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    std::string folder_;
    std::string path_;
    std::unique_ptr<BridgeServer> server_;
    std::thread reader_;
};

HookPayload payload(const std::string& eventName, bool wantsDirective, const nlohmann::json& hook) {
    HookPayload p;
    p.source = "claude-code";
    p.eventName = eventName;
    p.wantsDirective = wantsDirective;
    p.cwd = "/Users/ana/proj";
    p.agentPID = 4242;
    p.terminal = TerminalInfo{"iTerm.app", "/dev/ttys003", std::nullopt, std::nullopt};
    p.payload = bytesOf(Json::dump(hook, JsonOutput{}));
    return p;
}

// A prompt submission whose hook input is `size` bytes long; the call is answered with an
// acknowledgement, which the client waits for.
void HookCallsThroughTheSocket(benchmark::State& state) {
    Bridge& bridge = Bridge::shared();
    const auto size = static_cast<std::size_t>(state.range(0));
    nlohmann::json hook = {
        {"session_id", "bench"}, {"cwd", "/Users/ana/proj"}, {"hook_event_name", "UserPromptSubmit"}, {"prompt", ""}};
    const std::size_t frame = Json::dump(hook, JsonOutput{}).size();
    hook["prompt"] = std::string(size > frame ? size - frame : 0, 'x');
    HookPayload call = payload("UserPromptSubmit", false, hook);
    if (BridgeCodec::encodeLine(BridgeEnvelope(call)).size() - 1 > BridgeCodec::maxLineBytes) {
        state.SetLabel("over the line limit once Base64-encoded: the server drops the call unanswered");
    }
    for (auto _ : state) {
        call.receivedAt = SystemClock().now();
        auto answer = UnixSocketClient::send(bridge.path(), {BridgeEnvelope::Hello{}, call}, true, 30);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(call.payload.size()));
}
BENCHMARK(HookCallsThroughTheSocket)->Arg(1024)->Arg(100 * 1024)->Arg(760 * 1024)->Arg(1024 * 1024)->UseRealTime();

// From connecting to holding the directive, for a Bash call the policy allows; the policy file
// is read afresh each time, as it is for every request.
void AllowedRequestLatency(benchmark::State& state) {
    Bridge& bridge = Bridge::shared();
    const nlohmann::json hook = {{"session_id", "bench"},
                                 {"cwd", "/Users/ana/proj"},
                                 {"permission_mode", "default"},
                                 {"hook_event_name", "PreToolUse"},
                                 {"tool_name", "Bash"},
                                 {"tool_input", {{"command", "git status"}, {"description", "Show the working tree"}}},
                                 {"tool_use_id", "toolu_01BENCH"}};
    HookPayload call = payload("PreToolUse", true, hook);
    for (auto _ : state) {
        call.receivedAt = SystemClock().now();
        const auto directive = UnixSocketClient::send(bridge.path(), {BridgeEnvelope::Hello{}, call}, true, 30);
        if (!directive || directive->action != HookDirective::Action::allow) {
            state.SkipWithError("the request was not allowed");
            break;
        }
    }
}
BENCHMARK(AllowedRequestLatency)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
