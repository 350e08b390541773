/*
 * Checks WaveEnvelope, which smooths five band magnitudes into display levels between 0.12 and 1.
 * ingest raises a band's peak at once to any louder raw value and divides the raw value by that
 * peak to get a target. It then blends 35 % of the old level with 65 % of the target. idle lets
 * levels fall toward 0.12 by a factor of 0.82, and peaks by 0.97 down to 0.005. isSettled reports
 * when the levels are back near the minimum. Fewer than five values are padded with 0, extra
 * values are dropped, and negative, NaN or infinite values count as 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "Audio/WaveEnvelope.h"

namespace corvane {
namespace {

using Bands = WaveEnvelope::Bands;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

const Bands kFloorPeaks = {0.005, 0.005, 0.005, 0.005, 0.005};
const Bands kMinimumLevels = {0.12, 0.12, 0.12, 0.12, 0.12};

TEST(WaveEnvelope, FreshEnvelopeFedSilence) {
    WaveEnvelope envelope;
    EXPECT_EQ(envelope.peaks, kFloorPeaks);
    EXPECT_EQ(envelope.levels, kMinimumLevels);
    EXPECT_TRUE(envelope.isSettled());
    const std::vector<double> zeros(5, 0.0);
    EXPECT_EQ(envelope.ingest(zeros), kMinimumLevels);
    EXPECT_EQ(envelope.peaks, kFloorPeaks);
    EXPECT_TRUE(envelope.isSettled());
}

TEST(WaveEnvelope, LoudBandRisesAtOnceAndFallsSlowly) {
    WaveEnvelope envelope;
    const std::vector<double> loudFirst = {1.0, 0, 0, 0, 0};
    const Bands& levels = envelope.ingest(loudFirst);
    EXPECT_EQ(envelope.peaks[0], 1.0);
    // Old level 0.12 and target 1/1 give 0.042 + 0.65.
    EXPECT_DOUBLE_EQ(levels[0], 0.12 * 0.35 + 1.0 * 0.65);
    EXPECT_DOUBLE_EQ(levels[0], 0.692);
    for (std::size_t band = 1; band < 5; ++band) EXPECT_EQ(levels[band], 0.12);
    EXPECT_FALSE(envelope.isSettled());

    double expected = levels[0];
    int steps = 0;
    while (!envelope.isSettled()) {
        // Bounds the loop so that a level which never settles fails the test instead of hanging
        // it.
        ASSERT_LT(++steps, 100);
        envelope.idle();
        // Each idle step moves the level 18 % of the way toward 0.12, so it only nears the minimum
        // geometrically.
        expected = std::max(expected * 0.82 + 0.12 * (1 - 0.82), 0.12);
        EXPECT_DOUBLE_EQ(envelope.levels[0], expected);
        EXPECT_GE(envelope.levels[0], 0.12);
    }
    EXPECT_LE(envelope.levels[0], 0.121);
    EXPECT_GT(expected, 0.12);  // settled before reaching the minimum itself
    // The peak decays by 0.97 a step and never below its floor.
    for (int i = 0; i < 300; ++i) envelope.idle();
    // From 1.0, 0.97^n falls below 0.005 after about 174 steps, well inside the 300 run above.
    EXPECT_EQ(envelope.peaks[0], 0.005);
}

TEST(WaveEnvelope, QuietSoundAfterSilenceReachesTheTop) {
    WaveEnvelope envelope;
    const std::vector<double> quiet = {0, 0, 0.02, 0, 0};
    envelope.ingest(quiet);
    EXPECT_EQ(envelope.peaks[2], 0.02);
    EXPECT_DOUBLE_EQ(envelope.levels[2], 0.692);  // target 1: normalised against its own peak
}

TEST(WaveEnvelope, ShortLongAndBadInputs) {
    const struct {
        const char* name;
        std::vector<double> raw;
        std::vector<double> sameAs;
    } cases[] = {
        {"three values", {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0, 0}},
        {"none", {}, {0, 0, 0, 0, 0}},
        {"extra values ignored", {0.5, 0, 0, 0, 0.2, 9, 9, 9}, {0.5, 0, 0, 0, 0.2}},
        {"negative, NaN and infinite count as 0", {-1, kNaN, kInfinity, -kInfinity, 0.3}, {0, 0, 0, 0, 0.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaveEnvelope fed;
        WaveEnvelope reference;
        // Each row is compared with a fresh envelope fed the equivalent clean input, checking both
        // the returned levels and the whole state.
        EXPECT_EQ(fed.ingest(c.raw), reference.ingest(c.sameAs));
        EXPECT_EQ(fed, reference);
    }
}

TEST(WaveEnvelope, StateSetFromOutsideStaysWithinBounds) {
    WaveEnvelope envelope;
    envelope.peaks = {kNaN, 0, -3, kInfinity, 0.5};
    envelope.levels = {kNaN, 7, -1, kInfinity, 0.5};
    const std::vector<double> raw = {0.4, 0.4, 0.4, 0.4, 0.4};
    // Peaks and levels that were set out of range directly are brought back into range by a single
    // ingest.
    for (const double level : envelope.ingest(raw)) {
        EXPECT_GE(level, 0.12);
        EXPECT_LE(level, 1.0);
    }
    // A raw 0.4 raises every peak to at least 0.4, whatever the stored peak was.
    for (const double peak : envelope.peaks) EXPECT_GE(peak, 0.4);
}

}  // namespace
}  // namespace corvane
