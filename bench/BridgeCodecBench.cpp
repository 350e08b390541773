// Speed of the bridge line framing: encoding hook payloads of growing size, and draining a
// long line that arrives in socket-sized chunks or many small lines at once.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>  // Foundation/Json.h templates need the complete type
#include <string>

#include "Model/BridgeCodec.h"
#include "Model/BridgeEnvelope.h"

namespace corvane {
namespace {

// Hook input of about `size` bytes, shaped like a Write call with a file body full of paths.
Bytes hookInput(std::size_t size) {
    std::string json =
        R"({"session_id":"5f1c2a9e-6b7d-4c1e-9a0f-3d2b1c4e5f60","hook_event_name":"PreToolUse",)"
        R"("cwd":"/Users/ada/src/corvane","tool_name":"Write","tool_input":{"file_path":"/Users/ada/src/corvane/notes.md","content":")";
    const std::string line = "See /usr/local/include/corvane/core.h and ../bench/run.sh for details.\\n";
    while (json.size() + line.size() + 3 < size) json += line;
    json += "\"}}";
    return bytesOf(json);
}

void encodeHookPayload(benchmark::State& state) {
    const HookPayload payload{
        .source = "claude-code",
        .eventName = "PreToolUse",
        .wantsDirective = true,
        .cwd = "/Users/ada/src/corvane",
        .terminal = TerminalInfo{.app = "iTerm.app", .tty = "/dev/ttys004"},
        .agentPID = 4242,
        .payload = hookInput(static_cast<std::size_t>(state.range(0))),
        .receivedAt = Date{1718000000123},
    };
    const BridgeEnvelope envelope(payload);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BridgeCodec::encodeLine(envelope));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(encodeHookPayload)->Arg(1 << 10)->Arg(100 << 10)->Arg(700 << 10)->Unit(benchmark::kMicrosecond);

// One line of exactly the longest accepted length, as the server reads it: 8 KiB at a time,
// draining after every chunk.
void drainLongLineInChunks(benchmark::State& state) {
    const std::string head = R"({"ack":{},"pad":")";
    const std::string tail = "\"}\n";
    const std::string line = head + std::string(BridgeCodec::maxLineBytes - head.size() - tail.size() + 1, 'x') + tail;
    constexpr std::size_t chunk = 8192;
    for (auto _ : state) {
        BridgeCodec::LineBuffer buffer;
        std::size_t decoded = 0;
        for (std::size_t at = 0; at < line.size(); at += chunk) {
            buffer.append(std::string_view(line).substr(at, chunk));
            decoded += BridgeCodec::drainLines<BridgeEnvelope>(buffer).size();
        }
        if (decoded != 1) state.SkipWithError("the line was not decoded once");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(drainLongLineInChunks)->Unit(benchmark::kMillisecond);

// Ten thousand short envelopes already in the buffer, drained in one call.
void drainManySmallLines(benchmark::State& state) {
    std::string stream;
    for (int i = 0; i < 10000; ++i) {
        const Bytes line = BridgeCodec::encodeLine(BridgeEnvelope(BridgeEnvelope::Hello{i}));
        stream.append(line.begin(), line.end());
    }
    for (auto _ : state) {
        BridgeCodec::LineBuffer buffer;
        buffer.append(stream);
        auto values = BridgeCodec::drainLines<BridgeEnvelope>(buffer);
        if (values.size() != 10000) state.SkipWithError("lines were lost");
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 10000);
}
BENCHMARK(drainManySmallLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
