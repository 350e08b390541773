// The per-sample work of the system widget's CPU breakdown on a busy machine: 2,000 processes,
// 5-10% of them replaced between sweeps, parent chains up to 64 deep. One sample gives every
// listed process its group, orders the reads, marks the folded ends, attributes the window,
// turns it into shares and ranks them. Allocations per sample are reported beside the time.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "System/CPUAttribution.h"
#include "System/CPUBreakdown.h"
#include "System/CPUBreakdownRanker.h"
#include "System/FirstIndex.h"
#include "System/ProcessGroup.h"
#include "System/ProcessSweep.h"

namespace {

std::atomic<std::size_t> allocations{0};

}  // namespace

// Counted, so a sample's allocations can be reported.
__attribute__((noinline)) void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* block) noexcept { std::free(block); }
__attribute__((noinline)) void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using namespace corvane;
using Identity = ProcessRecord::Identity;

constexpr std::size_t kProcesses = 2000;
constexpr int kProcessors = 10;

// One process as the companion lists it before any rule has run.
struct Listed {
    Identity identity;
    std::int32_t parent = 0;
    std::optional<std::string> path;
    std::string name;
    double own = 0;
    double reaped = 0;
    double startedAt = 0;
    bool unreadable = false;
    bool vanished = false;
};

// What the companion gathered for one sweep: the processes with their readings, the pids and
// parents it orders the reads by, which it read again and which were still alive at the end.
struct Listing {
    double takenAt = 0;
    std::vector<Listed> processes;
    std::vector<std::int32_t> pids;
    std::vector<std::int32_t> parents;
    std::unordered_set<std::int32_t> reRead;
    std::unordered_set<Identity> alive;
};

class SyntheticMachine {
public:
    explicit SyntheticMachine(unsigned seed) : random_(seed) {
        add(0, "/sbin/launchd", "launchd");
        // Applications with their helpers.
        for (int app = 0; app < 60; ++app) {
            const std::string bundle = "/Applications/Application " + std::to_string(app) + ".app";
            const std::int32_t main = add(1, bundle + "/Contents/MacOS/Application", "Application");
            for (int helper = 0; helper < 8; ++helper) {
                add(main, bundle + "/Contents/Frameworks/Application Helper.app/Contents/MacOS/Application Helper",
                    "Application Helper");
            }
        }
        // Terminal shells with deep chains of tools (the deepest 64 below launchd).
        for (int shell = 0; shell < 12; ++shell) {
            std::int32_t parent = add(1, "/bin/zsh", "zsh");
            const int depth = shell == 0 ? 62 : 8 + shell * 4;
            for (int level = 0; level < depth; ++level) {
                parent = add(parent, level % 3 == 0 ? "/opt/homebrew/Cellar/node/20.11.0/bin/node" : "/usr/bin/make",
                             level % 3 == 0 ? "node" : "make");
            }
        }
        const char* const daemons[] = {
            "/System/Library/Frameworks/CoreServices.framework/Frameworks/Metadata.framework/Support/mds_stores",
            "/Library/Developer/CoreSimulator/Volumes/iOS.simruntime/usr/libexec/backboardd",
            "/System/Library/Frameworks/Virtualization.framework/XPCServices/VM.xpc/Contents/MacOS/VM",
            "/usr/libexec/logd", "/System/Library/PrivateFrameworks/SkyLight.framework/Resources/WindowServer"};
        while (live_.size() < kProcesses) {
            const std::size_t pick = live_.size() % 7;
            if (pick < 5) {
                add(1, daemons[pick], "daemon");
            } else {
                add(randomLive(), std::nullopt, "unlisted");
            }
        }
    }

