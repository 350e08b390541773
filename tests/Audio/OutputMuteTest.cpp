/*
 * Checks the speech and mute helpers for an output volume between 0 and 1. spokenLevel rounds the
 * volume to a whole percent clamped to 0–100, with NaN and either infinity taken as 0. It puts
 * "muted" before the percent only when muted and the percent is above 0. isSilent and
 * levelToRestore share an audibility threshold of 0.01: a volume below it, or one that is NaN or
 * infinite, counts as silent.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "Audio/OutputMute.h"

namespace corvane::OutputMute {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Muted at 0.005: 0.5 rounds away from zero to 1, giving "muted, 1 percent". At 0.004 the value
// 0.4 rounds to 0, and the words shrink to "muted" alone.
TEST(OutputMute, SpokenLevel) {
    const struct {
        float volume;
        bool muted;
        std::string spoken;
    } cases[] = {
        {0.5f, true, "muted, 50 percent"},
        {0.0f, true, "muted"},
        {0.125f, false, "13 percent"},  // 12.5 rounds away from zero
        {1.0f, false, "100 percent"},
        {0.0f, false, "0 percent"},
        // The rounding is that of 32-bit floats: 0.565f * 100 is 56.5 there, 56.4999... in double.
        {0.565f, false, "57 percent"},
        {0.005f, true, "muted, 1 percent"},
        {0.004f, true, "muted"},
        {0.0049f, false, "0 percent"},
        // Out of range and not-a-number volumes never reach the integer conversion.
        {kNaN, true, "muted"},
        {kNaN, false, "0 percent"},
        {kInfinity, false, "0 percent"},
        {-kInfinity, true, "muted"},
        {-0.3f, false, "0 percent"},
        {1.7f, false, "100 percent"},
        {3.0e38f, true, "muted, 100 percent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << (c.muted ? " muted" : ""));
        EXPECT_EQ(spokenLevel(c.volume, c.muted), c.spoken);
    }
}

// An absent volume is silent only when muted, and a muted output is silent at any volume.
TEST(OutputMute, IsSilent) {
    const struct {
        std::optional<float> volume;
        bool muted;
        bool silent;
    } cases[] = {
        {std::nullopt, false, false}, {std::nullopt, true, true}, {0.005f, false, true},
        {0.01f, false, false},  // the threshold itself is audible
        {1.0f, true, true},           {0.5f, false, false},       {kNaN, false, true},  // counts as 0
        {kInfinity, false, true},
    };
    for (const auto& c : cases) {
        // -1 marks an absent volume in the trace.
        SCOPED_TRACE(testing::Message() << (c.volume ? *c.volume : -1.0f) << (c.muted ? " muted" : ""));
        EXPECT_EQ(isSilent(c.volume, c.muted), c.silent);
    }
}

// A level is restored only when the reported level is silent or NaN and the remembered one is
// finite and at least 0.01; if either is absent, nothing is restored.
TEST(OutputMute, LevelToRestore) {
    const struct {
        const char* name;
        std::optional<float> reported, remembered, restored;
    } cases[] = {
        {"silent now, audible before", 0.0f, 0.6f, 0.6f},
        {"audible now", 0.3f, 0.6f, std::nullopt},
        {"remembered too quiet", 0.0f, 0.005f, std::nullopt},
        {"remembered at the threshold", 0.0f, 0.01f, 0.01f},
        {"reported absent", std::nullopt, 0.6f, std::nullopt},
        {"remembered absent", 0.0f, std::nullopt, std::nullopt},
        {"reported not a number counts as silent", kNaN, 0.6f, 0.6f},
        {"remembered not a number", 0.0f, kNaN, std::nullopt},
        {"remembered infinite", 0.0f, kInfinity, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(levelToRestore(c.reported, c.remembered), c.restored);
    }
}

}  // namespace
}  // namespace corvane::OutputMute
