// Costs of reading one spoken request against a large context: 500 apps with three names each,
// 1,000 clipboard items with long texts, 50 sound outputs and the merged site aliases. Each
// utterance is timed on its own, and its p50 and p99 are reported beside the mean; folding is
// measured in bytes per second on mixed-script text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "Foundation/Uuid.h"
#include "Voice/VoiceAgentAction.h"
#include "Voice/VoiceAudioOutputAction.h"
#include "Voice/VoiceClipboardAction.h"
#include "Voice/VoiceGrammar.h"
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
        c.audioOutputs.push_back(AudioOutputDevice{"kitchen", "Kitchen TV", AudioOutputDevice::Transport::airPlay});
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
        c.agentSessions = {{"s1", "api server"}, {"s2", "web client"}};
        c.shortcuts = {"Morning Focus", "Evening Focus", "Start Recording"};
        c.volume = 0.4;
        c.sites = VoiceSiteAliases::merged({}, VoiceSiteAliases::defaults());
        return c;
    }();
    return context;
}

const std::vector<VoiceActionType>& firstActions() {
    static const std::vector<VoiceActionType> offering{VoiceActionType::of<VoiceClipboardAction>(),
                                                       VoiceActionType::of<VoiceAudioOutputAction>(),
                                                       VoiceActionType::of<VoiceAgentAction>()};
    return offering;
}

// The first proposal the utterance yields, the way the catalogue reads one.
std::optional<ActionProposal> firstProposal(std::string_view utterance) {
    for (const VoiceGrammar::Candidate& candidate : VoiceGrammar::candidates(utterance, firstActions())) {
        for (const VoiceActionType& action : firstActions()) {
            if (action.toolName() != candidate.name) continue;
            if (auto proposal = action.propose(candidate.arguments, largeContext())) return proposal;
        }
    }
    return std::nullopt;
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

// The clipboard query that no item contains: every item's text is folded and searched.
void BM_ClipboardQueryMissingEverywhere(benchmark::State& state) {
    largeContext();
    timedEach(state, [] { benchmark::DoNotOptimize(firstProposal("copy the thing from zanzibar")); });
}
BENCHMARK(BM_ClipboardQueryMissingEverywhere)->Unit(benchmark::kMillisecond);

void BM_AudioOutputUtterance(benchmark::State& state) {
    largeContext();
    timedEach(state,
              [] { benchmark::DoNotOptimize(firstProposal("um switch the audio over to the kitchen tv please")); });
}
BENCHMARK(BM_AudioOutputUtterance)->Unit(benchmark::kMicrosecond);

void BM_AgentUtterance(benchmark::State& state) {
    largeContext();
    timedEach(state,
              [] { benchmark::DoNotOptimize(firstProposal("tell the agent in the api server to run the tests")); });
}
BENCHMARK(BM_AgentUtterance)->Unit(benchmark::kMicrosecond);

// A spoken app name that matches nothing, with every mishearing variant tried over 1,500 names.
void BM_AppNameWithVariants(benchmark::State& state) {
    const auto& apps = largeContext().apps;
    timedEach(state, [&] {
        std::size_t found = 0;
        for (const std::string& name : std::vector<std::string>{"cloud code"}) {
            found += VoiceMatch::matches(name, apps, &VoiceAppTarget::spokenNames).size();
            for (const std::string& variant : VoiceMishearings::variants(name)) {
                found += VoiceMatch::matches(variant, apps, &VoiceAppTarget::spokenNames).size();
            }
        }
        benchmark::DoNotOptimize(found);
    });
}
BENCHMARK(BM_AppNameWithVariants)->Unit(benchmark::kMicrosecond);

void BM_QuestionIsLeftAlone(benchmark::State& state) {
    timedEach(state, [] {
        benchmark::DoNotOptimize(firstProposal("um so what's the best way to copy the thing from figma"));
    });
}
BENCHMARK(BM_QuestionIsLeftAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