    // The machine a few seconds later: processes end and start, every one uses some time.
    Listing next() {
        clock_ += 3;
        Listing listing;
        listing.takenAt = clock_;
        const std::size_t churn = kProcesses * std::uniform_int_distribution<std::size_t>(5, 10)(random_) / 100;
        std::vector<std::int32_t> freed;
        for (std::size_t i = 0; i < churn; ++i) {
            const std::int32_t pid = randomLive();
            if (pid != 1) {
                end(pid);
                freed.push_back(pid);
            }
        }
        for (std::size_t i = 0; i < churn; ++i) {
            std::optional<std::int32_t> reuse;
            if (!freed.empty() && i % 4 == 0) {
                reuse = freed.back();
                freed.pop_back();
            }
            const auto& parent = live_.at(randomLive());
            add(parent.identity.pid, parent.path, parent.name, reuse);
        }
        for (auto& [pid, p] : live_) {
            p.own += std::uniform_int_distribution<int>(0, 40)(random_) / 100.0;
            p.unreadable = std::uniform_int_distribution<int>(0, 99)(random_) < 2;
            listing.processes.push_back(p);
            listing.pids.push_back(pid);
            listing.parents.push_back(p.parent);
        }
        // A few end during the sweep after being read; their parents are read again.
        for (std::size_t i = 0; i < churn / 10; ++i) {
            const std::int32_t pid = randomLive();
            if (pid == 1) continue;
            listing.reRead.insert(live_.at(pid).parent);
            end(pid);
        }
        for (const auto& [pid, p] : live_) listing.alive.insert(p.identity);
        return listing;
    }

private:
    std::int32_t add(std::int32_t parent, std::optional<std::string> path, std::string name,
                     std::optional<std::int32_t> pid = std::nullopt) {
        const std::int32_t chosen = pid.value_or(nextPid_++);
        Listed p{{chosen, stamp_++}, parent, std::move(path), std::move(name), 0, 0, clock_};
        live_[chosen] = std::move(p);
        pids_.push_back(chosen);
        return chosen;
    }

    void end(std::int32_t pid) {
        const Listed ended = live_.at(pid);
        live_.erase(pid);
        Listed& heir = live_.at(ended.parent);
        heir.reaped += ended.own + ended.reaped;
        for (auto& [child, p] : live_) {
            if (p.parent == pid) p.parent = ended.parent;
        }
    }

    std::int32_t randomLive() {
        for (;;) {
            const std::int32_t pid = pids_[std::uniform_int_distribution<std::size_t>(0, pids_.size() - 1)(random_)];
            if (live_.contains(pid)) return pid;
        }
    }

    std::mt19937 random_;
    std::map<std::int32_t, Listed> live_;
    std::vector<std::int32_t> pids_;
    std::int32_t nextPid_ = 1;
    std::uint64_t stamp_ = 1;
    double clock_ = 1000;
};

ProcessRecord::Reading readingOf(const Listed& p) {
    if (p.unreadable) return ProcessRecord::Reading::Unreadable{};
    return ProcessCPU(p.own, p.reaped, std::nullopt, p.startedAt);
}

// One sample: every rule the companion runs between taking a listing and showing the lines, with
// the records built from the listing. With `reuseGroups`, the groups of processes the previous
// sweep already held are taken from it rather than worked out again.
CPUBreakdown sample(const Listing& listing, const ProcessSweep& previous, CPUBreakdownRanker& ranker, bool reuseGroups,
                    ProcessSweep& sweep) {
    const std::size_t n = listing.processes.size();
    const std::vector<std::size_t> order = ProcessSweep::readingOrder(listing.pids, listing.parents);
    benchmark::DoNotOptimize(order.data());

    std::optional<RecordsByIdentity> known;
    if (reuseGroups) known.emplace(recordsByIdentity(previous.records));
    sweep.takenAt = listing.takenAt;
    sweep.records.clear();
    sweep.records.reserve(n);
    for (const Listed& p : listing.processes) {
        std::optional<ProcessGroup> group;
        const std::size_t before = known ? known->find(p.identity) : kNoEntry;
        if (before != kNoEntry) {
            group = previous.records[before].group;
        } else {
            group = ProcessGroup::owner(p.path ? std::optional<std::string_view>(*p.path) : std::nullopt, p.name);
        }
        sweep.records.push_back(ProcessRecord{p.identity, p.parent, std::move(group), readingOf(p), false});
    }

    ProcessSweep::markFolded(sweep.records, listing.alive, listing.reRead);

    const CPUAttribution::Result window = CPUAttribution::attribute(previous, sweep);
    const PerGroup shares = CPUBreakdown::shares(window.seconds, window.window, kProcessors);
    return ranker.rank(shares, 42.5);
}

// Consecutive sweep pairs of one synthetic machine, built once. The samples go round all of them,
// so each meets data the previous one did not leave in the caches, as a sample every few seconds
// would.
struct Pairs {
    std::vector<Listing> listings;
    std::vector<ProcessSweep> previous;
};

