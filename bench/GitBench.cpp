// Reading git's status for a project with 200,000 changed, renamed, untracked and ignored
// entries: throughput, and the most memory the parse holds at once (it keeps no copy per line).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "Git/GitStatusParser.h"

namespace {

// Bytes currently held, counted by the allocator's usable size of each block rather than the size
// asked for.
std::atomic<std::size_t> liveBytes{0};
// Highest value liveBytes has reached since the benchmark last reset it to the current live count.
std::atomic<std::size_t> peakBytes{0};
// Count of every call to this operator new since the program started; the benchmark reads it
// before and after its loop.
std::atomic<std::size_t> allocations{0};

}  // namespace

// Counted, so the parse's allocations and the most memory it holds at once can be reported.
__attribute__((noinline)) void* operator new(std::size_t size) {
    // A zero-byte request asks malloc for one byte, so every new gets a distinct block and a null
    // result can only mean malloc failed.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    allocations.fetch_add(1, std::memory_order_relaxed);
    // Usable size is counted, not size, because delete only has the pointer and must subtract
    // exactly what was added. fetch_add returns the old total, so adding the size once more gives
    // the new one.
    const std::size_t live =
        liveBytes.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) + malloc_usable_size(block);
    std::size_t peak = peakBytes.load(std::memory_order_relaxed);
    // compare_exchange_weak reloads peak when it fails, so the loop ends once this total is stored
    // or another thread has stored a larger one; a spurious failure just retries.
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return block;
}
__attribute__((noinline)) void operator delete(void* block) noexcept {
    // A null pointer leaves the count untouched.
    if (block != nullptr) liveBytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}
// The sized form forwards so both forms of delete subtract the same usable size.
__attribute__((noinline)) void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

using namespace corvane;

const std::string& bigStatus() {
    // Built once, on the first call, and kept for the whole run. That gives 4 header lines plus
    // 200,000 entries, and i % 5 cycles through five kinds so each kind gets 40,000 lines. For
    // example, i = 7 gives case 2, a conflict line naming "conflict 7.txt".
    static const std::string text = [] {
        std::string out =
            "# branch.oid 4b825dc642cb6eb9a060e54bf8d69288fbee4904\n"
            "# branch.head feature/a-long-branch-name\n"
            "# branch.upstream origin/feature/a-long-branch-name\n"
            "# branch.ab +12 -3\n";
        for (int i = 0; i < 200000; ++i) {
            const std::string n = std::to_string(i);
            switch (i % 5) {
                case 0:
                    out +=
                        "1 .M N... 100644 100644 100644 3b18e512dba79e4c8300dd08aeb37f8e728b8dad "
                        "3b18e512dba79e4c8300dd08aeb37f8e728b8dad src/module " +
                        n + "/file.swift\n";
                    break;
                case 1:
                    // A rename line carries the new path, a tab, then the old path.
                    out +=
                        "2 R. N... 100644 100644 100644 e69de29bb2d1d6434b8b29ae775ad8c2e48c5391 "
                        "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391 R100 docs/new " +
                        n + ".md\tdocs/old " + n + ".md\n";
                    break;
                case 2:
                    out +=
                        "u UU N... 100644 100644 100644 100644 e69de29bb2d1d6434b8b29ae775ad8c2e48c5391 "
                        "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391 e69de29bb2d1d6434b8b29ae775ad8c2e48c5391 "
                        "conflict " +
                        n + ".txt\n";
                    break;
                case 3: out += "? build/output " + n + ".o\n"; break;
                default: out += "! ignored/cache " + n + "\n"; break;
            }
        }
        return out;
    }();
    return text;
}

void BM_ParseTwoHundredThousandLines(benchmark::State& state) {
    const std::string& text = bigStatus();
    std::size_t changed = 0;
    // Read before the loop, so the kAvgIterations counter below divides the total across all
    // iterations into a per-parse average.
    const std::size_t allocationsBefore = allocations.load();
    std::size_t peakDuringParse = 0;
    for (auto _ : state) {
        // Peak is reset to the live bytes before each parse, so peak minus before is only what
        // this parse adds; the input text was allocated earlier and is not counted.
        const std::size_t before = liveBytes.load();
        peakBytes.store(before);
        const GitStatus status = GitStatusParser::parse(text);
        changed += static_cast<std::size_t>(status.changed);
        // Kept as the largest growth seen over all iterations.
        peakDuringParse = std::max(peakDuringParse, peakBytes.load() - before);
    }
    benchmark::DoNotOptimize(changed);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    // 200,004 is the 4 header lines plus the 200,000 entries.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 200004);
    state.counters["input bytes"] = static_cast<double>(text.size());
    state.counters["peak bytes"] = static_cast<double>(peakDuringParse);
    state.counters["allocs/parse"] = benchmark::Counter(static_cast<double>(allocations.load() - allocationsBefore),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ParseTwoHundredThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace
