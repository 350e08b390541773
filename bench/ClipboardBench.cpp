// Costs of the clipboard rules at the sizes a user can reach: searching a full history while a
// query is typed, the derived texts of long items, and saving and loading the store (with the
// peak memory an operation adds to the process).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Clipboard/ClipboardHistory.h"
#include "Clipboard/ClipboardSearchCache.h"
#include "Clipboard/ClipboardStore.h"
#include "ScratchFolder.h"

namespace {

using namespace corvane;

// Mostly ASCII prose and code with some accented words, as copied text usually is.
std::string sampleText(std::size_t size, std::size_t seed) {
    static const char* const pieces[] = {
        "The quick brown fox jumps over the lazy dog. ",
        "caf\u00E9 r\u00E9sum\u00E9 na\u00EFve \u2014 ",
        "git commit -m \"fix\" && make test\n",
        "https://example.com/path/to/page?q=1 ",
        "let x = { a: 1; b: 2 }; ",
        "Stra\u00DFe \u0130stanbul ",
        "Lorem ipsum dolor sit amet, consectetur. ",
        "\t- item number ",
    };
    std::string text;
    std::size_t i = seed;
    while (text.size() < size) {
        text += pieces[i % std::size(pieces)];
        text += std::to_string(i);
        i = i * 7 + 3;
    }
    text.resize(size);
    // Never cut inside a UTF-8 sequence.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    return text;
}

ClipboardHistory history(std::size_t count, std::size_t size) {
    std::vector<ClipboardItem> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string text = sampleText(size, i);
        items.push_back(ClipboardItem{Uuid::random(), ClipboardItem::Payload::Text{text}, std::to_string(i),
                                      Date::fromSeconds(static_cast<double>(i)), i % 20 == 0, 1, "com.example.app",
                                      "Example"});
    }
    return ClipboardHistory(std::move(items));
}

const ClipboardHistory& small() {
    static const ClipboardHistory h = history(200, 2'000);
    return h;
}
const ClipboardHistory& large() {
    static const ClipboardHistory h = history(1'000, 256 * 1024);
    return h;
}
const ClipboardHistory& long200() {
    static const ClipboardHistory h = history(200, 256 * 1024);
    return h;
}

// One keystroke of typing "zeb" (a query that matches few items) or "fox" (one that matches
// many): the argument is the number of characters typed so far.
void runMatching(benchmark::State& state, const ClipboardHistory& h, const char* query) {
    const std::string typed(query, static_cast<std::size_t>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        const auto result = h.matching(typed, "en_US");
        found = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["matches"] = static_cast<double>(found);
}

void BM_Matching200x2KB(benchmark::State& state, const char* query) { runMatching(state, small(), query); }
void BM_Matching1000x256KiB(benchmark::State& state, const char* query) { runMatching(state, large(), query); }

BENCHMARK_CAPTURE(BM_Matching200x2KB, fox, "fox")->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Matching200x2KB, zeb, "zeb")->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Matching1000x256KiB, zeb, "zeb")->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

// The same keystrokes through a search cache that has seen the history once (the first
// keystroke of a session folds every item, as the plain search does on every keystroke).
void runCachedMatching(benchmark::State& state, const ClipboardHistory& h, const char* query) {
    const std::string typed(query, static_cast<std::size_t>(state.range(0)));
    ClipboardSearchCache cache;
    benchmark::DoNotOptimize(cache.matching(h, "x", "en_US"));
    std::size_t found = 0;
    for (auto _ : state) {
        const auto result = cache.matching(h, typed, "en_US");
        found = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["matches"] = static_cast<double>(found);
}

void BM_CachedMatching200x2KB(benchmark::State& state, const char* query) { runCachedMatching(state, small(), query); }
void BM_CachedMatching1000x256KiB(benchmark::State& state, const char* query) {
    runCachedMatching(state, large(), query);
}

BENCHMARK_CAPTURE(BM_CachedMatching200x2KB, fox, "fox")->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CachedMatching200x2KB, zeb, "zeb")->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CachedMatching1000x256KiB, zeb, "zeb")->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void BM_Preview(benchmark::State& state) {
    for (auto _ : state) {
        for (const ClipboardItem& item : long200().items) benchmark::DoNotOptimize(item.preview());
    }
}
BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond);

void BM_SizeLabel(benchmark::State& state) {
    for (auto _ : state) {
        for (const ClipboardItem& item : long200().items) benchmark::DoNotOptimize(item.sizeLabel());
    }
}
BENCHMARK(BM_SizeLabel)->Unit(benchmark::kMillisecond);

void BM_TextKind(benchmark::State& state) {
    for (auto _ : state) {
        for (const ClipboardItem& item : long200().items) benchmark::DoNotOptimize(item.textKind());
    }
}
BENCHMARK(BM_TextKind)->Unit(benchmark::kMillisecond);

// --- Store

long residentKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::string_view(field).size(), nullptr, 10);
    }
    return 0;
}

// Large blocks always come from and go back to the system, so that the resident size follows
// what is alive rather than what an earlier benchmark left in the heap.
const bool kMemoryFollowsTheLiveData = [] {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024);
    return true;
}();

// Resets the peak resident size to the current one (Linux), so the next peak is the operation's.
void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

template <const ClipboardHistory& (*History)()>
void BM_StoreSave(benchmark::State& state) {
    const ClipboardHistory& h = History();
    const ScratchFolder folder;
    const ClipboardStore store(folder.path() + "/clipboard.json");
    long added = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = residentKilobytes("VmRSS:");
        store.save(h);
        added = std::max(added, residentKilobytes("VmHWM:") - before);
    }
    state.counters["peak_added_MB"] = static_cast<double>(added) / 1024.0;
}

template <const ClipboardHistory& (*History)()>
void BM_StoreLoad(benchmark::State& state) {
    const ScratchFolder folder;
    const ClipboardStore store(folder.path() + "/clipboard.json");
    store.save(History());
    long added = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = residentKilobytes("VmRSS:");
        const ClipboardStore::LoadResult loaded = store.load();
        added = std::max(added, residentKilobytes("VmHWM:") - before);
        count = loaded.history.items.size();
    }
    if (count != History().items.size()) state.SkipWithError("the history did not load whole");
    state.counters["peak_added_MB"] = static_cast<double>(added) / 1024.0;
}

const ClipboardHistory& tenKilobytes() {
    static const ClipboardHistory h = history(200, 10'000);
    return h;
}

BENCHMARK(BM_StoreSave<tenKilobytes>)->Name("BM_StoreSave/200x10KB")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreLoad<tenKilobytes>)->Name("BM_StoreLoad/200x10KB")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSave<large>)->Name("BM_StoreSave/1000x256KiB")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreLoad<large>)->Name("BM_StoreLoad/1000x256KiB")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
