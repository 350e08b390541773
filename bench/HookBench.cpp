// The cost of one non-blocking corvane-hook call, end to end, beside a bare listing of the whole
// process table, which the tool once ran on every call. bench/hook-startup.sh sets the call beside
// the least any hook must do.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/ProcessRunner.h"
#include "ScratchFolder.h"
#include "Transport/SocketPath.h"
#include "Transport/UnixSocketServer.h"

namespace {

using namespace corvane;

const std::string kPostToolUse =
    R"({"session_id":"9b2e4f61-3c7a-4d18-8e25-6a0f1c9d7b34","transcript_path":"/home/dev/.claude/projects/)"
    R"(-home-dev-shop/9b2e4f61.jsonl","cwd":"/home/dev/shop","hook_event_name":"PostToolUse","tool_name":"Bash",)"
    R"("tool_input":{"command":"npm test"},"tool_response":{"stdout":"Tests: 4 passed","stderr":""}})";

// A home folder of the benchmark's own, so the tool's socket path is known and private.
ProcessRequest hookCall(const ScratchFolder& home) {
    ProcessRequest request;
    request.executable = CORVANE_HOOK_PROGRAM;
    request.arguments = {"--source", "claude-code", "--event", "PostToolUse"};
    request.environment = std::vector<std::string>{"HOME=" + home.path(), "PATH=/usr/bin:/bin", "PWD=/home/dev/shop"};
    request.standardInput = Bytes(kPostToolUse.begin(), kPostToolUse.end());
    request.timeoutSeconds = 30;
    return request;
}

void runOrFail(benchmark::State& state, const ProcessRequest& request) {
    const ProcessResult result = ProcessRunner::system().run(request);
    if (!result.started || result.exitStatus != 0) state.SkipWithError("the program did not end with status 0");
}

void BM_BareProcessTable(benchmark::State& state) {
    ProcessRequest request;
    request.executable = "/bin/ps";
    request.arguments = {"-axo", "pid=,ppid=,tty=,command="};
    request.timeoutSeconds = 5;
    for (auto _ : state) runOrFail(state, request);
}
BENCHMARK(BM_BareProcessTable)->Unit(benchmark::kMillisecond);

void BM_HookWithoutCompanion(benchmark::State& state) {
    const ScratchFolder home;
    const ProcessRequest request = hookCall(home);
    for (auto _ : state) runOrFail(state, request);
}
BENCHMARK(BM_HookWithoutCompanion)->Unit(benchmark::kMillisecond);

void BM_HookWithListeningCompanion(benchmark::State& state) {
    const ScratchFolder home;
    UnixSocketServer server(home.path() + "/.local/share/Corvane/bridge.sock");
    server.start();
    std::thread companion([&] {
        while (auto event = server.events().next()) {
            auto* arrived = std::get_if<TransportEvent::Envelope>(&event->value);
            if (arrived && std::holds_alternative<HookPayload>(arrived->envelope.value)) {
                arrived->connection->send(BridgeEnvelope::Ack{});
                arrived->connection->close();
            }
        }
    });
    const ProcessRequest request = hookCall(home);
    for (auto _ : state) runOrFail(state, request);
    server.stop();
    companion.join();
}
BENCHMARK(BM_HookWithListeningCompanion)->Unit(benchmark::kMillisecond);

}  // namespace
