#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <optional>
#include <string>

#include "Island/NotchMetrics.h"

namespace corvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A screen 1512 wide and 982 tall at the origin, used by most cases.
const Rect kScreen{{0, 0}, {1512, 982}};

// Builds a top area of the given size at a fixed origin.
Rect area(double width, double height) { return Rect{{0, 950}, {width, height}}; }

TEST(NotchMetricsTest, NotchMeasuredBetweenTheTopAreas) {
    // 1512 less two areas of 663.5 leaves a notch 185 wide, and the taller area, 32, gives its
    // height.
    const NotchMetrics metrics = NotchMetrics::measured(kScreen, area(663.5, 32), area(663.5, 31), 32);
    EXPECT_EQ(metrics.notchWidth, 185);
    EXPECT_EQ(metrics.notchHeight, 32);
    EXPECT_EQ(metrics.safeAreaTop, 32);
    EXPECT_EQ(metrics.screenFrame, kScreen);
    EXPECT_FALSE(metrics.isStandIn);
    EXPECT_TRUE(metrics.hasNotch());
    // A real notch passes through island untouched, whatever the menu bar height.
    EXPECT_EQ(NotchMetrics::island(metrics, 24), metrics);
}

TEST(NotchMetricsTest, OddTopAreasGiveNoNotch) {
    struct Case {
        const char* name;
        Rect screen;
        std::optional<Rect> left, right;
        double width, height;
    };
    // A width at or below zero is reported as 0, and a missing area gives neither width nor
    // height. A NaN height falls back to the other area. The height is kept even when the width
    // comes out zero.
    const Case cases[] = {
        {"areas wider than the screen", kScreen, area(800, 32), area(800, 32), 0, 32},
        {"areas exactly the screen", kScreen, area(756, 32), area(756, 32), 0, 32},
        {"left area missing", kScreen, std::nullopt, area(663.5, 32), 0, 0},
        {"right area missing", kScreen, area(663.5, 32), std::nullopt, 0, 0},
        {"both missing", kScreen, std::nullopt, std::nullopt, 0, 0},
        {"zero-height areas", kScreen, area(663.5, 0), area(663.5, 0), 185, 0},
        {"negative sizes read as absolute", Rect{{1512, 982}, {-1512, -982}}, area(-663.5, -32), area(663.5, 31), 185,
         32},
        {"a height that is not a number", kScreen, area(663.5, kNaN), area(663.5, 30), 185, 30},
        {"sizes that are not numbers", kScreen, area(kNaN, kNaN), area(663.5, kNaN), 0, 0},
        {"a screen that is not a number", Rect{{0, 0}, {kNaN, kNaN}}, area(1, 1), area(1, 1), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NotchMetrics metrics = NotchMetrics::measured(c.screen, c.left, c.right, 0);
        EXPECT_EQ(metrics.notchWidth, c.width);
        EXPECT_EQ(metrics.notchHeight, c.height);
        // hasNotch needs both dimensions positive.
        EXPECT_EQ(metrics.hasNotch(), c.width > 0 && c.height > 0);
    }
}

TEST(NotchMetricsTest, VirtualCutoutStandsInWithoutANotch) {
    const NotchMetrics flat = NotchMetrics::measured(kScreen, std::nullopt, std::nullopt, 0);
    EXPECT_FALSE(flat.hasNotch());
    struct Case {
        double menuBarHeight;
        double height;
    };
    for (const Case& c : {Case{24, 24}, Case{0, 24}, Case{-3, 24}, Case{kNaN, 24}, Case{37, 37}}) {
        SCOPED_TRACE(c.menuBarHeight);
        const NotchMetrics island = NotchMetrics::island(flat, c.menuBarHeight);
        EXPECT_EQ(island, (NotchMetrics{kScreen, c.height, 185, 0, true}));
        EXPECT_FALSE(island.hasNotch());
        // Metrics that already stand in are rebuilt from the menu bar given.
        EXPECT_EQ(NotchMetrics::island(NotchMetrics::island(flat, 50), c.menuBarHeight), island);
    }
    // A stand-in never counts as a notch, whatever its size.
    EXPECT_FALSE((NotchMetrics{kScreen, 32, 185, 0, true}.hasNotch()));
}

TEST(NotchMetricsTest, ContentBudgets) {
    const NotchMetrics metrics{kScreen, 32, 185, 32, false};
    // 982 high, less the 32 of clearance and the 10 and 8 passed in, leaves 932. The full-bleed
    // budget skips the clearance and gives 964.
    EXPECT_EQ(metrics.contentBudget(10, 8), 932);
    EXPECT_EQ(metrics.fullBleedContentBudget(10, 8), 964);
    // Budgets never go below zero, and a NaN margin yields zero as well.
    EXPECT_EQ(metrics.contentBudget(2000, 8), 0);
    EXPECT_EQ(metrics.fullBleedContentBudget(0, 2000), 0);
    EXPECT_EQ(metrics.contentBudget(kNaN, 8), 0);
    EXPECT_EQ(metrics.fullBleedContentBudget(10, kNaN), 0);
    EXPECT_EQ(metrics.hostPanelHeight(), 982);
    EXPECT_EQ(metrics.foreignTopInset(), 32);
    EXPECT_EQ(metrics.totalClearance(), 32);
    // A frame with a negative height is measured by its absolute height, so the budgets match the
    // upright frame.
    const NotchMetrics flipped{Rect{{0, 982}, {1512, -982}}, 32, 185, 32, false};
    EXPECT_EQ(flipped.contentBudget(10, 8), 932);
    EXPECT_EQ(flipped.hostPanelHeight(), 982);
}

TEST(NotchMetricsTest, DebugSummary) {
    const NotchMetrics metrics{kScreen, 32, 185, 32, false};
    // Every value is printed with one decimal. Here foreignInset and total both follow the
    // 32-point notch.
    EXPECT_EQ(metrics.debugSummary(),
              "screen=1512.0×982.0 notch=185.0×32.0 safeAreaTop=32.0 foreignInset=32.0 total=32.0 "
              "hostPanelHeight=982.0");
    // Sizes print as absolute values, NaN prints as nan, and 24.25 prints as 24.2.
    const NotchMetrics odd{Rect{{0, 0}, {-1512.26, 0.05}}, 24.25, 185, kNaN, true};
    EXPECT_EQ(odd.debugSummary(),
              "screen=1512.3×0.1 notch=185.0×24.2 safeAreaTop=nan foreignInset=24.2 total=24.2 hostPanelHeight=0.1");
}

TEST(NotchMetricsTest, DebugSummaryIgnoresTheProcessLocale) {
    // A locale that writes a decimal comma, when the machine has one.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const std::string summary = NotchMetrics{kScreen, 32.5, 185, 0, false}.debugSummary();
    // The locale is restored right after the one call under test, so nothing else in the process
    // runs with the decimal-comma setting.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(summary,
              "screen=1512.0×982.0 notch=185.0×32.5 safeAreaTop=0.0 foreignInset=32.5 total=32.5 "
              "hostPanelHeight=982.0");
    // Where the locale is missing, the check still runs but proves nothing about commas, and the
    // log says so.
    if (!switched) GTEST_LOG_(INFO) << "no German locale here; checked in the process's locale only";
}

}  // namespace
}  // namespace corvane
