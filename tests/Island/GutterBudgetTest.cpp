/*
 * Checks GutterBudget, which works out from a panel width, a notch width and a tightening the
 * centre reserved for the notch and the widths left beside it. layoutGutter() uses the tightened
 * centre, while clearGutter() and fits() use the full notch. widthNeeded() gives how wide the
 * panel must be for content of a given width on each side. NaN, negative and infinite inputs are
 * clamped so that no answer is NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Island/GutterBudget.h"

namespace corvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(GutterBudgetTest, GuttersBesideTheNotch) {
    // 185 − 20 = 165 is reserved, the layout gutter is (600 − 165) / 2 = 217.5, and the clear
    // gutter is (600 − 185) / 2 = 207.5.
    const GutterBudget budget(600, 185, 20);
    EXPECT_EQ(budget.reservedCentre(), 165);
    EXPECT_EQ(budget.layoutGutter(), 217.5);
    EXPECT_EQ(budget.clearGutter(), 207.5);
    EXPECT_TRUE(budget.fits(207.5));
    EXPECT_FALSE(budget.fits(208));
    // Content of 250 overruns the clear gutter by 42.5 on each side, so 600 + 2 × 42.5 = 685.
    // Content that fits needs only the panel already there.
    EXPECT_EQ(budget.widthNeeded(250), 685);
    EXPECT_EQ(budget.widthNeeded(100), 600);
    EXPECT_EQ(budget.widthNeeded(207.5), 600);
}

TEST(GutterBudgetTest, ANegativeTighteningActsAsNone) {
    // Both a negative and a NaN tightening become 0, so the whole notch is reserved.
    for (const double tightening : {-20.0, kNaN}) {
        SCOPED_TRACE(tightening);
        const GutterBudget budget(600, 185, tightening);
        EXPECT_EQ(budget.tightening(), 0);
        EXPECT_EQ(budget.reservedCentre(), 185);
        EXPECT_EQ(budget.layoutGutter(), 207.5);
        EXPECT_EQ(budget, GutterBudget(600, 185, 0));
    }
}

TEST(GutterBudgetTest, NeverNegative) {
    // A tightening past the notch reserves nothing, so the layout gutter is half the panel, 50.
    // The panel is narrower than the notch, so the clear gutter is 0, and content of 10 needs 100
    // + 2 × 10 = 120.
    const GutterBudget narrow(100, 185, 400);
    EXPECT_EQ(narrow.reservedCentre(), 0);
    EXPECT_EQ(narrow.layoutGutter(), 50);
    EXPECT_EQ(narrow.clearGutter(), 0);
    EXPECT_TRUE(narrow.fits(0));
    EXPECT_FALSE(narrow.fits(1));
    EXPECT_EQ(narrow.widthNeeded(10), 120);

    const GutterBudget unknown(kNaN, kNaN, 0);
    EXPECT_EQ(unknown.reservedCentre(), 0);
    EXPECT_EQ(unknown.layoutGutter(), 0);
    EXPECT_EQ(unknown.clearGutter(), 0);
    // NaN content never fits and asks for no more than the panel.
    EXPECT_FALSE(GutterBudget(600, 185, 20).fits(kNaN));
    EXPECT_EQ(GutterBudget(600, 185, 20).widthNeeded(kNaN), 600);
}

TEST(GutterBudgetTest, EveryAnswerIsANumber) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {kNaN, -inf, -50, 0, 185, 600, inf};
    for (const double panel : values) {
        for (const double notch : values) {
            for (const double tightening : values) {
                const GutterBudget budget(panel, notch, tightening);
                SCOPED_TRACE(testing::Message()
                             << "panel " << panel << ", notch " << notch << ", tightening " << tightening);
                EXPECT_FALSE(std::isnan(budget.reservedCentre()));
                EXPECT_FALSE(std::isnan(budget.layoutGutter()));
                EXPECT_FALSE(std::isnan(budget.clearGutter()));
                for (const double content : values) {
                    EXPECT_FALSE(std::isnan(budget.widthNeeded(content))) << "content " << content;
                }
            }
        }
    }

    // A panel width that is not a number counts as 0, as its gutters count it.
    EXPECT_EQ(GutterBudget(kNaN, 185, 20).widthNeeded(10), 20);
    // With the panel taken as 0 and a clear gutter of 0, content of 10 needs 2 × 10 = 20, as
    // above, and no content needs 0.
    EXPECT_EQ(GutterBudget(kNaN, 185, 20).widthNeeded(0), 0);
    EXPECT_EQ(GutterBudget(kNaN, 185, 20).widthNeeded(kNaN), 0);
    EXPECT_EQ(GutterBudget(kNaN, 185, 20).widthNeeded(inf), inf);
    // No panel is wide enough for infinite content; an infinite panel already holds it.
    EXPECT_EQ(GutterBudget(-inf, 185, 20).widthNeeded(inf), inf);
    // Even an infinite panel beside an infinite notch answers infinity here, not NaN.
    EXPECT_EQ(GutterBudget(inf, inf, 20).widthNeeded(inf), inf);
    EXPECT_EQ(GutterBudget(inf, 185, 20).widthNeeded(inf), inf);
}

}  // namespace
}  // namespace corvane