const Pairs& pairs() {
    static const Pairs built = [] {
        Pairs result;
        SyntheticMachine machine(7);
        CPUBreakdownRanker ranker;
        ProcessSweep sweep;
        sample(machine.next(), ProcessSweep{}, ranker, false, sweep);
        for (int i = 0; i < 16; ++i) {
            result.previous.push_back(sweep);
            result.listings.push_back(machine.next());
            sample(result.listings.back(), result.previous.back(), ranker, false, sweep);
        }
        return result;
    }();
    return built;
}

void runPipeline(benchmark::State& state, bool reuseGroups) {
    const Pairs& input = pairs();
    CPUBreakdownRanker ranker;
    ProcessSweep sweep;
    std::size_t next = 0;
    std::size_t lines = 0;
    const std::size_t allocationsBefore = allocations.load();
    for (auto _ : state) {
        const CPUBreakdown breakdown = sample(input.listings[next], input.previous[next], ranker, reuseGroups, sweep);
        lines += breakdown.lines().size();
        next = (next + 1) % input.listings.size();
    }
    state.counters["allocs/sample"] = benchmark::Counter(static_cast<double>(allocations.load() - allocationsBefore),
                                                         benchmark::Counter::kAvgIterations);
    state.counters["lines/sample"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kAvgIterations);
}

void BM_SamplePipeline(benchmark::State& state) { runPipeline(state, false); }
BENCHMARK(BM_SamplePipeline)->Unit(benchmark::kMicrosecond);

// The same, with the groups of processes the previous sweep already held taken from it.
void BM_SamplePipelineKnownGroups(benchmark::State& state) { runPipeline(state, true); }
BENCHMARK(BM_SamplePipelineKnownGroups)->Unit(benchmark::kMicrosecond);

void BM_OwnerOfEveryProcess(benchmark::State& state) {
    const Listing& listing = pairs().listings.front();
    for (auto _ : state) {
        for (const Listed& p : listing.processes) {
            benchmark::DoNotOptimize(
                ProcessGroup::owner(p.path ? std::optional<std::string_view>(*p.path) : std::nullopt, p.name));
        }
    }
}
BENCHMARK(BM_OwnerOfEveryProcess)->Unit(benchmark::kMicrosecond);

// The stages on their own, on the first pair.
const ProcessSweep& firstLater() {
    static const ProcessSweep later = [] {
        CPUBreakdownRanker ranker;
        ProcessSweep sweep;
        sample(pairs().listings[0], pairs().previous[0], ranker, false, sweep);
        return sweep;
    }();
    return later;
}

void BM_ReadingOrder(benchmark::State& state) {
    const Listing& listing = pairs().listings.front();
    for (auto _ : state) benchmark::DoNotOptimize(ProcessSweep::readingOrder(listing.pids, listing.parents));
}
BENCHMARK(BM_ReadingOrder)->Unit(benchmark::kMicrosecond);

void BM_MarkFolded(benchmark::State& state) {
    const Listing& listing = pairs().listings.front();
    std::vector<ProcessRecord> records = firstLater().records;
    for (auto _ : state) {
        ProcessSweep::markFolded(records, listing.alive, listing.reRead);
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_MarkFolded)->Unit(benchmark::kMicrosecond);

void BM_SharesAndRank(benchmark::State& state) {
    const CPUAttribution::Result window = CPUAttribution::attribute(pairs().previous[0], firstLater());
    CPUBreakdownRanker ranker;
    state.counters["groups"] = static_cast<double>(window.seconds.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ranker.rank(CPUBreakdown::shares(window.seconds, window.window, kProcessors), 42.5));
    }
}
BENCHMARK(BM_SharesAndRank)->Unit(benchmark::kMicrosecond);

void BM_Attribute(benchmark::State& state) {
    const ProcessSweep& earlier = pairs().previous[0];
    const ProcessSweep& later = firstLater();
    const std::size_t allocationsBefore = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(CPUAttribution::attribute(earlier, later));
    state.counters["allocs/call"] = benchmark::Counter(static_cast<double>(allocations.load() - allocationsBefore),
                                                       benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Attribute)->Unit(benchmark::kMicrosecond);

}  // namespace
