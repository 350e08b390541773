/*
 * Checks sampling cadence, SystemTrace's clamped history of at most twenty samples and its spoken
 * summary, SystemTraceRecorder, and GPULoad::busiest. The recorder adds readings to a pending sum
 * weighted by seconds. Once six or more seconds have built up, it appends their weighted mean as
 * one column and clears the pending sum. A missing, NaN, negative or over-12-second spacing resets
 * it completely.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "System/GPULoad.h"
#include "System/SystemSampling.h"
#include "System/SystemTrace.h"
#include "System/SystemTraceRecorder.h"

namespace corvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The second argument must be true for any interval: the first then picks 3 over 6. Processes are
// swept only when both are true.
TEST(SystemSamplingTest, CadenceFollowsThePanelAndTheWidget) {
    EXPECT_EQ(SystemSampling::interval(true, false), std::nullopt);
    EXPECT_EQ(SystemSampling::interval(false, false), std::nullopt);
    EXPECT_EQ(SystemSampling::interval(true, true), 3);
    EXPECT_EQ(SystemSampling::interval(false, true), 6);
    EXPECT_TRUE(SystemSampling::sweepsProcesses(true, true));
    EXPECT_FALSE(SystemSampling::sweepsProcesses(true, false));
    EXPECT_FALSE(SystemSampling::sweepsProcesses(false, true));
    EXPECT_FALSE(SystemSampling::sweepsProcesses(false, false));
}

// Of 1..25 only 6..25 survive. NaN and values below 0 become 0, and values above 100 become 100.
// Appending NaN adds a 0 and drops the oldest sample, so the front becomes 7.
TEST(SystemTraceTest, SamplesAreClampedAndTheNewestTwentyKept) {
    std::vector<double> raw;
    for (int i = 1; i <= 25; ++i) raw.push_back(i);
    const SystemTrace trace(raw);
    ASSERT_EQ(trace.samples.size(), 20u);
    EXPECT_EQ(trace.samples.front(), 6);
    EXPECT_EQ(trace.samples.back(), 25);
    EXPECT_EQ(SystemTrace({kNaN, -5, 150, kInfinity, -kInfinity, 42.5}).samples,
              (std::vector<double>{0, 0, 100, 100, 0, 42.5}));

    SystemTrace appended(raw);
    appended.append(kNaN);
    ASSERT_EQ(appended.samples.size(), 20u);
    EXPECT_EQ(appended.samples.front(), 7);
    EXPECT_EQ(appended.latest(), 0);
}

// At least three samples are needed to be readable. heights() scales 0..100 down to 0..1, so 50
// becomes 0.5.
TEST(SystemTraceTest, DerivedMembers) {
    const SystemTrace empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.latest(), std::nullopt);
    EXPECT_EQ(empty.peak(), std::nullopt);
    EXPECT_FALSE(empty.isReadable());

    const SystemTrace two({50, 100});
    EXPECT_FALSE(two.isReadable());
    EXPECT_EQ(two.readable(), std::nullopt);
    EXPECT_EQ(two.heights(), (std::vector<double>{0.5, 1.0}));
    const SystemTrace three({10, 70, 20});
    EXPECT_TRUE(three.isReadable());
    EXPECT_EQ(three.readable(), three);
    EXPECT_EQ(three.peak(), 70);
    EXPECT_EQ(three.latest(), 20);
    EXPECT_EQ(SystemTrace::spokenWindow(), "2 minutes");
}

// Percentages round half up: 33.5 becomes 34 and 60.5 becomes 61. An empty trace reports "no
// history yet".
TEST(SystemTraceTest, SpokenSummary) {
    EXPECT_EQ(SystemTrace({10.4, 60.5, 33.5}).spoken("CPU"), "CPU over the last 2 minutes, now 34%, peak 61%");
    EXPECT_EQ(SystemTrace().spoken("GPU"), "GPU over the last 2 minutes, no history yet");
    EXPECT_EQ(SystemTrace({0.4}).spoken("CPU"), "CPU over the last 2 minutes, now 0%, peak 0%");
    // Samples set by hand are still clamped before they become integers.
    SystemTrace handMade;
    handMade.samples = {kInfinity, kNaN};
    EXPECT_EQ(handMade.spoken("CPU"), "CPU over the last 2 minutes, now 0%, peak 100%");
}

// Worked examples: 40 and 80 at 3 seconds each give (120 + 240) / 6 = 60. 10 and 30 at 5 seconds
// give 200 / 10 = 20. A single 6-second reading becomes its own column.
TEST(SystemTraceRecorderTest, ReadingsBecomeTimeWeightedColumns) {
    SystemTraceRecorder recorder;
    recorder.record(40, 3);
    EXPECT_TRUE(recorder.trace.isEmpty());
    recorder.record(80, 3);
    EXPECT_EQ(recorder.trace.samples, (std::vector<double>{60}));
    EXPECT_EQ(recorder.pendingSeconds, 0);
    EXPECT_EQ(recorder.pendingWeighted, 0);

    recorder.record(10, 5);
    EXPECT_EQ(recorder.trace.samples.size(), 1u);
    recorder.record(30, 5);
    EXPECT_EQ(recorder.trace.samples, (std::vector<double>{60, 20}));

    recorder.record(70, 6);
    EXPECT_EQ(recorder.trace.samples, (std::vector<double>{60, 20, 70}));

    // A reading of 1 second beside one of 5: weighted by time, clamped before weighing.
    recorder.record(150, 1);
    recorder.record(40, 5);
    EXPECT_EQ(recorder.trace.samples.back(), (100 * 1 + 40 * 5) / 6.0);
}

// Each bad spacing also discards the reading that came with it, leaving a recorder equal to a
// fresh one. Exactly 12 is still accepted, and being at least six it produces a column at once.
TEST(SystemTraceRecorderTest, GapsStartTheHistoryAfresh) {
    struct Case {
        const char* name;
        std::optional<double> spacing;
    };
    for (const Case& c : {Case{"absent", std::nullopt}, Case{"NaN", kNaN}, Case{"negative", -1}, Case{"13 seconds", 13},
                          Case{"just above 12", 12.000001}, Case{"infinite", kInfinity}}) {
        SCOPED_TRACE(c.name);
        SystemTraceRecorder recorder;
        recorder.record(50, 6);
        recorder.record(50, 3);
        recorder.record(90, c.spacing);
        EXPECT_EQ(recorder, SystemTraceRecorder{});
        recorder.record(20, 6);
        EXPECT_EQ(recorder.trace.samples, (std::vector<double>{20}));
    }
    SystemTraceRecorder twelve;
    twelve.record(50, 12);
    EXPECT_EQ(twelve.trace.samples, (std::vector<double>{50}));
}

// A spacing of zero, including -0.0, adds no weight, so the recorder is unchanged rather than
// reset.
TEST(SystemTraceRecorderTest, ZeroSpacingChangesNothingAndForgetEmpties) {
    SystemTraceRecorder recorder;
    recorder.record(50, 6);
    recorder.record(30, 2);
    const SystemTraceRecorder before = recorder;
    recorder.record(99, 0);
    recorder.record(99, -0.0);
    EXPECT_EQ(recorder, before);
    recorder.forget();
    EXPECT_EQ(recorder, SystemTraceRecorder{});
}

// Readings 0..20 at six seconds each make 21 columns, so 0 is pushed out.
TEST(SystemTraceRecorderTest, TheTwentyFirstColumnPushesOutTheOldest) {
    SystemTraceRecorder recorder;
    for (int i = 0; i < 21; ++i) recorder.record(i, 6);
    ASSERT_EQ(recorder.trace.samples.size(), 20u);
    EXPECT_EQ(recorder.trace.samples.front(), 1);
    EXPECT_EQ(recorder.trace.samples.back(), 20);
}

// busiest takes the largest finite value clamped to 0..100. It returns nullopt when no value is
// finite.
TEST(GPULoadTest, BusiestIgnoresWhatIsNotFinite) {
    struct Case {
        std::vector<double> values;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {{}, std::nullopt}, {{kNaN, kInfinity, -kInfinity}, std::nullopt},
        {{-5}, 0},          {{30, 250, kNaN}, 100},
        {{20, 35.5}, 35.5}, {{kInfinity, 12}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        EXPECT_EQ(GPULoad::busiest(c.values), c.expected);
    }
}

}  // namespace
}  // namespace corvane
