/*
 * Checks PanelWidthLimit, which bounds a panel's width by a requested range and by the screen. The
 * host window takes half the screen width, and the drawable width is 8 less, never below zero.
 * maximum is the drawable width held inside the requested range, with the lower bound winning.
 * clamped fits a width into range().
 */
#include <gtest/gtest.h>

#include <limits>

#include "Island/PanelWidthLimit.h"

namespace corvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(PanelWidthLimitTest, WideScreenLimitsTheMaximum) {
    // 1512 gives a 756 host window and 748 drawable, below the requested 800, so 748 becomes the
    // maximum and the screen is the limit.
    const PanelWidthLimit limit(1512, {360, 800});
    EXPECT_EQ(limit.hostWindowWidth(), 756);
    EXPECT_EQ(limit.drawableWidth(), 748);
    EXPECT_EQ(limit.maximum(), 748);
    EXPECT_EQ(limit.range(), (LengthRange{360, 748}));
    EXPECT_TRUE(limit.isScreenLimited());
    EXPECT_EQ(limit.clamped(900), 748);
    EXPECT_EQ(limit.clamped(200), 360);
    EXPECT_EQ(limit.clamped(500), 500);
}

TEST(PanelWidthLimitTest, TheLowerBoundWinsOnANarrowScreen) {
    // 600 gives only 292 drawable, under the lower bound, so the maximum rises to 360 and every
    // width clamps there.
    const PanelWidthLimit limit(600, {360, 800});
    EXPECT_EQ(limit.drawableWidth(), 292);
    EXPECT_EQ(limit.maximum(), 360);
    EXPECT_TRUE(limit.isScreenLimited());
    EXPECT_EQ(limit.clamped(500), 360);
}

TEST(PanelWidthLimitTest, RoomyScreenKeepsTheRequest) {
    const PanelWidthLimit limit(3840, {360, 800});
    EXPECT_EQ(limit.maximum(), 800);
    EXPECT_FALSE(limit.isScreenLimited());
}

TEST(PanelWidthLimitTest, ScreensTooSmallOrNotANumber) {
    // Tiny, zero, negative and NaN widths all leave no drawable width, so the lower bound becomes
    // the maximum.
    for (const double width : {10.0, 0.0, -1512.0, kNaN}) {
        SCOPED_TRACE(width);
        const PanelWidthLimit limit(width, {360, 800});
        EXPECT_GE(limit.hostWindowWidth(), 0);
        EXPECT_EQ(limit.drawableWidth(), 0);
        EXPECT_EQ(limit.maximum(), 360);
    }
}

TEST(PanelWidthLimitTest, RequestedRangesAreMadeSoundAtConstruction) {
    struct Case {
        const char* name;
        LengthRange requested;
        LengthRange sound;
    };
    // Requested ranges are repaired once. An inverted range raises the upper bound to the lower
    // one, a NaN bound copies the other, and two NaN bounds become zero.
    const Case cases[] = {
        {"in order", {360, 800}, {360, 800}},
        {"inverted", {800, 360}, {800, 800}},
        {"lower not a number", {kNaN, 800}, {800, 800}},
        {"upper not a number", {360, kNaN}, {360, 360}},
        {"both not numbers", {kNaN, kNaN}, {0, 0}},
        {"open above", {360, kInfinity}, {360, kInfinity}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelWidthLimit limit(1512, c.requested);
        EXPECT_EQ(limit.requested(), c.sound);
        EXPECT_LE(limit.range().lower, limit.range().upper);
        EXPECT_FALSE(std::isnan(limit.maximum()));
        EXPECT_FALSE(std::isnan(limit.clamped(kNaN)));
    }
    const PanelWidthLimit inverted(1512, {800, 360});
    // In each case shown, isScreenLimited is true just when the maximum falls below the requested
    // upper bound. The inverted range's 800 does not, and the open range's 748 does.
    EXPECT_EQ(inverted.maximum(), 800);
    EXPECT_FALSE(inverted.isScreenLimited());
    EXPECT_EQ(inverted.clamped(100), 800);
    const PanelWidthLimit open(1512, {360, kInfinity});
    EXPECT_EQ(open.maximum(), 748);
    EXPECT_TRUE(open.isScreenLimited());
    // A NaN width clamps to the lower bound.
    EXPECT_EQ(PanelWidthLimit(1512, {360, 800}).clamped(kNaN), 360);
}

}  // namespace
}  // namespace corvane
