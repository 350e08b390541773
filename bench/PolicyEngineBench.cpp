// The cost of judging one request against the policy files on disk (rules of both files, path
// rules whose folders are followed through links, a very long target path, a long shell command
// read by the guard of the user's rules, a long chain of "cd"s), of keeping a full gate log on
// disk, and what the deny rules kept for agent sessions take in memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "Foundation/FileSystem.h"
#include "Model/PermissionRequest.h"
#include "Policy/GateLogStore.h"
#include "Policy/PolicyEngine.h"
#include "ScratchFolder.h"

namespace {

using namespace corvane;

// The policy files of a benchmark were written a moment ago, while the companion mostly reads
// files that have stood still for a while: a clock a day ahead makes them look so (see
// PolicyFileCache::settleSeconds).
class ClockADayAhead final : public Clock {
public:
    Date now() const override { return SystemClock().now().addingSeconds(24 * 60 * 60); }
};

PolicyEngine engineFor(const std::string& globalFile) {
    return PolicyEngine{PolicyStore{globalFile, ::geteuid(), PolicyFileCache(std::make_shared<ClockADayAhead>())}};
}

PermissionRequest bashRequest(const std::string& command) {
    return PermissionRequest("bench", "Bash", command, std::nullopt, std::nullopt, command, std::nullopt, command,
                             std::nullopt, Date::fromSeconds(1'700'000'000));
}

// 150 global rules and 50 project rules; the benchmarked request matches none of them, so
// every rule is tried.
void BM_PlanWith200Rules(benchmark::State& state) {
    ScratchFolder folder;
    std::string global = "version: 1\nask_timeout: 120\n\nallow:\n";
    for (int i = 0; i < 120; ++i)
        global += "  - Bash(tool" + std::to_string(i) + " run *)   # rule " + std::to_string(i) + "\n";
    global += "deny:\n";
    for (int i = 0; i < 30; ++i) global += "  - Bash(*secret" + std::to_string(i) + "*)\n";
    std::string project = "allow:\n";
    for (int i = 0; i < 40; ++i) project += "  - Edit(/work/app/src" + std::to_string(i) + "/*)\n";
    project += "deny:\n";
    for (int i = 0; i < 10; ++i) project += "  - Read(*.key" + std::to_string(i) + ")\n";
    FileSystem::writeFileAtomically(folder.path() + "/policy.yaml", global, std::nullopt);
    FileSystem::writeFileAtomically(folder.path() + "/app/.corvane/policy.yaml", project, std::nullopt);

    const PolicyEngine engine = engineFor(folder.path() + "/policy.yaml");
    const PermissionRequest request = bashRequest("npm run build --workspace packages/app");
    const std::optional<std::string> root = folder.path() + "/app";
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.plan(request, root));
    }
}
BENCHMARK(BM_PlanWith200Rules);

// 200 global and 200 project rules, written as people write them (comments, quotes, blank
// lines); the request matches none of them, so every rule is tried.
void BM_PlanWith200GlobalAnd200ProjectRules(benchmark::State& state) {
    ScratchFolder folder;
    std::string global = "# mine\nversion: 1\nask_timeout: 120\n\nallow:\n";
    for (int i = 0; i < 150; ++i) {
        global += "  - Bash(tool" + std::to_string(i) + " run *)   # rule " + std::to_string(i) + "\n";
    }
    global += "\ndeny:\n";
    for (int i = 0; i < 50; ++i) global += "  - \"Bash(*secret" + std::to_string(i) + " #*)\"\n";
    std::string project = "version: 1\nallow:\n";
    for (int i = 0; i < 150; ++i) project += "  - Bash(npm run task" + std::to_string(i) + " *)\n";
    project += "deny:\n";
    for (int i = 0; i < 50; ++i) project += "  - Bash(*deploy-" + std::to_string(i) + "*)  # no\n";
    FileSystem::writeFileAtomically(folder.path() + "/policy.yaml", global, std::nullopt);
    FileSystem::writeFileAtomically(folder.path() + "/app/.corvane/policy.yaml", project, std::nullopt);

    const PolicyEngine engine = engineFor(folder.path() + "/policy.yaml");
    const PermissionRequest request = bashRequest("npm run build --workspace packages/app");
    const std::optional<std::string> root = folder.path() + "/app";
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.plan(request, root));
    }
}
BENCHMARK(BM_PlanWith200GlobalAnd200ProjectRules);

