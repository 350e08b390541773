// Costs of reading one spoken request against a large context: 500 apps with three names each,
// 1,000 clipboard items with long texts, 50 sound outputs and the merged site aliases, with the
// action suite's own things placed after them. Each utterance is timed on its own, and its p50
// and p99 are reported beside the mean; folding is measured in bytes per second on mixed-script
// text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "Assistant/ActionEvaluation.h"
#include "Foundation/Uuid.h"
#include "Voice/SpokenActionCatalog.h"
#include "Voice/VoiceMatch.h"
#include "Voice/VoiceMishearings.h"
#include "Voice/VoiceSiteAliases.h"

namespace {

using namespace corvane;

std::string repeated(std::string_view unit, std::size_t size) {
    std::string out;
    while (out.size() < size) out += unit;
    return out;
}

const std::string& mixedScriptText() {
    static const std::string text = repeated(
        "The build passed — café résumé naïve Ωμέγα Straße İstanbul 東京 Москва "
        "\U0001F468\u200D\U0001F469\u200D\U0001F467 what's next? 12 items. ",
        256 * 1024);
    return text;
}

const std::string& asciiText() {
    static const std::string text =
        repeated("git status && ls -la src/ | grep Foo; echo \"Done, 42 files\"\n", 256 * 1024);
    return text;
}

// A long clipboard text: mostly code and prose, with an accent now and then.
std::string clipText(std::size_t n) {
    std::string text = "Item " + std::to_string(n) + ": ";
    const std::string unit =
        (n % 5 == 0) ? "Résumé of the café meeting, naïve plan; " : "let value = compute(x, y) + 1; ";
    while (text.size() < 3000 + (n % 7) * 300) text += unit;
    return text;
}

const VoiceContext& largeContext() {
    static const VoiceContext context = [] {
        VoiceContext c;
        for (int i = 0; i < 50; ++i) {
            c.audioOutputs.push_back(AudioOutputDevice{"uid-" + std::to_string(i), "Speaker Set " + std::to_string(i),
                                                       AudioOutputDevice::Transport::unknown});
        }
        for (std::size_t i = 0; i < 1000; ++i) {
            ClipboardItem item;
            item.id = Uuid::random();
            item.payload = ClipboardItem::Payload::Text{clipText(i)};
            item.fingerprint = std::to_string(i);
            item.copyCount = 1;
            item.sourceAppName = i % 3 == 0 ? "Terminal" : "Notes";
            c.clipboard.push_back(std::move(item));
        }
        for (int i = 0; i < 500; ++i) {
            const std::string name = "Application " + std::to_string(i);
            c.apps.push_back(VoiceAppTarget{"/Applications/" + name + ".app",
                                            name,
                                            {"app " + std::to_string(i), "tool number " + std::to_string(i)}});
        }
        for (int i = 0; i < 200; ++i) c.shortcuts.push_back("Routine " + std::to_string(i));
        // The action suite's own things come last, so that finding them walks every list.
        const VoiceContext& suite = ActionEvaluation::context();
        c.audioOutputs.insert(c.audioOutputs.end(), suite.audioOutputs.begin(), suite.audioOutputs.end());
        c.clipboard.insert(c.clipboard.end(), suite.clipboard.begin(), suite.clipboard.end());
        c.agentSessions = suite.agentSessions;
        c.shortcuts.insert(c.shortcuts.end(), suite.shortcuts.begin(), suite.shortcuts.end());
        c.apps.insert(c.apps.end(), suite.apps.begin(), suite.apps.end());
        c.volume = suite.volume;
        c.sites = VoiceSiteAliases::merged({}, VoiceSiteAliases::defaults());
        return c;
    }();
    return context;
}

std::optional<ActionProposal> resolved(std::string_view utterance, const VoiceContext& context) {
    return SpokenActionCatalog::resolve(utterance, context, SpokenActionCatalog::offered(true));
}

// Times every iteration on its own and reports the median and the 99th percentile in microseconds.
template <class Body>
void timedEach(benchmark::State& state, Body body) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double fraction) {
        return micros[std::min(micros.size() - 1,
                               static_cast<std::size_t>(fraction * static_cast<double>(micros.size())))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}

void BM_FoldMixedScript(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(VoiceMatch::fold(mixedScriptText()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mixedScriptText().size()));
}
BENCHMARK(BM_FoldMixedScript);

void BM_FoldAscii(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(VoiceMatch::fold(asciiText()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * asciiText().size()));
}
BENCHMARK(BM_FoldAscii);

// The clipboard query that no item contains: every item's text is searched.
void BM_ClipboardQueryMissingEverywhere(benchmark::State& state) {
    largeContext();
    timedEach(state, [] { benchmark::DoNotOptimize(resolved("copy the thing from zanzibar", largeContext())); });
}
BENCHMARK(BM_ClipboardQueryMissingEverywhere)->Unit(benchmark::kMillisecond);

// A spoken app name that matches nothing: every mishearing variant is tried over 1,500 names,
// then the aliases, then the address test.
void BM_OpenNothingByThatName(benchmark::State& state) {
    largeContext();
    timedEach(state, [] { benchmark::DoNotOptimize(resolved("open the cloud code thing", largeContext())); });
}
BENCHMARK(BM_OpenNothingByThatName)->Unit(benchmark::kMicrosecond);

void BM_QuestionIsLeftAlone(benchmark::State& state) {
    timedEach(state, [] {
        benchmark::DoNotOptimize(resolved("um so what's the best way to copy the thing from figma", largeContext()));
    });
}
BENCHMARK(BM_QuestionIsLeftAlone)->Unit(benchmark::kMicrosecond);

// The 17 sentences of the action suite, each resolved in turn against the large context; p50
// and p99 are over single sentences.
void BM_SuiteSentencesLargeContext(benchmark::State& state) {
    largeContext();
    const auto& cases = ActionEvaluation::cases();
    std::size_t next = 0;
    timedEach(state, [&] {
        benchmark::DoNotOptimize(resolved(cases[next].spoken, largeContext()));
        next = (next + 1) % cases.size();
    });
}
BENCHMARK(BM_SuiteSentencesLargeContext)->Unit(benchmark::kMicrosecond);

// The same sentences against the suite's own small context.
void BM_SuiteSentencesOwnContext(benchmark::State& state) {
    ActionEvaluation::context();
    const auto& cases = ActionEvaluation::cases();
    std::size_t next = 0;
    timedEach(state, [&] {
        benchmark::DoNotOptimize(resolved(cases[next].spoken, ActionEvaluation::context()));
        next = (next + 1) % cases.size();
    });
}
BENCHMARK(BM_SuiteSentencesOwnContext)->Unit(benchmark::kMicrosecond);

// One suite sentence at a time against the large context, by its position in the suite.
void BM_SuiteSentence(benchmark::State& state) {
    largeContext();
    const std::string& spoken = ActionEvaluation::cases()[static_cast<std::size_t>(state.range(0))].spoken;
    state.SetLabel(spoken);
    timedEach(state, [&] { benchmark::DoNotOptimize(resolved(spoken, largeContext())); });
}
BENCHMARK(BM_SuiteSentence)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

}  // namespace
