/*
 * Drives HoldGesture, a key-hold state machine, through scripted events and checks what each apply
 * call returns: a capture start, a finish or a discard with its reason, or nothing. startedAt
 * holds the press time exactly while recording, and heldFor measures from it. The tests cover the
 * minimum-hold floor, the 120-second limit, lost releases, clocks that run backwards and times
 * that are not numbers.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "Dictation/HoldGesture.h"

namespace corvane {
namespace {

using Effect = HoldGesture::Effect;
using Finish = HoldGesture::Finish;
using Discard = HoldGesture::Discard;

// Fixed base time; every event is placed by an offset in seconds from it.
const Date kStart = Date::fromSeconds(1'700'000'000);

Date at(double seconds) { return kStart.addingSeconds(seconds); }

HoldGesture::Event down(double t) { return HoldGesture::KeyDown{at(t)}; }
HoldGesture::Event up(double t) { return HoldGesture::KeyUp{at(t)}; }
HoldGesture::Event tick(double t, bool isDown) { return HoldGesture::Tick{at(t), isDown}; }
HoldGesture::Event cancel() { return HoldGesture::Cancel{}; }

const std::optional<Effect> kNothing = std::nullopt;
const std::optional<Effect> kStartCapture = Effect{HoldGesture::StartCapture{}};
std::optional<Effect> finish(Finish why) { return Effect{why}; }
std::optional<Effect> discard(Discard why) { return Effect{why}; }

// One event, the effect apply must return for it, and whether the gesture must be recording
// afterwards.
struct Step {
    HoldGesture::Event event;
    std::optional<Effect> effect;
    bool recordingAfter;
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

// Each scenario starts from a fresh gesture with a 0.375-second floor. Worked edges: a release at
// 0.375 s finishes while one at 0.374 s is discarded, so a hold equal to the floor counts. A tick
// at 119.9 s does nothing and one at 120 s ends at the limit. A key-up tick at 500 s reports the
// limit rather than a lost release.
TEST(HoldGesture, TransitionTable) {
    const Scenario scenarios[] = {
        {"press and release after the floor",
         {{down(0), kStartCapture, true}, {up(0.375), finish(Finish::released), false}}},
        {"release just before the floor",
         {{down(0), kStartCapture, true}, {up(0.374), discard(Discard::tooShort), false}}},
        {"a second press keeps the first start",
         {{down(0), kStartCapture, true}, {down(0.3), kNothing, true}, {up(0.4), finish(Finish::released), false}}},
        {"idle events do nothing",
         {{up(1), kNothing, false},
          {tick(2, true), kNothing, false},
          {tick(3, false), kNothing, false},
          {cancel(), kNothing, false}}},
        {"limit reached with the key still down",
         {{down(0), kStartCapture, true},
          {tick(119.9, true), kNothing, true},
          {tick(120, true), finish(Finish::reachedLimit), false}}},
        {"limit comes before a lost release",
         {{down(0), kStartCapture, true}, {tick(500, false), finish(Finish::reachedLimit), false}}},
        {"release lost", {{down(0), kStartCapture, true}, {tick(2, false), finish(Finish::releaseLost), false}}},
        {"release lost before the floor",
         {{down(0), kStartCapture, true}, {tick(0.1, false), discard(Discard::tooShort), false}}},
        {"a release has no limit", {{down(0), kStartCapture, true}, {up(300), finish(Finish::released), false}}},
        {"a hold of days released", {{down(0), kStartCapture, true}, {up(3 * 86400), finish(Finish::released), false}}},
        {"a hold of days ticked",
         {{down(0), kStartCapture, true}, {tick(3 * 86400, true), finish(Finish::reachedLimit), false}}},
        {"cancel while recording", {{down(0), kStartCapture, true}, {cancel(), discard(Discard::cancelled), false}}},
        {"release dated before the press",
         {{down(10), kStartCapture, true}, {up(5), discard(Discard::tooShort), false}}},
        {"tick going backwards, key down", {{down(10), kStartCapture, true}, {tick(-500, true), kNothing, true}}},
        {"tick going backwards, key up",
         {{down(10), kStartCapture, true}, {tick(9, false), discard(Discard::tooShort), false}}},
        {"a new hold after one ended",
         {{down(0), kStartCapture, true},
          {up(1), finish(Finish::released), false},
          {down(5), kStartCapture, true},
          {up(5.1), discard(Discard::tooShort), false}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        HoldGesture gesture{std::nullopt, 0.375};
        for (std::size_t index = 0; index < scenario.steps.size(); ++index) {
            SCOPED_TRACE(index);
            const Step& step = scenario.steps[index];
            // startedAt must be set exactly while recording, and this is checked after every step.
            EXPECT_EQ(gesture.apply(step.event), step.effect);
            EXPECT_EQ(gesture.isRecording(), step.recordingAfter);
            EXPECT_EQ(gesture.startedAt.has_value(), step.recordingAfter);
        }
    }
}

// A second key-down while recording must not move startedAt, so the held time still counts from 0
// and reads 2.0 at 2 s.
TEST(HoldGesture, SecondPressMeasuresFromTheFirst) {
    HoldGesture gesture{std::nullopt, 0.375};
    gesture.apply(down(0));
    gesture.apply(down(1));
    EXPECT_EQ(gesture.startedAt, at(0));
    EXPECT_DOUBLE_EQ(gesture.heldFor(at(2)), 2.0);
}

// heldFor is zero when idle, when the time is before the start (5 s against 10 s) or when the time
// is NaN; otherwise it is the plain difference, 12.5 minus 10.
TEST(HoldGesture, HeldForNeverNegative) {
    HoldGesture idle{std::nullopt, 0.375};
    EXPECT_EQ(idle.heldFor(at(10)), 0.0);
    const HoldGesture recording{at(10), 0.375};
    EXPECT_DOUBLE_EQ(recording.heldFor(at(12.5)), 2.5);
    EXPECT_EQ(recording.heldFor(at(5)), 0.0);
    EXPECT_EQ(recording.heldFor(Date{std::numeric_limits<double>::quiet_NaN()}), 0.0);
}

// A release or a key-up tick dated NaN is discarded as too short, while a key-down tick dated NaN
// changes nothing.
TEST(HoldGesture, TimesThatAreNotNumbersCountAsTooShort) {
    const Date nan{std::numeric_limits<double>::quiet_NaN()};
    HoldGesture released{at(0), 0.375};
    EXPECT_EQ(released.apply(HoldGesture::KeyUp{nan}), discard(Discard::tooShort));
    HoldGesture ticked{at(0), 0.375};
    EXPECT_EQ(ticked.apply(HoldGesture::Tick{nan, true}), kNothing);
    EXPECT_EQ(ticked.apply(HoldGesture::Tick{nan, false}), discard(Discard::tooShort));
}

// A press dated NaN or infinity still starts a capture, but its held time reads as zero until the
// first tick with a real time replaces startedAt. Traced: the tick at 1 s becomes the start, so
// 120.9 s is only 119.9 s held, and 121 s reaches the 120-second limit.
TEST(HoldGesture, AHoldBegunAtNoMeasurableTimeStillReachesTheLongestHold) {
    const double starts[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    const Date nan{std::numeric_limits<double>::quiet_NaN()};
    for (const double start : starts) {
        SCOPED_TRACE(start);
        HoldGesture held{std::nullopt, 0.375};
        EXPECT_EQ(held.apply(HoldGesture::KeyDown{Date{start}}), kStartCapture);
        EXPECT_EQ(held.heldFor(at(50)), 0.0);
        // A tick without a time of its own counts nothing yet; the first real one starts the count.
        EXPECT_EQ(held.apply(HoldGesture::Tick{nan, true}), kNothing);
        EXPECT_EQ(held.apply(tick(1, true)), kNothing);
        EXPECT_EQ(held.startedAt, at(1));
        EXPECT_EQ(held.apply(tick(120.9, true)), kNothing);
        EXPECT_EQ(held.apply(tick(121, true)), finish(Finish::reachedLimit));
        EXPECT_FALSE(held.isRecording());

        // Released before any tick: too short, as the held time is not a number.
        HoldGesture released{std::nullopt, 0.375};
        released.apply(HoldGesture::KeyDown{Date{start}});
        // Released at 30 s with no real tick in between, the held time is not a number and the
        // hold is discarded.
        EXPECT_EQ(released.apply(up(30)), discard(Discard::tooShort));

        // A lost release right after the count starts is too short.
        HoldGesture lost{std::nullopt, 0.375};
        lost.apply(HoldGesture::KeyDown{Date{start}});
        // The lost-release tick at 5 s becomes the start itself, which leaves zero held time,
        // under the floor.
        EXPECT_EQ(lost.apply(tick(5, false)), discard(Discard::tooShort));
    }
}

// The floor is whatever the constructor receives. With blindHold, a 0.9-second hold is still too
// short. With a floor of zero, a release at the very instant of the press finishes normally.
TEST(HoldGesture, FloorIsTheCallers) {
    HoldGesture blind{std::nullopt, HoldGesture::blindHold};
    blind.apply(down(0));
    EXPECT_EQ(blind.apply(up(0.9)), discard(Discard::tooShort));
    HoldGesture none{std::nullopt, 0};
    none.apply(down(0));
    EXPECT_EQ(none.apply(up(0)), finish(Finish::released));
    EXPECT_EQ(HoldGesture::minimumHold, 0.375);
    EXPECT_EQ(HoldGesture::maximumHold, 120.0);
}

}  // namespace
}  // namespace corvane