// A shell command that names `N` files, each read as the shell reads it and as a path (through
// links, in the folder the command runs in) by the guard of the user's rules: a writer, which
// is judged by what it names, and a reader, which is judged by what it writes.
void BM_PlanShellCommandNamingFiles(benchmark::State& state, const std::string& program) {
    ScratchFolder folder;
    const std::string app = folder.path() + "/home/ana/work/app";
    FileSystem::writeFileAtomically(app + "/.corvane/policy.yaml", "allow:\n  - Bash\n", std::nullopt);
    std::string command = program;
    for (int i = 0; i < state.range(0); ++i) command += " src/module" + std::to_string(i) + "/file.c";
    const PolicyEngine engine = engineFor(folder.path() + "/home/ana/.corvane/policy.yaml");
    const PermissionRequest request = bashRequest(command);
    const std::optional<std::string> root = app;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.plan(request, root));
    }
}
BENCHMARK_CAPTURE(BM_PlanShellCommandNamingFiles, writer, std::string("touch"))
    ->Arg(50)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlanShellCommandNamingFiles, reader, std::string("cat"))
    ->Arg(50)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

// A command of `N` simple commands handed to a shell as one word of "bash -c", which the guard
// reads as a command line of its own, and of `N` words of clustered options with joined
// values, each read for the paths its letters may hide.
void BM_PlanShellCode(benchmark::State& state, bool clusters) {
    ScratchFolder folder;
    const std::string app = folder.path() + "/home/ana/work/app";
    FileSystem::writeFileAtomically(app + "/.corvane/policy.yaml", "allow:\n  - Bash\n", std::nullopt);
    std::string command = clusters ? "tar" : "bash -c '";
    for (int i = 0; i < state.range(0); ++i) {
        const std::string n = std::to_string(i);
        command += clusters ? " -xvzf" + n + "/archive.tgz" : "touch src/module" + n + "/file.c; ";
    }
    if (!clusters) command += "'";
    const PolicyEngine engine = engineFor(folder.path() + "/home/ana/.corvane/policy.yaml");
    const PermissionRequest request = bashRequest(command);
    const std::optional<std::string> root = app;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.plan(request, root));
    }
}
BENCHMARK_CAPTURE(BM_PlanShellCode, code, false)->Arg(50)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlanShellCode, clusters, true)->Arg(50)->Arg(2000)->Unit(benchmark::kMillisecond);

// A file of `N` lines written through a here-document, as agents write files with the shell.
void BM_PlanHereDocument(benchmark::State& state) {
    ScratchFolder folder;
    const std::string app = folder.path() + "/home/ana/work/app";
    FileSystem::writeFileAtomically(app + "/.corvane/policy.yaml", "allow:\n  - Bash\n", std::nullopt);
    std::string command = "cat > src/notes.md <<'EOF'\n";
    for (int i = 0; i < state.range(0); ++i) command += "Line " + std::to_string(i) + " of the notes, in words.\n";
    command += "EOF\n";
    const PolicyEngine engine = engineFor(folder.path() + "/home/ana/.corvane/policy.yaml");
    const PermissionRequest request = bashRequest(command);
    const std::optional<std::string> root = app;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.plan(request, root));
    }
}
BENCHMARK(BM_PlanHereDocument)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

// A shell command of `N` "cd src; " in a row, as an agent may chain them, judged by the guard of
// the user's rules, which follows every "cd". The "xShort" counter is its processor time as a
// multiple of a short command's, measured in the same run: it grows as `N` does, not faster.
void BM_PlanChainOfCds(benchmark::State& state) {
    ScratchFolder folder;
    const std::string app = folder.path() + "/home/ana/work/app";
    FileSystem::writeFileAtomically(app + "/.corvane/policy.yaml", "allow:\n  - Bash\n", std::nullopt);
    FileSystem::writeFileAtomically(app + "/src/main.c", "int main() {}\n", std::nullopt);
    std::string command;
    for (int i = 0; i < state.range(0); ++i) command += "cd src; ";
    command += "make";
    const PolicyEngine engine = engineFor(folder.path() + "/home/ana/.corvane/policy.yaml");
    const PermissionRequest chain = bashRequest(command);
    const PermissionRequest shortCommand = bashRequest("cd src; make");
    const std::optional<std::string> root = app;
    const auto processorSeconds = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    const auto timeOf = [&](const PermissionRequest& request, int times) {
        const double start = processorSeconds();
        for (int i = 0; i < times; ++i) benchmark::DoNotOptimize(engine.plan(request, root));
        return (processorSeconds() - start) / times;
    };
    const double shortSeconds = timeOf(shortCommand, 200);
    double chainSeconds = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        chainSeconds += timeOf(chain, 1);
        ++runs;
    }
    state.counters["xShort"] = chainSeconds / static_cast<double>(runs) / shortSeconds;
}
BENCHMARK(BM_PlanChainOfCds)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

