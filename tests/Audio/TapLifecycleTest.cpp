/*
 * Checks TapLifecycle, which answers start, stop or hold from three facts: whether the tap is
 * wanted, whether anything plays, and whether it runs. A tap that is wanted and running while
 * nothing plays is stopped only on the third such check in a row, counted in the public
 * missedReads. The constructor sets that count, and every other kind of check resets it to 0.
 */
#include <gtest/gtest.h>

#include "Audio/TapLifecycle.h"

namespace corvane {
namespace {

using Action = TapLifecycle::Action;

// Wanted and running while nothing plays.
constexpr TapLifecycle::Facts kIdleRunning{.enabled = true, .isPlaying = false, .isRunning = true};

// Disabled and running stops; enabled, playing and not running starts; every other combination
// holds.
TEST(TapLifecycle, Table) {
    const struct {
        bool enabled, playing, running;
        Action action;
    } cases[] = {
        {false, false, true, Action::stop}, {false, true, true, Action::stop},  {false, false, false, Action::hold},
        {false, true, false, Action::hold}, {true, true, false, Action::start}, {true, true, true, Action::hold},
        {true, false, false, Action::hold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.playing << c.running);
        // With a starting count of 2, an idle-running check would stop the tap, so the zero after
        // each row shows that the count was reset.
        TapLifecycle lifecycle{2};
        EXPECT_EQ(lifecycle.evaluate({.enabled = c.enabled, .isPlaying = c.playing, .isRunning = c.running}), c.action);
        EXPECT_EQ(lifecycle.missedReads, 0);  // every row but the idle-running one resets the count
    }
}

TEST(TapLifecycle, StopsAfterThreeIdleChecksInARow) {
    TapLifecycle lifecycle;
    EXPECT_EQ(lifecycle.evaluate(kIdleRunning), Action::hold);
    EXPECT_EQ(lifecycle.evaluate(kIdleRunning), Action::hold);
    EXPECT_EQ(lifecycle.missedReads, 2);
    // The count goes 0 → 1 → 2; the third check reaches the limit, stops the tap and resets the
    // count.
    EXPECT_EQ(lifecycle.evaluate(kIdleRunning), Action::stop);
    EXPECT_EQ(lifecycle.missedReads, 0);
}

TEST(TapLifecycle, PlayingInBetweenResetsTheCount) {
    TapLifecycle lifecycle;
    lifecycle.evaluate(kIdleRunning);
    lifecycle.evaluate(kIdleRunning);
    // A check with something playing sets the count back to 0, so three more idle checks are
    // needed.
    EXPECT_EQ(lifecycle.evaluate({.enabled = true, .isPlaying = true, .isRunning = true}), Action::hold);
    EXPECT_EQ(lifecycle.evaluate(kIdleRunning), Action::hold);
    EXPECT_EQ(lifecycle.evaluate(kIdleRunning), Action::hold);
    EXPECT_EQ(lifecycle.evaluate(kIdleRunning), Action::stop);
}

TEST(TapLifecycle, ACountSetFromOutsideStillStops) {
    TapLifecycle lifecycle{50};
    // A count already past the limit stops the tap on the first idle check instead of waiting.
    EXPECT_EQ(lifecycle.evaluate(kIdleRunning), Action::stop);
    EXPECT_EQ(lifecycle.missedReads, 0);
}

}  // namespace
}  // namespace corvane
