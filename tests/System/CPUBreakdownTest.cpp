/*
 * Checks how CPUBreakdown turns per-group CPU seconds into percents of the whole machine, names
 * and identifies its lines, folds lines into a capped count with a leftover line, picks the layout
 * for a given line count, and rounds percents for display. The helpers build app lines by name and
 * leftover lines, and `showing` wraps lines into a breakdown with a single fit. Most tests run a
 * table of cases through one call, including zero, negative, NaN and infinite inputs.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "SweepSupport.h"
#include "System/CPUBreakdown.h"

namespace corvane {
namespace {

using namespace corvane::testsupport;
using Line = CPUBreakdown::Line;
using Fit = CPUBreakdown::Fit;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

Line lineOf(const std::string& name, double share) { return Line{Line::Kind::Group{app(name)}, share}; }
Line leftover(double share) { return Line{Line::Kind::Leftover{}, share}; }

// The leftoverHoldsApps flag of this single fit decides which name the leftover line gets.
CPUBreakdown showing(double headline, std::vector<Line> lines, bool leftoverHoldsApps = false) {
    return CPUBreakdown{headline, {Fit{std::move(lines), leftoverHoldsApps}}};
}

TEST(CPUBreakdownTest, SharesArePercentOfTheWholeMachine) {
    const PerGroup seconds{
        {tool("a"), 3}, {tool("zero"), 0}, {tool("negative"), -1}, {tool("nan"), kNaN}, {tool("infinite"), kInfinity}};
    // 3 seconds over a 2-second window on 4 processors is 3 / (2 × 4) = 37.5 percent. The zero,
    // negative, NaN and infinite entries are left out of the result.
    EXPECT_EQ(CPUBreakdown::shares(seconds, 2, 4), (PerGroup{{tool("a"), 37.5}}));
    // A window or processor count that is zero, negative or NaN gives an empty result.
    for (const auto& [window, processors] :
         std::vector<std::pair<double, int>>{{0, 4}, {-2, 4}, {kNaN, 4}, {2, 0}, {2, -8}}) {
        SCOPED_TRACE(window);
        EXPECT_TRUE(CPUBreakdown::shares(seconds, window, processors).empty());
    }
}

TEST(CPUBreakdownTest, LinesAreNamedAndIdentified) {
    const Line editor = lineOf("Editor", 10);
    EXPECT_EQ(editor.id(), "app:Editor");
    EXPECT_FALSE(editor.isLeftover());
    EXPECT_EQ(leftover(5).id(), "leftover");
    EXPECT_TRUE(leftover(5).isLeftover());
    EXPECT_EQ(leftover(5).group(), nullptr);
    // Lines compare groups by kind and name only.
    EXPECT_EQ(editor, (Line{Line::Kind::Group{ProcessGroup{ProcessGroup::Kind::app, "Editor", "/elsewhere"}}, 10}));
    EXPECT_NE(editor, lineOf("Editor", 11));

    const CPUBreakdown background = showing(20, {editor, leftover(10)});
    EXPECT_EQ(background.name(editor), "Editor");
    EXPECT_EQ(background.name(leftover(10)), "macOS & background");
    EXPECT_EQ(showing(20, {editor, leftover(10)}, true).name(leftover(10)), "Everything else");

    // With no fits, the breakdown counts as empty and falls back to the plain leftover name.
    const CPUBreakdown none{50, {}};
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.leftoverHoldsApps());
    EXPECT_EQ(none.leftoverName(), "macOS & background");
}

TEST(CPUBreakdownTest, FoldDropsTheLowestLinesUntilTheyFitWithTheirLeftover) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        double headline;
        std::size_t maxLines;
        Fit expected;
    };
    const Line a = lineOf("A", 10), b = lineOf("B", 5), c = lineOf("C", 2);
    // Worked case: A, B and C sum to 17 under a headline of 40, leaving a leftover of 23. With 3
    // lines allowed, C joins the leftover as 25 and the fit is marked as holding apps. A rest of
    // exactly one point (31 − 30) needs a line of its own, so with one line allowed A is dropped
    // as well. A rest under a point (30.9 − 30) gets no line. Lines above the headline stay as
    // given.
    const Case cases[] = {
        {"room for all and the rest", {a, b, c}, 40, 4, {{a, b, c, leftover(23)}, false}},
        {"one dropped into the rest", {a, b, c}, 40, 3, {{a, b, leftover(25)}, true}},
        {"only the rest", {a, b, c}, 40, 1, {{}, true}},
        {"no rest needed", {lineOf("A", 25), lineOf("B", 25)}, 50, 2, {{lineOf("A", 25), lineOf("B", 25)}, false}},
        {"one line, rest under a point", {lineOf("A", 30)}, 30.9, 1, {{lineOf("A", 30)}, false}},
        {"one line, rest of a point", {lineOf("A", 30)}, 31, 1, {{}, true}},
        {"no lines: just the rest", {}, 12, 1, {{leftover(12)}, false}},
        {"no lines, under a point", {}, 0.5, 4, {{}, false}},
        {"lines above the headline", {lineOf("A", 30)}, 10, 1, {{lineOf("A", 30)}, false}},
        {"NaN headline", {lineOf("A", 30)}, kNaN, 2, {{lineOf("A", 30)}, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPUBreakdown::fold(c.lines, c.headline, c.maxLines), c.expected);
    }
}

TEST(CPUBreakdownTest, FittedKeepsTheLayoutForThatManyLines) {
    // The fit at index k is the layout for k + 1 lines, so fits[1] serves fitted(2).
    const CPUBreakdown four{40,
                            {Fit{{}, true}, Fit{{lineOf("A", 10), leftover(30)}, true},
                             Fit{{lineOf("A", 10), lineOf("B", 5), leftover(25)}, false},
                             Fit{{lineOf("A", 10), lineOf("B", 5), lineOf("C", 2), leftover(23)}, false}}};
    EXPECT_EQ(four.fitted(2).lines(), four.fits[1].lines);
    EXPECT_EQ(four.fitted(2).headline, 40);
    EXPECT_EQ(four.fitted(2).leftoverName(), "Everything else");
    // A count at or beyond the number of fits returns the whole breakdown, and zero or a negative
    // count returns an empty one.
    EXPECT_EQ(four.fitted(4), four);
    EXPECT_EQ(four.fitted(9), four);
    for (int none : {0, -3}) {
        const CPUBreakdown cut = four.fitted(none);
        EXPECT_TRUE(cut.isEmpty());
        EXPECT_EQ(cut.leftoverName(), "macOS & background");
    }
}

TEST(CPUBreakdownTest, DisplayedPercentClampsAndRoundsHalvesAway) {
    // Halves round away from zero (12.5 gives 13), and results are clamped to 0..100, with NaN
    // giving 0.
    const std::pair<double, std::int64_t> cases[] = {{99.5, 100}, {0.4, 0},   {12.5, 13},      {150, 100},
                                                     {-3, 0},     {kNaN, 0},  {-kInfinity, 0}, {kInfinity, 100},
                                                     {0.5, 1},    {49.49, 49}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(CPUBreakdown::displayedPercent(value), expected);
    }
}

TEST(CPUBreakdownTest, DisplayedPercentsRaiseLargeFractionsTowardsTheHeadline) {
    struct Case {
        const char* name;
        double headline;
        std::vector<double> shares;
        std::vector<std::int64_t> expected;
    };
    // "one raised": the floors 20 + 10 + 2 make 32 against a displayed headline of 33, so one
    // point is handed out. It goes to the largest fraction that reaches a half, 0.7, so 10.7 shows
    // as 11. In "never taken away" the floors add up to 16 against a headline of 10, yet no share
    // is lowered.
    const Case cases[] = {
        {"one raised", 33.4, {20.6, 10.7, 2.1}, {20, 11, 2}},
        {"no fraction reaches a half", 30, {10.4, 10.4, 9.2}, {10, 10, 9}},
        {"equal fractions: lower index first", 21, {10.5, 10.5, 0.5}, {11, 10, 0}},
        {"never taken away", 10, {8.9, 8.9}, {8, 8}},
        {"NaN and negative count as 0", 10, {kNaN, -4, 9.6}, {0, 0, 10}},
        {"an infinite share counts as 0", 60, {kInfinity, 59.5}, {0, 60}},
        {"beyond any integer counts as 0", 60, {1e300, 59.5}, {0, 60}},
        {"huge shares leave nothing to raise", 100, {9e18, 9e18, 0.9}, {9000000000000000000, 9000000000000000000, 0}},
        {"NaN headline", kNaN, {0.7}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Line> lines;
        for (std::size_t i = 0; i < c.shares.size(); ++i) lines.push_back(lineOf("L" + std::to_string(i), c.shares[i]));
        EXPECT_EQ(showing(c.headline, lines).displayedPercents(), c.expected);
    }
    // A default breakdown has no lines, so it has no percents.
    EXPECT_TRUE(CPUBreakdown{}.displayedPercents().empty());
}

}  // namespace
}  // namespace corvane
