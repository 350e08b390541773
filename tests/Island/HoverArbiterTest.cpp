/*
 * Checks HoverArbiter, which merges enter and exit reports from two pointer areas, panel and
 * catcher, into one hover. An entry records the pointer as the anchor. An exit within
 * jitterTolerance of the anchor on both axes keeps the hover but stops it being reported. A
 * farther exit, or any exit with no anchor, leaves and restores every default. hasStopped compares
 * each pointer sample with the one before by the same tolerance, and any update that changes the
 * hover discards that sample so the dwell starts over.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Island/HoverArbiter.h"

namespace corvane {
namespace {

using Source = HoverArbiter::Source;
using Change = HoverArbiter::Change;

// A NaN coordinate fails every comparison, so these tests use it for positions and samples that
// cannot be measured.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(HoverArbiterTest, SmallExitsAreIgnored) {
    HoverArbiter arbiter;
    // The first entry both hovers and reports, and its point becomes the anchor that later exits
    // are measured against.
    EXPECT_EQ(arbiter.update(Source::panel, true, {100, 10}), Change::entered);
    EXPECT_EQ(arbiter.anchor, (Point{100, 10}));
    EXPECT_TRUE(arbiter.isHovering());
    EXPECT_TRUE(arbiter.isReported());

    // One point on each axis from the anchor is inside the tolerance. The hover is kept, but
    // isReported turns false because no area reports the pointer any more.
    EXPECT_EQ(arbiter.update(Source::panel, false, {101, 11}), Change::unchanged);
    EXPECT_TRUE(arbiter.isHovering());
    EXPECT_FALSE(arbiter.isReported());
    EXPECT_EQ(arbiter.update(Source::panel, false, {102, 12}), Change::unchanged);  // exactly 2 is no move

    // Three points on x from the anchor at 100 exceeds the tolerance of 2, so the hover ends and
    // the anchor is cleared.
    EXPECT_EQ(arbiter.update(Source::panel, false, {103, 10}), Change::left);
    EXPECT_FALSE(arbiter.isHovering());
    EXPECT_EQ(arbiter.anchor, std::nullopt);
}

TEST(HoverArbiterTest, ReturningAfterAnIgnoredExit) {
    HoverArbiter near;
    near.update(Source::panel, true, {100, 10});
    near.update(Source::panel, false, {101, 10});
    // Coming back within the tolerance after an ignored exit reports again without a new entry,
    // and the anchor stays at the first entry point.
    EXPECT_EQ(near.update(Source::panel, true, {101, 10}), Change::unchanged);
    EXPECT_EQ(near.anchor, (Point{100, 10}));

    HoverArbiter far;
    far.update(Source::panel, true, {100, 10});
    far.update(Source::panel, false, {101, 10});
    // Re-entering 5 points from the old anchor counts as a new entry even though isHovering was
    // still true, and the anchor moves to the new point.
    EXPECT_EQ(far.update(Source::panel, true, {105, 10}), Change::entered);
    EXPECT_EQ(far.anchor, (Point{105, 10}));
    EXPECT_TRUE(far.isHovering());
    // Further reports while an area already reports change nothing, wherever the pointer is.
    EXPECT_EQ(far.update(Source::panel, true, {500, 500}), Change::unchanged);
    EXPECT_EQ(far.update(Source::catcher, true, {900, 900}), Change::unchanged);
    EXPECT_EQ(far.anchor, (Point{105, 10}));
}

TEST(HoverArbiterTest, TwoAreasMergeIntoOneHover) {
    HoverArbiter arbiter;
    EXPECT_EQ(arbiter.update(Source::panel, true, {10, 10}), Change::entered);
    EXPECT_EQ(arbiter.update(Source::catcher, true, {10, 30}), Change::unchanged);
    // One area leaving while the other still reports does not end the hover, even 30 points from
    // the anchor.
    EXPECT_EQ(arbiter.update(Source::panel, false, {10, 40}), Change::unchanged);
    EXPECT_TRUE(arbiter.isReported());
    EXPECT_EQ(arbiter.update(Source::catcher, false, {10, 80}), Change::left);
    // Leaving through the last reporting area resets every field, so the arbiter equals a fresh
    // one.
    EXPECT_EQ(arbiter, HoverArbiter{});
}

TEST(HoverArbiterTest, ExitWithoutAnAnchorAlwaysLeaves) {
    HoverArbiter arbiter;
    arbiter.update(Source::panel, true, {100, 10});
    // With the anchor cleared there is nothing to measure against, so even an exit at the entry
    // point itself leaves.
    arbiter.forgetAnchor();
    EXPECT_EQ(arbiter.update(Source::panel, false, {100, 10}), Change::left);
    EXPECT_FALSE(arbiter.isHovering());
}

TEST(HoverArbiterTest, ReportsOutOfOrderOrWithoutPosition) {
    HoverArbiter arbiter;
    // An exit before any entry, and a second exit, change nothing.
    EXPECT_EQ(arbiter.update(Source::catcher, false, {1, 1}), Change::unchanged);
    EXPECT_EQ(arbiter.update(Source::panel, false, {1, 1}), Change::unchanged);
    EXPECT_EQ(arbiter, HoverArbiter{});
    // A position that is not a number is never within the tolerance: exits are not swallowed.
    EXPECT_EQ(arbiter.update(Source::panel, true, {kNaN, kNaN}), Change::entered);
    EXPECT_EQ(arbiter.update(Source::panel, false, {kNaN, kNaN}), Change::left);
    EXPECT_EQ(arbiter.update(Source::panel, true, {5, 5}), Change::entered);
    // A single NaN coordinate is enough for the exit to leave.
    EXPECT_EQ(arbiter.update(Source::panel, false, {5, kNaN}), Change::left);
    // After an ignored exit, a repeated exit far away still leaves.
    arbiter.update(Source::panel, true, {50, 50});
    EXPECT_EQ(arbiter.update(Source::panel, false, {51, 50}), Change::unchanged);
    // An exit from the catcher, which never entered, still leaves once it falls 40 points from the
    // anchor.
    EXPECT_EQ(arbiter.update(Source::catcher, false, {90, 50}), Change::left);
}

TEST(HoverArbiterTest, DwellSamples) {
    HoverArbiter arbiter;
    EXPECT_FALSE(arbiter.hasStopped({10, 10}));  // no earlier sample
    EXPECT_TRUE(arbiter.hasStopped({12, 12}));   // 2 points on each axis
    // Each call stores its point as lastSample whether or not it counts as stopped. Here x moved
    // 2.5, past the tolerance.
    EXPECT_FALSE(arbiter.hasStopped({14.5, 12}));
    EXPECT_EQ(arbiter.lastSample, (Point{14.5, 12}));
    // A NaN sample is stored too, so the next real point has nothing valid to compare with and
    // also reads as moving.
    EXPECT_FALSE(arbiter.hasStopped({kNaN, 12}));
    EXPECT_FALSE(arbiter.hasStopped({14.5, 12}));

    arbiter.reset();
    EXPECT_FALSE(arbiter.hasStopped({10, 10}));

    // A hover change starts the dwell afresh; an unchanged report keeps the sample.
    EXPECT_TRUE(arbiter.hasStopped({10, 10}));
    arbiter.update(Source::panel, true, {10, 10});
    // An entry changes the hover, which discards the sample the previous hasStopped left.
    EXPECT_EQ(arbiter.lastSample, std::nullopt);
    EXPECT_FALSE(arbiter.hasStopped({10, 10}));
    // The catcher's report changes nothing, so the sample taken just before is kept and the next
    // identical point reads as stopped.
    arbiter.update(Source::catcher, true, {10, 10});
    EXPECT_EQ(arbiter.lastSample, (Point{10, 10}));
    EXPECT_TRUE(arbiter.hasStopped({10, 10}));
}

TEST(HoverArbiterTest, ResetRestoresEveryDefault) {
    HoverArbiter arbiter;
    arbiter.update(Source::panel, true, {1, 2});
    arbiter.update(Source::catcher, true, {1, 2});
    arbiter.hasStopped({1, 2});
    arbiter.reset();
    // reset undoes both reports and the dwell sample at once, while the tolerance constant stays
    // at 2.
    EXPECT_EQ(arbiter, HoverArbiter{});
    EXPECT_EQ(HoverArbiter::jitterTolerance, 2);
}

}  // namespace
}  // namespace corvane
