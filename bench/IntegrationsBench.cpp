// The hook path's per-call costs: decoding a large hook payload, reading the process table,
// and finding the title of a long transcript; and a Codex install over a file full of blocks, or
// of groups of the tool's and Codex's records of them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "Foundation/Environment.h"
#include "Foundation/FileInterface.h"
#include "Foundation/FileSystem.h"
#include "Installers/CodexHookInstaller.h"
#include "Integrations/ClaudeStyleHookDecoder.h"
#include "ScratchFolder.h"
#include "Sessions/ProcessSnapshot.h"
#include "Sessions/TranscriptTitles.h"

namespace {

using namespace corvane;

constexpr std::size_t kMiB = 1024 * 1024;

// A "PostToolUse" for "Bash" whose tool response carries 1 MiB of output.
Bytes largePostToolUse() {
    std::string output;
    while (output.size() < kMiB) output += "src/components/LoginForm.test.tsx:42:7 ✓ renders the error state\n";
    output.resize(kMiB);
    const nlohmann::json hook = {
        {"session_id", "5f1d2c3e-8a9b-4c7d-9e0f-123456789abc"},
        {"transcript_path", "/Users/ana/.claude/projects/-Users-ana-proj/5f1d2c3e-8a9b-4c7d-9e0f-123456789abc.jsonl"},
        {"cwd", "/Users/ana/proj"},
        {"permission_mode", "default"},
        {"hook_event_name", "PostToolUse"},
        {"tool_name", "Bash"},
        {"tool_input", {{"command", "npm test"}, {"description", "Run the test suite"}}},
        {"tool_response", {{"stdout", output}, {"stderr", ""}, {"interrupted", false}, {"isImage", false}}},
        {"tool_use_id", "toolu_01BDx7Jq5mW2nS8vYk3Lp9Qe"}};
    const std::string text = hook.dump();
    return Bytes(text.begin(), text.end());
}

void DecodeLargePostToolUse(benchmark::State& state) {
    const Bytes payload = largePostToolUse();
    const HookContext context{"claude-code", "/Users/ana/proj", std::nullopt, 811, Date::fromMilliseconds(1.762e12)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ClaudeStyleHookDecoder::decode(payload, context, AgentKind::claudeCode, true));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(DecodeLargePostToolUse);

// 3,000 lines as "/bin/ps -axo pid=,ppid=,tty=,command=" prints them.
std::string processTable() {
    std::string table;
    for (int pid = 1; pid <= 3000; ++pid) {
        const int ppid = pid == 1 ? 0 : pid / 3 + 1;
        const std::string tty = pid % 5 == 0 ? "ttys00" + std::to_string(pid % 10) : "??";
        std::string command = pid % 7 == 0 ? "[kworker/" + std::to_string(pid) + ":1]"
                                           : "/Applications/Something.app/Contents/MacOS/Something --type=renderer "
                                             "--field-trial-handle=1718379636,r,1234567890 --lang=en-US";
        char line[64];
        std::snprintf(line, sizeof line, "%5d %5d %-8s ", pid, ppid, tty.c_str());
        table += line;
        table += command;
        table += '\n';
    }
    return table;
}

void ParseProcessTable(benchmark::State& state) {
    const std::string table = processTable();
    for (auto _ : state) benchmark::DoNotOptimize(ProcessSnapshot::parse(table));
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(ParseProcessTable);

// A 200 MB transcript: ordinary lines in its head and tail, a summary near its end, and a
// sparse middle that is never read.
class LongTranscript {
public:
    LongTranscript() {
        char pattern[] = "/tmp/corvane-bench-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0) throw std::runtime_error("cannot create a temporary file");
        ::close(fd);
        path_ = pattern;
        const std::string line =
            R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"Working"}]}})"
            "\n";
        std::string chunk;
        while (chunk.size() < 2 * kMiB) chunk += line;
        std::ofstream file(path_, std::ios::binary | std::ios::trunc);
        file << chunk;
        const std::string tail = chunk.substr(0, kMiB / 2);
        file.seekp(static_cast<std::streamoff>(200 * 1000 * 1000 - tail.size() - 200));
        file << "\n"
             << R"({"type":"summary","summary":"Fix the login bug","leafUuid":"2b4c6d8e"})"
             << "\n"
             << tail;
    }
    ~LongTranscript() { ::unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void TitleOfLongTranscript(benchmark::State& state) {
    const LongTranscript transcript;
    for (auto _ : state) {
        auto title = TranscriptTitles::latestSummary(transcript.path(), kMiB);
        if (!title) state.SkipWithError("no title found");
        benchmark::DoNotOptimize(title);
    }
}
BENCHMARK(TitleOfLongTranscript);

// A Codex configuration of `bytes` bytes (at least) made of nothing but managed blocks, each
// its begin and end marker: an install keeps one and removes every other.
std::string fileOfMarkers(std::size_t bytes) {
    const std::string pair =
        std::string(CodexHookInstaller::beginMarker) + "\n" + std::string(CodexHookInstaller::endMarker) + "\n";
    std::string text = "model = \"o3\"\n\n";
    while (text.size() < bytes) text += pair;
    return text;
}

constexpr const char* kStagedHook = "/home/dev/.corvane/bin/corvane-hook";

void PlaceBlockAmongMarkers(benchmark::State& state) {
    const std::string text = fileOfMarkers(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(CodexHookInstaller::placingManagedBlock(text, kStagedHook));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(PlaceBlockAmongMarkers)->RangeMultiplier(2)->Range(64 << 10, 512 << 10)->Complexity(benchmark::oN);

// The whole install, reading and rewriting a real 512 KB file of markers each time.
void InstallOverAFileOfMarkers(benchmark::State& state) {
    const ScratchFolder folder;
    const std::string path = folder.path() + "/config.toml";
    const std::string text = fileOfMarkers(512 << 10);
    // The writer's pause before it looks at the file again after a write is no work: left out.
    CodexHookInstaller installer(path, Environment::process(), FileInterface::real(), [] {});
    for (auto _ : state) {
        state.PauseTiming();
        FileSystem::writeFileAtomically(path, text, 0600);
        state.ResumeTiming();
        installer.install(kStagedHook);
    }
}
BENCHMARK(InstallOverAFileOfMarkers)->Unit(benchmark::kMillisecond);

// A Codex configuration of `bytes` bytes (at least) at `path`: the block, then Stop groups that
// each run the tool from a folder of their own, with Codex's trust record of each. Install keeps
// the block's group and takes out every other, with its record; uninstall takes out all.
std::string fileOfGroupsAndRecords(const std::string& path, std::size_t bytes) {
    std::string groups = CodexHookInstaller::managedBlock(kStagedHook);
    std::string records = "\n[hooks.state]\n";
    for (std::size_t index = 1; groups.size() + records.size() < bytes; ++index) {
        const std::string tool = "/home/dev/old-" + std::to_string(index) + "/corvane-hook";
        groups += "[[hooks.Stop]]\nhooks = [{ type = \"command\", command = \"'" + tool +
                  "' --source codex --event Stop\" }]\n";
        records += "[hooks.state.\"" + path + ":stop:" + std::to_string(index) +
                   ":0\"]\ntrusted_hash = \"sha256:" + std::string(64, 'a') + "\"\n";
    }
    return groups + records;
}

// The whole install and uninstall over such a file: each record is looked up once, each command
// hashed once.
void InstallAndUninstallOverGroupsAndRecords(benchmark::State& state) {
    const ScratchFolder folder;
    const std::string path = folder.path() + "/config.toml";
    const std::string text = fileOfGroupsAndRecords(path, static_cast<std::size_t>(state.range(0)));
    // The writer's pause before it looks at the file again after a write is no work: left out.
    CodexHookInstaller installer(path, Environment::process(), FileInterface::real(), [] {});
    for (auto _ : state) {
        state.PauseTiming();
        FileSystem::writeFileAtomically(path, text, 0600);
        state.ResumeTiming();
        installer.install(kStagedHook);
        state.PauseTiming();
        FileSystem::writeFileAtomically(path, text, 0600);
        state.ResumeTiming();
        installer.uninstall();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(InstallAndUninstallOverGroupsAndRecords)
    ->RangeMultiplier(2)
    ->Range(64 << 10, 512 << 10)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
