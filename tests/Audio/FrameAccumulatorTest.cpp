/*
 * Tests FrameAccumulator, which pulls samples one index at a time from a callback and passes
 * fixed-size frames to a second callback, keeping leftover samples pending across calls. The file
 * replaces the global allocation functions so that a thread-local flag can count heap allocations,
 * which lets one test require that append allocates nothing on the audio path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <span>
#include <vector>

#include "Audio/FrameAccumulator.h"

// This test program counts the heap allocations its own thread makes while `counting` is set,
// through replacements of the global allocation functions (malloc and free underneath, so the
// sanitizers still see every block).
namespace {
// The flag and counter are thread_local, so allocations made on other threads never touch this
// thread's count.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void* allocate(std::size_t size) noexcept {
    if (counting) ++allocations;
    // malloc(0) may return null, which orThrow would turn into bad_alloc, so a zero-byte request
    // asks for one byte instead.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (counting) ++allocations;
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc needs a size that is a multiple of the alignment, so 10 bytes at alignment 16
    // rounds up to 16, and a zero size asks for one full alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

// The throwing forms of new must never return null, so a failed block becomes bad_alloc.
void* orThrow(void* block) {
    if (!block) throw std::bad_alloc();
    return block;
}
}  // namespace

void* operator new(std::size_t size) { return orThrow(allocate(size)); }
void* operator new[](std::size_t size) { return orThrow(allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
// Every delete goes to free, which releases blocks from both malloc and aligned_alloc; the sized
// and aligned variants ignore their extra argument.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }

namespace corvane {
namespace {

using Frames = std::vector<std::vector<float>>;

// Appends samples numbered from `first`, recording every frame delivered.
void feed(FrameAccumulator& accumulator, int count, float first, Frames& frames) {
    // Sample i of each call has the value first + i, so every frame shows exactly which samples
    // went into it.
    accumulator.append(
        count, [first](int i) { return first + static_cast<float>(i); },
        [&frames](std::span<const float> frame) { frames.emplace_back(frame.begin(), frame.end()); });
}

TEST(FrameAccumulator, FramesOfFourFromUnevenAppends) {
    FrameAccumulator accumulator(4);
    Frames frames;
    feed(accumulator, 3, 0, frames);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(accumulator.pendingCount(), 3);
    // The 3 pending samples plus 6 new ones make 9: two full frames of four, with sample 8 left
    // pending.
    feed(accumulator, 6, 3, frames);
    EXPECT_EQ(frames, (Frames{{0, 1, 2, 3}, {4, 5, 6, 7}}));
    EXPECT_EQ(accumulator.pendingCount(), 1);
    EXPECT_EQ(accumulator.pending()[0], 8.0f);
    feed(accumulator, 3, 9, frames);
    EXPECT_EQ(frames.back(), (std::vector<float>{8, 9, 10, 11}));
    EXPECT_EQ(accumulator.pendingCount(), 0);
}

TEST(FrameAccumulator, FrameCountBelowOneIsOne) {
    // Frame counts of zero or below are raised to 1, so each sample becomes its own frame.
    for (const int frameCount : {0, -4}) {
        SCOPED_TRACE(frameCount);
        FrameAccumulator accumulator(frameCount);
        EXPECT_EQ(accumulator.frameCount(), 1);
        Frames frames;
        feed(accumulator, 3, 0, frames);
        EXPECT_EQ(frames, (Frames{{0}, {1}, {2}}));
    }
}

TEST(FrameAccumulator, NothingForNoSamples) {
    FrameAccumulator accumulator(2);
    int asked = 0;
    int delivered = 0;
    // Zero or negative counts pull no samples and deliver nothing.
    for (const int count : {0, -1, -1000}) {
        accumulator.append(
            count, [&](int) { return ++asked, 1.0f; }, [&](std::span<const float>) { ++delivered; });
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(accumulator.pendingCount(), 0);
}

TEST(FrameAccumulator, SamplesAskedInOrderOnce) {
    FrameAccumulator accumulator(3);
    std::vector<int> asked;
    // The sample callback runs once for each index from 0 to count - 1, in order.
    accumulator.append(
        7, [&](int i) { return asked.push_back(i), 0.0f; }, [](std::span<const float>) {});
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(FrameAccumulator, ResetStartsAnEmptyFrame) {
    FrameAccumulator accumulator(4);
    Frames frames;
    feed(accumulator, 3, 100, frames);
    // reset drops the three pending samples, so the next frame starts fresh at value 0.
    accumulator.reset();
    EXPECT_EQ(accumulator.pendingCount(), 0);
    feed(accumulator, 4, 0, frames);
    EXPECT_EQ(frames, (Frames{{0, 1, 2, 3}}));
}

TEST(FrameAccumulator, AppendAllocatesNothing) {
    FrameAccumulator accumulator(1024);
    const std::vector<float> source(10'000, 0.25f);
    double sum = 0;
    std::size_t frames = 0;
    // The counter is cleared only after the source vector exists, so its setup allocation is not
    // counted.
    allocations = 0;
    counting = true;
    // The counts total 1 + 511 + 1024 + 4096 + 4368 = 10,000 samples, which is 9 full frames of
    // 1024 (9,216 samples) with 784 left pending.
    for (const int count : {1, 511, 1024, 4096, 4368}) {
        accumulator.append(
            count, [&](int i) { return source[static_cast<std::size_t>(i)]; },
            [&](std::span<const float> frame) {
                ++frames;
                for (const float s : frame) sum += s;
            });
    }
    counting = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frames, 9u);
    // Every delivered sample is 0.25, so the sum confirms that exactly nine whole frames went out.
    EXPECT_DOUBLE_EQ(sum, 9 * 1024 * 0.25);

    // The counter does see allocations.
    counting = true;
    std::vector<float> grown(16);
    counting = false;
    EXPECT_EQ(allocations, 1u);
}

}  // namespace
}  // namespace corvane