PermissionRequest editRequest(const std::string& path) {
    return PermissionRequest("bench", "Edit", "Edit a file", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             path, std::nullopt, Date::fromSeconds(1'700'000'000));
}

// A project of real folders and a policy of path rules for them: the request's file and every
// rule's folder are followed through links on disk.
void BM_PlanEditUnderPathRules(benchmark::State& state) {
    ScratchFolder folder;
    const std::string app = folder.path() + "/home/ana/work/app";
    FileSystem::writeFileAtomically(app + "/src/ui/widgets/button.c", "int x;\n", std::nullopt);
    std::string project = "allow:\n";
    for (int i = 0; i < 60; ++i) project += "  - Edit(" + app + "/gen" + std::to_string(i) + "/*)\n";
    for (int i = 0; i < 20; ++i) project += "  - Edit(" + app + "/src/ui/*." + "ext" + std::to_string(i) + ")\n";
    project += "  - Edit(" + app + "/src/*)\n";
    project += "deny:\n";
    for (int i = 0; i < 20; ++i) project += "  - Edit(" + app + "/secrets" + std::to_string(i) + "/*)\n";
    FileSystem::writeFileAtomically(app + "/.corvane/policy.yaml", project, std::nullopt);

    const PolicyEngine engine = engineFor(folder.path() + "/home/ana/.corvane/policy.yaml");
    const PermissionRequest request = editRequest(app + "/src/ui/widgets/button.c");
    const std::optional<std::string> root = app;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.plan(request, root));
    }
}
BENCHMARK(BM_PlanEditUnderPathRules);

// An Edit of a file whose path runs on for `KB` kilobytes below a folder that does not exist.
void BM_PlanEditOfALongPath(benchmark::State& state) {
    ScratchFolder folder;
    const std::string app = folder.path() + "/app";
    FileSystem::writeFileAtomically(app + "/.corvane/policy.yaml", "allow:\n  - Edit(" + app + "/src/*)\n",
                                    std::nullopt);
    std::string path = app + "/src/new";
    while (path.size() < static_cast<std::size_t>(state.range(0)) * 1024) path += "/ab";
    const PolicyEngine engine = engineFor(folder.path() + "/policy.yaml");
    const PermissionRequest request = editRequest(path + "/file.c");
    const std::optional<std::string> root = app;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.plan(request, root));
    }
}
BENCHMARK(BM_PlanEditOfALongPath)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

// The bytes the allocator has handed out and not had back.
double bytesInUse() { return static_cast<double>(::mallinfo2().uordblks); }

// What `N` agent sessions judged by one large policy (4,096 deny rules of about 1 KB each) keep of
// its rules, in bytes of memory, beside the policy file's size and what the store counts.
void BM_KeptForSessionsOfALargePolicy(benchmark::State& state) {
    ScratchFolder folder;
    std::string policy = "version: 1\ndeny:\n";
    for (int i = 0; i < 4096; ++i)
        policy += "  - Bash(*secret-" + std::to_string(i) + "-" + std::string(1000, 'x') + "*)\n";
    FileSystem::writeFileAtomically(folder.path() + "/policy.yaml", policy, std::nullopt);
    for (auto _ : state) {
        const PolicyEngine engine = engineFor(folder.path() + "/policy.yaml");
        engine.store.load(std::nullopt);  // the file parsed and kept as parsed
        const double before = bytesInUse();
        for (int i = 0; i < state.range(0); ++i) {
            benchmark::DoNotOptimize(engine.store.load(std::nullopt, "session-" + std::to_string(i)));
        }
        state.counters["kept_bytes"] = bytesInUse() - before;
        // What the store counts against its bound.
        state.counters["counted_bytes"] = static_cast<double>(engine.store.sessions.bytes());
    }
    state.counters["policy_bytes"] = static_cast<double>(policy.size());
}
BENCHMARK(BM_KeptForSessionsOfALargePolicy)->Arg(10)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

GateLog fullLog() {
    GateLog log;
    for (int i = 0; i < 500; ++i) {
        const GateOutcome outcome = i % 3 == 0 ? GateOutcome::autoAllowed : GateOutcome::allowedOnce;
        log.append(GateRecord::fromRequest(bashRequest("git commit -m 'change " + std::to_string(i) + "'"), outcome,
                                           "claude-code", Date::fromSeconds(1'700'000'000 + i)),
                   GateLog::defaultCapacity);
    }
    return log;
}

void BM_SaveGateLog500(benchmark::State& state) {
    ScratchFolder folder;
    const GateLogStore store{folder.path() + "/gates.json"};
    const GateLog log = fullLog();
    for (auto _ : state) store.save(log);
}
BENCHMARK(BM_SaveGateLog500);

void BM_LoadGateLog500(benchmark::State& state) {
    ScratchFolder folder;
    const GateLogStore store{folder.path() + "/gates.json"};
    store.save(fullLog());
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.load());
    }
}
BENCHMARK(BM_LoadGateLog500);

}  // namespace
