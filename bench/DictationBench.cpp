// Building a long live transcript from the recogniser's partial and final results: the cost
// must grow with the transcript's length, not with its square.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Dictation/DictationTranscript.h"

namespace corvane {
namespace {

// `words` words, each seen first as a partial result and then as a final one; every tenth
// final result starts with a comma so that both joins are taken.
void BM_LiveTranscript(benchmark::State& state) {
    const auto words = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> partials;
    std::vector<std::string> finals;
    for (std::size_t i = 0; i < words; ++i) {
        const std::string word = "word" + std::to_string(i % 1000);
        std::string partial(" ");
        partial.append(word, 0, 3);
        partials.push_back(std::move(partial));
        std::string final(i % 10 == 9 ? ", " : " ");
        final.append(word).append(" ");
        finals.push_back(std::move(final));
    }
    for (auto _ : state) {
        DictationTranscript transcript;
        for (std::size_t i = 0; i < words; ++i) {
            transcript.apply(partials[i], false);
            transcript.apply(finals[i], true);
        }
        benchmark::DoNotOptimize(transcript.finalized.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_LiveTranscript)->RangeMultiplier(2)->Range(250, 2000)->Arg(16000)->Complexity(benchmark::oN);

}  // namespace
}  // namespace corvane
