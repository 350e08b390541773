/*
 * Checks PeekDwell::step, which on each timer tick chooses to abandon the peek, keep sampling the
 * pointer, or peek. The second test drives it with a HoverArbiter, whose isReported and hasStopped
 * supply the pointer facts.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Island/HoverArbiter.h"
#include "Island/PeekDwell.h"

namespace corvane {
namespace {

using Step = PeekDwell::Step;
using P = IslandPresentation;

TEST(PeekDwellTest, StepOrder) {
    struct Case {
        const char* name;
        std::int64_t tick;
        bool suppressed;
        P presentation;
        bool reported, stopped;
        Step step;
    };
    // Running out of ticks, suppression, a presentation other than compact, or an unreported
    // pointer each abandon, even when the pointer has stopped. Otherwise a stopped pointer peeks
    // and a moving one keeps sampling. Tick 39 is the last allowed and 40 already abandons, while
    // negative ticks are not rejected.
    const Case cases[] = {
        {"stopped on the last tick", 39, false, P::compact, true, true, Step::peek},
        {"first tick", 0, false, P::compact, true, true, Step::peek},
        {"out of ticks", 40, false, P::compact, true, true, Step::abandon},
        {"far out of ticks", std::numeric_limits<std::int64_t>::max(), false, P::compact, true, true, Step::abandon},
        {"suppressed", 3, true, P::compact, true, true, Step::abandon},
        {"expanded", 3, false, P::expanded, true, true, Step::abandon},
        {"hidden", 3, false, P::hidden, true, true, Step::abandon},
        {"not reported", 3, false, P::compact, false, true, Step::abandon},
        {"moving", 3, false, P::compact, true, false, Step::sample},
        {"negative tick, moving", -5, false, P::compact, true, false, Step::sample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PeekDwell::step({.tick = c.tick,
                                   .suppressed = c.suppressed,
                                   .presentation = c.presentation,
                                   .pointerReported = c.reported,
                                   .pointerStopped = c.stopped}),
                  c.step);
    }
    // maxTicks ticks of tickNanoseconds each bound the dwell to 40 × 0.15 s = 6 s.
    EXPECT_EQ(PeekDwell::tickNanoseconds, 150'000'000);
    EXPECT_EQ(PeekDwell::maxTicks, 40);
}

TEST(PeekDwellTest, ARestingPointerPeeksOnTheSecondSample) {
    HoverArbiter arbiter;
    arbiter.update(HoverArbiter::Source::panel, true, {200, 12});
    std::int64_t tick = 0;
    // After the entry hasStopped has no earlier sample, so the first tick only samples.
    Step step = PeekDwell::step({.tick = tick,
                                 .presentation = P::compact,
                                 .pointerReported = arbiter.isReported(),
                                 .pointerStopped = arbiter.hasStopped({200, 12})});
    EXPECT_EQ(step, Step::sample);
    // The pointer moved one point on each axis, within the tolerance, so the second tick peeks.
    step = PeekDwell::step({.tick = ++tick,
                            .presentation = P::compact,
                            .pointerReported = arbiter.isReported(),
                            .pointerStopped = arbiter.hasStopped({201, 13})});
    EXPECT_EQ(step, Step::peek);
}

}  // namespace
}  // namespace corvane
