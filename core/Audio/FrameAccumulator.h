// Gathers streamed samples into frames of a fixed size. `append` runs on the audio thread: it
// allocates nothing, takes no lock and throws nothing of its own.
#pragma once

#include <algorithm>
#include <span>
#include <type_traits>
#include <vector>

namespace corvane {

class FrameAccumulator {
public:
    // A frame count below 1 is taken as 1.
    explicit FrameAccumulator(int frameCount);

    int frameCount() const { return frameCount_; }
    // The frame being filled; its first `pendingCount()` samples are filled.
    std::span<const float> pending() const { return pending_; }
    int pendingCount() const { return filled_; }

    // Asks `sample(i)` for the samples 0 to count - 1 in order and writes them into the frame
    // being filled; each time the frame is full, calls `onFrame` with a read-only view of it
    // (valid only during the call) and starts the next frame. Nothing happens for a count of 0
    // or below. `onFrame` must not use the accumulator.
    template <class Sample, class OnFrame>
    void append(int count, Sample&& sample, OnFrame&& onFrame) noexcept(
        std::is_nothrow_invocable_v<Sample&, int>&& std::is_nothrow_invocable_v<OnFrame&, std::span<const float>>) {
        float* const frame = pending_.data();
        int index = 0;
        while (index < count) {
            const int take = std::min(frameCount_ - filled_, count - index);
            for (int offset = 0; offset < take; ++offset) frame[filled_ + offset] = sample(index + offset);
            filled_ += take;
            index += take;
            if (filled_ == frameCount_) {
                onFrame(std::span<const float>(frame, static_cast<std::size_t>(frameCount_)));
                filled_ = 0;
            }
        }
    }

    // The next frame starts empty.
    void reset() { filled_ = 0; }

private:
    int frameCount_;
    std::vector<float> pending_;
    int filled_ = 0;
};

}  // namespace corvane
