// The cost per sample of gathering an output tap's samples into frames, beside a plain memcpy
// of the same samples, for the frame sizes the taps use.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Audio/FrameAccumulator.h"

namespace corvane {
namespace {

// One audio callback's worth of samples: a few frames and a part of one, so every call leaves
// samples pending as a real stream does.
int callbackSamples(int frameSize) { return frameSize * 3 + frameSize / 2; }

// Time per sample, in seconds (shown with an SI prefix: "n" is nanoseconds).
benchmark::Counter perSample(int samples) {
    return benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FrameAccumulatorAppend(benchmark::State& state) {
    const int frameSize = static_cast<int>(state.range(0));
    const int samples = callbackSamples(frameSize);
    std::vector<float> source(static_cast<std::size_t>(samples));
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<float>(i % 97) / 97.0f;
    FrameAccumulator accumulator(frameSize);
    float sink = 0;
    for (auto _ : state) {
        accumulator.append(
            samples, [&](int i) { return source[static_cast<std::size_t>(i)]; },
            [&](std::span<const float> frame) { sink += frame.back(); });
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * samples);
    state.counters["per_sample"] = perSample(samples);
}
BENCHMARK(BM_FrameAccumulatorAppend)->Arg(256)->Arg(1024)->Arg(4096);

void BM_MemcpySameSamples(benchmark::State& state) {
    const int frameSize = static_cast<int>(state.range(0));
    const int samples = callbackSamples(frameSize);
    std::vector<float> source(static_cast<std::size_t>(samples));
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<float>(i % 97) / 97.0f;
    std::vector<float> destination(source.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(float));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * samples);
    state.counters["per_sample"] = perSample(samples);
}
BENCHMARK(BM_MemcpySameSamples)->Arg(256)->Arg(1024)->Arg(4096);

}  // namespace
}  // namespace corvane
