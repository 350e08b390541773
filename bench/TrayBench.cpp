// Planning one drop of many files of the same name onto a tray that already holds one: the plan
// as the tray makes it, beside the earlier naming that searched from "2" again for every file
// (kept below as the anchor), measured in alternating rounds of the same run, in the thread's
// processor time so that a busy machine does not blur the comparison. after_ms is the plan's
// time per drop, before_ms the anchor's, ratio before_ms / after_ms; the per-file times show the
// growth: flat for the plan, rising with the drop for the anchor.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Path.h"
#include "Tray/TrayIngestPlan.h"

namespace {

using namespace corvane;

const std::string kTray = "/home/u/Corvane/tray";

// Every file is called "IMG_0001.jpeg", each from a folder of its own.
std::vector<std::string> sameNamedFiles(std::size_t count) {
    std::vector<std::string> sources;
    sources.reserve(count);
    for (std::size_t i = 0; i < count; ++i) sources.push_back("/home/u/Import/" + std::to_string(i) + "/IMG_0001.jpeg");
    return sources;
}

// The earlier naming: each file searched "stem 2.ext", "stem 3.ext", ... from the start against
// the folder's names and those planned before it.
std::vector<std::string> namesSearchedFromTwo(const std::vector<std::string>& sources,
                                              const std::set<std::string>& existing) {
    std::set<std::string> taken = existing;
    std::vector<std::string> names;
    names.reserve(sources.size());
    for (const std::string& source : sources) {
        std::string name = Path::lastComponent(source);
        if (taken.contains(name)) {
            const std::string stem = Path::withoutExtension(name);
            const auto extension = Path::extension(name);
            for (std::size_t n = 2;; ++n) {
                std::string candidate = stem + " " + std::to_string(n);
                if (extension) candidate += "." + *extension;
                if (!taken.contains(candidate)) {
                    name = std::move(candidate);
                    break;
                }
            }
        }
        taken.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

// Processor time this thread has used, in seconds.
double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void DropOfSameNamedFiles(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> sources = sameNamedFiles(count);
    const std::set<std::string> existing = {"IMG_0001.jpeg"};
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        const std::vector<std::string> anchor = namesSearchedFromTwo(sources, existing);
        before += threadSeconds() - start;

        start = threadSeconds();
        const TrayIngestPlan plan = TrayIngestPlan::plan(sources, kTray, existing, TrayIngestGesture::handoff());
        const double planned = threadSeconds() - start;
        after += planned;
        state.SetIterationTime(planned);

        if (plan.names() != anchor) {
            state.SkipWithError("the plan names the files otherwise than the earlier naming");
            break;
        }
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["after_ms"] = after / rounds * 1e3;
    state.counters["before_ms"] = before / rounds * 1e3;
    state.counters["ratio"] = before / after;
    state.counters["after_us_per_file"] = after / rounds / static_cast<double>(count) * 1e6;
    state.counters["before_us_per_file"] = before / rounds / static_cast<double>(count) * 1e6;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
}
BENCHMARK(DropOfSameNamedFiles)
    ->Arg(1'000)
    ->Arg(2'000)
    ->Arg(4'000)
    ->Arg(8'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
