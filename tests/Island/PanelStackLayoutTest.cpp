/*
 * Checks PanelStackLayout, which sums up what panels ask of the stack. Its fields, in order, are a
 * tab, a stack length, leading and trailing column lengths, a full-width yielding length and two
 * column yielding lengths. Blocks made by stacked, column and yielding are folded together with
 * merge. claimYielding moves the full-width yielding share into a column. yieldingRoom says how
 * far a yielding region of one tab may grow within a budget, rounded to 1/64.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Island/PanelStackLayout.h"

namespace corvane {
namespace {

using Layout = PanelStackLayout;
using Region = PanelStackLayout::Region;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PanelStackLayoutTest, BuildingBlocks) {
    // stacked sets only the tab and stack length. column fills the leading or trailing field and
    // ignores fullWidth. yielding fills the full-width yielding field.
    EXPECT_EQ(Layout::stacked(300, "A"), (Layout{"A", 300, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Layout::column(Region::leading, 120), (Layout{std::nullopt, 0, 120, 0, 0, 0, 0}));
    EXPECT_EQ(Layout::column(Region::trailing, 80), (Layout{std::nullopt, 0, 0, 80, 0, 0, 0}));
    EXPECT_EQ(Layout::column(Region::fullWidth, 50), Layout{});
    EXPECT_EQ(Layout::yielding(40), (Layout{std::nullopt, 0, 0, 0, 40, 0, 0}));
}

TEST(PanelStackLayoutTest, MergeKeepsTheFirstTabTakesMaximaAndAddsYielding) {
    Layout layout;
    // The first tab merged in is kept, and later tabs do not replace it.
    layout.merge(Layout::stacked(300, "A"));
    EXPECT_EQ(layout.tab, "A");
    EXPECT_EQ(layout.stack, 300);
    // Stack lengths take the larger value, so 200 leaves 300.
    layout.merge(Layout::stacked(200, "B"));
    EXPECT_EQ(layout.tab, "A");
    EXPECT_EQ(layout.stack, 300);
    layout.merge(Layout::yielding(40));
    // Yielding lengths add up, so two 40s give 80. The column yielding fields add the same way: 5
    // + 5 and 6 + 6.
    layout.merge(Layout::yielding(40));
    EXPECT_EQ(layout.yieldingFullWidth, 80);
    // Column lengths take the maximum, so 120 beats 90, and 70 fills trailing.
    layout.merge(Layout::column(Region::leading, 120));
    layout.merge(Layout::column(Region::leading, 90));
    layout.merge(Layout{std::nullopt, 0, 0, 70, 0, 5, 6});
    layout.merge(Layout{std::nullopt, 0, 0, 0, 0, 5, 6});
    EXPECT_EQ(layout, (Layout{"A", 300, 120, 70, 80, 10, 12}));
}

TEST(PanelStackLayoutTest, ClaimYieldingMovesItIntoAColumn) {
    Layout layout{"A", 300, 0, 0, 80, 10, 12};
    // Claiming for fullWidth changes nothing.
    layout.claimYielding(Region::fullWidth);
    EXPECT_EQ(layout, (Layout{"A", 300, 0, 0, 80, 10, 12}));
    // Claiming for leading moves all 80 into the leading yielding field, 10 + 80 = 90, and zeroes
    // the full-width share.
    layout.claimYielding(Region::leading);
    EXPECT_EQ(layout, (Layout{"A", 300, 0, 0, 0, 90, 12}));
    layout.merge(Layout::yielding(8));
    // A later 8 claimed for trailing adds to 12, giving 20.
    layout.claimYielding(Region::trailing);
    EXPECT_EQ(layout, (Layout{"A", 300, 0, 0, 0, 90, 20}));
}

TEST(PanelStackLayoutTest, RoomIsUnconstrainedForAnotherTabOrNoStack) {
    const Layout layout{"A", 500, 300, 200, 200, 100, 0};
    // Room is unbounded for another tab, for no tab at all, and when the stack length is zero,
    // negative or NaN.
    EXPECT_EQ(layout.yieldingRoom(Region::fullWidth, 400, "B"), kInfinity);
    EXPECT_EQ((Layout{std::nullopt, 500, 0, 0, 200, 0, 0}.yieldingRoom(Region::fullWidth, 400, "A")), kInfinity);
    EXPECT_EQ((Layout{"A", 0, 0, 0, 200, 0, 0}.yieldingRoom(Region::fullWidth, 400, "A")), kInfinity);
    EXPECT_EQ((Layout{"A", -5, 0, 0, 200, 0, 0}.yieldingRoom(Region::fullWidth, 400, "A")), kInfinity);
    EXPECT_EQ((Layout{"A", kNaN, 0, 0, 200, 0, 0}.yieldingRoom(Region::fullWidth, 400, "A")), kInfinity);
}

TEST(PanelStackLayoutTest, RoomOfAYieldingRegion) {
    struct Case {
        const char* name;
        Layout layout;
        Region region;
        double budget;
        double room;
    };
    // For fullWidth the expected values fit the budget less the part of the stack that does not
    // yield, never below zero: 400 − (500 − 200) = 100. With 200 yielding against a stack of 100,
    // nothing is fixed and all 250 is room. The column cases also weigh the column lengths, and a
    // longer other column can lift the room above the budget.
    const Case cases[] = {
        {"full width", {"A", 500, 0, 0, 200, 0, 0}, Region::fullWidth, 400, 100},
        {"full width, never negative", {"A", 500, 0, 0, 200, 0, 0}, Region::fullWidth, 250, 0},
        {"full width, more yielding than stack", {"A", 100, 0, 0, 200, 0, 0}, Region::fullWidth, 250, 250},
        {"leading column at its floor", {"A", 500, 300, 200, 0, 100, 0}, Region::leading, 400, 0},
        {"leading column with room", {"A", 500, 300, 200, 0, 100, 0}, Region::leading, 700, 300},
        {"trailing column", {"A", 500, 300, 200, 0, 0, 50}, Region::trailing, 700, 350},
        {"columns above the stack", {"A", 100, 300, 200, 0, 100, 0}, Region::leading, 250, 50},
        {"base raised to the other column", {"A", 500, 100, 400, 0, 0, 0}, Region::leading, 150, 300},
        {"rounded down to 1/64", {"A", 100, 0, 0, 0, 0, 0}, Region::fullWidth, 200.0078, 100.0},
        {"rounded up to 1/64", {"A", 100, 0, 0, 0, 0, 0}, Region::fullWidth, 200.0079, 100.015625},
        {"half a 1/64 away from zero", {"A", 100, 0, 0, 0, 0, 0}, Region::fullWidth, 100 + 1.0 / 128, 1.0 / 64},
        {"budget not a number", {"A", 500, 0, 0, 200, 0, 0}, Region::fullWidth, kNaN, 0},
        {"infinite budget", {"A", 500, 0, 0, 200, 0, 0}, Region::fullWidth, kInfinity, kInfinity},
    };
    // Room is rounded to the nearest 1/64, with halves away from zero. 100.0078 lies below half a
    // step and rounds down, while 100.0079 lies above it and rounds up to 100.015625. A NaN budget
    // gives 0, and an infinite one stays infinite.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.layout.yieldingRoom(c.region, c.budget, "A"), c.room);
    }
}

}  // namespace
}  // namespace corvane
