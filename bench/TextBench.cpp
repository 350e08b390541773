// Costs of the text rules on the long texts agents send: cuts must cost what the kept prefix
// costs, and searches over a long command must stay linear unless a work limit bounds them.
#include <benchmark/benchmark.h>

#include <string>

#include "Foundation/Text.h"

namespace {

using namespace corvane;

// Appends whole copies of unit until the length reaches size, so the result can overshoot by up to
// one unit and always ends on a unit boundary; unit must not be empty or the loop never ends.
std::string repeated(std::string_view unit, std::size_t size) {
    std::string out;
    while (out.size() < size) out += unit;
    return out;
}

// Built once, on the first call, by the function-local static and then shared by every benchmark;
// each unit mixes precomposed accents with a family emoji joined by zero-width joiners, so
// grapheme rules must keep several code points together.
const std::string& longReply() {
    static const std::string text = repeated(
        "The build passed — caf\u00E9 r\u00E9sum\u00E9 "
        "\U0001F468\u200D\U0001F469\u200D\U0001F467 done.\n",
        200 * 1024);
    return text;
}

// Pure ASCII and about 100 KiB; it holds "git" many times but never "push", so the force-push
// pattern below never matches and the search must cover the whole text.
const std::string& longAsciiCommand() {
    static const std::string text = repeated("git status && ls -la src/ | grep foo; ", 100 * 1024);
    return text;
}

// Beside BM_GraphemeCountWhole, this shows whether a limit of 80 makes the count cost what 80
// graphemes cost rather than what the 200 KiB reply costs.
void BM_GraphemeCountWithLimit(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Text::graphemeCount(longReply(), 80));
}
BENCHMARK(BM_GraphemeCountWithLimit);

void BM_GraphemeCountWhole(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Text::graphemeCount(longReply()));
}
BENCHMARK(BM_GraphemeCountWhole);

void BM_Truncated(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Text::truncated(longReply(), 200));
}
BENCHMARK(BM_Truncated);

void BM_CollapseWhiteSpace(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Text::collapseWhiteSpace(longReply()));
}
BENCHMARK(BM_CollapseWhiteSpace);

// The 4096-byte prefix is copied once, outside the loop, so the copy is not part of the timed
// work.
void BM_Folded(benchmark::State& state) {
    const std::string text = longReply().substr(0, 4096);
    for (auto _ : state) benchmark::DoNotOptimize(Text::folded(text));
}
BENCHMARK(BM_Folded);

// Both identifiers spell their accents differently (precomposed é against e followed by a
// combining acute), so the comparison cannot settle on raw bytes alone.
void BM_CanonicallyLess(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Text::canonicallyLess("session-\u00E9t\u00E9-2", "session-e\u0301te\u0301-1"));
    }
}
BENCHMARK(BM_CanonicallyLess);

void BM_SearchLongCommand(benchmark::State& state) {
    // Compiled once, outside the loop, so only the search is timed; "(\S+\s+)*" is the nested
    // repetition that would be costly if the engine backtracked over it.
    const Text::Regex pattern("git\\s+push\\s+(\\S+\\s+)*-f\\b", {.caseInsensitive = true});
    for (auto _ : state) benchmark::DoNotOptimize(pattern.search(longAsciiCommand()));
}
BENCHMARK(BM_SearchLongCommand);

void BM_ReplaceHeadings(benchmark::State& state) {
    // "$1" puts back the captured start or whitespace, so only the hashes and the spaces after
    // them are removed; the reply holds no '#', so this times a scan that replaces nothing.
    const Text::Regex heading("(^|\\s)#{1,6}\\s+");
    for (auto _ : state) benchmark::DoNotOptimize(heading.replaceAll(longReply(), "$1"));
}
BENCHMARK(BM_ReplaceHeadings);

// A search that restarts at every "curl" and scans to the end from each: quadratic in the
// text's size (the argument, in KiB).
void BM_SearchHostileUnbounded(benchmark::State& state) {
    const Text::Regex pattern("(curl|wget)[^|;]*\\|\\s*(sudo\\s+)?\\w*sh\\b", {.caseInsensitive = true});
    // An argument of 5 gives 5120 bytes, that is 1024 copies of "curl " and no '|'; doubling the
    // argument should roughly quadruple the time if the search is quadratic.
    const std::string text = repeated("curl ", static_cast<std::size_t>(state.range(0)) * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(pattern.search(text));
}
// Three iterations per size keep the 20 KiB run short.
BENCHMARK(BM_SearchHostileUnbounded)->Arg(5)->Arg(10)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SearchHostileBounded(benchmark::State& state) {
    // The same pattern as above, but with a time limit that bounds the search.
    const Text::Regex pattern("(curl|wget)[^|;]*\\|\\s*(sudo\\s+)?\\w*sh\\b",
                              {.caseInsensitive = true, .timeLimit = 100});
    // At 100 KiB the unbounded search would be far slower, so the iteration is expected to stop at
    // the limit.
    const std::string text = repeated("curl ", 100 * 1024);
    for (auto _ : state) {
        try {
            // A search stopped by the limit surfaces as Text::RegexError; it is swallowed so that
            // each iteration still counts and measures time up to the stop.
            benchmark::DoNotOptimize(pattern.search(text));
        } catch (const Text::RegexError&) {
        }
    }
}
BENCHMARK(BM_SearchHostileBounded)->Unit(benchmark::kMillisecond);

}  // namespace
