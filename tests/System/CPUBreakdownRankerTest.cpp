#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "SweepSupport.h"
#include "System/CPUBreakdownRanker.h"

namespace corvane {
namespace {

using namespace corvane::testsupport;
using Line = CPUBreakdown::Line;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

Line lineOf(const ProcessGroup& group, double share) { return Line{Line::Kind::Group{group}, share}; }

std::vector<std::string> idsOf(const std::vector<Line>& lines) {
    std::vector<std::string> ids;
    for (const Line& line : lines) ids.push_back(line.id());
    return ids;
}

// The lines of a fit as "id share" texts, for readable failures.
std::vector<std::string> shown(const CPUBreakdown::Fit& fit) {
    std::vector<std::string> texts;
    for (const Line& line : fit.lines) texts.push_back(line.id() + " " + std::to_string(line.share));
    return texts;
}

TEST(CPUBreakdownRankerTest, ANaNHeadlineShowsNothing) {
    CPUBreakdownRanker ranker;
    const CPUBreakdown breakdown = ranker.rank({{app("A"), 40}, {app("B"), 5}}, kNaN);
    EXPECT_EQ(breakdown.headline, 0);
    EXPECT_TRUE(breakdown.isEmpty());
    ASSERT_EQ(breakdown.fits.size(), 4u);
    for (const auto& fit : breakdown.fits) EXPECT_EQ(fit, (CPUBreakdown::Fit{{}, false}));
    EXPECT_TRUE(ranker.candidateOrder.empty());
}

TEST(CPUBreakdownRankerTest, SharesAboveTheHeadlineAreScaledDown) {
    CPUBreakdownRanker ranker;
    const CPUBreakdown breakdown = ranker.rank({{app("A"), 30}, {app("B"), 30}}, 50);
    ASSERT_EQ(breakdown.fits.size(), 4u);
    EXPECT_EQ(breakdown.fits[0], (CPUBreakdown::Fit{{}, true}));
    for (std::size_t k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(breakdown.fits[k].lines.size(), 2u);
        EXPECT_DOUBLE_EQ(breakdown.fits[k].lines[0].share, 25);
        EXPECT_DOUBLE_EQ(breakdown.fits[k].lines[1].share, 25);
        EXPECT_EQ(idsOf(breakdown.fits[k].lines), (std::vector<std::string>{"app:A", "app:B"}));
        EXPECT_FALSE(breakdown.fits[k].leftoverHoldsApps);
    }
    EXPECT_EQ(ranker.heldApps, (std::vector<bool>{true, false, false, false}));
}

TEST(CPUBreakdownRankerTest, AFourthCandidateMakesEveryLeftoverEverythingElse) {
    CPUBreakdownRanker ranker;
    const PerGroup shares{{app("A"), 10},  {app("B"), 5},    {app("C"), 2},  {app("D"), 1.5},
                          {app("E"), 0.5}, {app("F"), kNaN}, {app("G"), -3}, {app("H"), kInfinity}};
    const CPUBreakdown breakdown = ranker.rank(shares, 40);
    EXPECT_EQ(ranker.candidateOrder, (std::vector<std::string>{"app:A", "app:B", "app:C", "app:D"}));
    EXPECT_EQ(shown(breakdown.fits[3]),
              (std::vector<std::string>{"app:A 10.000000", "app:B 5.000000", "app:C 2.000000", "leftover 23.000000"}));
    EXPECT_EQ(shown(breakdown.fits[2]),
              (std::vector<std::string>{"app:A 10.000000", "app:B 5.000000", "leftover 25.000000"}));
    for (const auto& fit : breakdown.fits) EXPECT_TRUE(fit.leftoverHoldsApps);
    EXPECT_EQ(breakdown.leftoverName(), "Everything else");
    EXPECT_EQ(breakdown.name(breakdown.lines().back()), "Everything else");
}

TEST(CPUBreakdownRankerTest, StableOrderKeepsThePreviousOrderWithinTheHysteresis) {
    const ProcessGroup a = app("A"), b = app("B");
    const std::vector<std::string> previous{"app:B", "app:A"};
    EXPECT_EQ(idsOf(CPUBreakdownRanker::stableOrder({lineOf(a, 10.5), lineOf(b, 10)}, previous)),
              (std::vector<std::string>{"app:B", "app:A"}));
    // Exactly one point below the leader is not near.
    EXPECT_EQ(idsOf(CPUBreakdownRanker::stableOrder({lineOf(a, 11), lineOf(b, 10)}, previous)),
              (std::vector<std::string>{"app:A", "app:B"}));
    // Without a place, the larger share leads; then lower-cased names, then ids.
    EXPECT_EQ(
        idsOf(CPUBreakdownRanker::stableOrder(
            {lineOf(app("beta"), 5), lineOf(app("Alpha"), 5), lineOf(tool("alpha"), 5), lineOf(app("Zed"), 5.5)}, {})),
        (std::vector<std::string>{"app:Zed", "app:Alpha", "program:alpha", "app:beta"}));
    // A placed line goes before an unplaced one near it; the leftover line's name is empty text.
    EXPECT_EQ(idsOf(CPUBreakdownRanker::stableOrder({lineOf(a, 5), Line{Line::Kind::Leftover{}, 5}, lineOf(b, 5.5)},
                                                    {"app:A"})),
              (std::vector<std::string>{"app:A", "app:B", "leftover"}));
}

TEST(CPUBreakdownRankerTest, PrecedesComparesPlaceThenShareThenNameThenId) {
    const std::unordered_map<std::string, std::size_t> place{{"app:B", 0}};
    EXPECT_TRUE(CPUBreakdownRanker::precedes(lineOf(app("B"), 1), lineOf(app("A"), 50), place));
    EXPECT_FALSE(CPUBreakdownRanker::precedes(lineOf(app("A"), 50), lineOf(app("B"), 1), place));
    EXPECT_TRUE(CPUBreakdownRanker::precedes(lineOf(app("A"), 6), lineOf(app("C"), 5), place));
    EXPECT_TRUE(CPUBreakdownRanker::precedes(lineOf(app("a"), 5), lineOf(app("C"), 5), place));
    EXPECT_FALSE(CPUBreakdownRanker::precedes(lineOf(app("Ärger"), 5), lineOf(app("Zorn"), 5),
                                              {}));  // code points, not a locale
    EXPECT_TRUE(CPUBreakdownRanker::precedes(lineOf(app("Émile"), 5), lineOf(app("émile"), 5), {}));  // ids: É < é
    EXPECT_FALSE(CPUBreakdownRanker::precedes(lineOf(app("A"), 5), lineOf(app("A"), 5), {}));
}

TEST(CPUBreakdownRankerTest, StableOrderNeverFailsOnSharesThatAreNotFinite) {
    const std::vector<Line> lines{lineOf(app("nan"), kNaN),       lineOf(app("low"), 3),
                                  lineOf(app("inf"), kInfinity),  lineOf(app("inf2"), kInfinity),
                                  lineOf(app("neg"), -kInfinity), lineOf(app("nan2"), kNaN)};
    EXPECT_EQ(idsOf(CPUBreakdownRanker::stableOrder(lines, {})),
              (std::vector<std::string>{"app:inf", "app:inf2", "app:low", "app:nan", "app:nan2", "app:neg"}));
    EXPECT_EQ(idsOf(CPUBreakdownRanker::stableOrder(lines, {"app:nan2", "app:low"})),
              (std::vector<std::string>{"app:inf", "app:inf2", "app:low", "app:nan2", "app:nan", "app:neg"}));
}

// The widget over a sequence of windows: a leader that changes only beyond the hysteresis, and
// a leftover line that keeps the name "Everything else" once it held applications, until the
// ranker forgets.
TEST(CPUBreakdownRankerTest, ASequenceOfWindowsStaysCalm) {
    const ProcessGroup editor = app("Editor"), browser = app("Browser"), build = tool("make"),
                       spotlight = ProcessGroup::spotlight();
    CPUBreakdownRanker ranker;

    // 1: Editor leads.
    CPUBreakdown w = ranker.rank({{editor, 20}, {browser, 10}}, 40);
    EXPECT_EQ(idsOf(w.lines()), (std::vector<std::string>{"app:Editor", "app:Browser", "leftover"}));
    EXPECT_EQ(w.leftoverName(), "macOS & background");

    // 2: Browser within one point above: Editor keeps its place.
    w = ranker.rank({{editor, 15}, {browser, 15.9}}, 40);
    EXPECT_EQ(idsOf(w.lines()), (std::vector<std::string>{"app:Editor", "app:Browser", "leftover"}));

    // 3: Browser exactly one point above: it leads.
    w = ranker.rank({{editor, 15}, {browser, 16}}, 40);
    EXPECT_EQ(idsOf(w.lines()), (std::vector<std::string>{"app:Browser", "app:Editor", "leftover"}));

    // 4: four candidates: the fourth is hidden in the leftover line of every fit.
    w = ranker.rank({{editor, 10}, {browser, 12}, {build, 5}, {spotlight, 2}}, 40);
    EXPECT_EQ(idsOf(w.lines()), (std::vector<std::string>{"app:Browser", "app:Editor", "program:make", "leftover"}));
    EXPECT_EQ(w.leftoverName(), "Everything else");
    EXPECT_EQ(ranker.heldApps, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(ranker.candidateOrder.back(), "system:Spotlight");

    // 5: nothing hidden any more, yet the name stays.
    w = ranker.rank({{editor, 10}}, 30);
    EXPECT_EQ(idsOf(w.lines()), (std::vector<std::string>{"app:Editor", "leftover"}));
    EXPECT_EQ(w.leftoverName(), "Everything else");
    EXPECT_EQ(ranker.candidateOrder, (std::vector<std::string>{"app:Editor"}));

    // 6: forgotten: the plain name, and no memory of the order.
    ranker.forget();
    EXPECT_EQ(ranker, CPUBreakdownRanker{});
    w = ranker.rank({{editor, 10}}, 30);
    EXPECT_EQ(w.leftoverName(), "macOS & background");
    EXPECT_EQ(w.displayedPercents(), (std::vector<std::int64_t>{10, 20}));
    EXPECT_EQ(CPUBreakdown::displayedPercent(w.headline), 30);
}

TEST(CPUBreakdownRankerTest, HeldAppsIsStickyPerFit) {
    CPUBreakdownRanker ranker;
    // Two lines that need a leftover: only the fits for one and two lines drop something.
    ranker.rank({{app("A"), 20}, {app("B"), 10}}, 40);
    EXPECT_EQ(ranker.heldApps, (std::vector<bool>{true, true, false, false}));
    // One line that needs no leftover drops nothing anywhere, but the first two fits remember.
    const CPUBreakdown w = ranker.rank({{app("A"), 40}}, 40);
    EXPECT_EQ(ranker.heldApps, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(w.fitted(2).leftoverName(), "Everything else");
    EXPECT_EQ(w.fitted(3).leftoverName(), "macOS & background");
    EXPECT_EQ(w.fits[1].lines, (std::vector<Line>{lineOf(app("A"), 40)}));
}

TEST(CPUBreakdownRankerTest, AnOverflowingSumScalesEverythingAway) {
    CPUBreakdownRanker ranker;
    const CPUBreakdown w = ranker.rank({{app("A"), 1e308}, {app("B"), 1e308}}, 50);
    EXPECT_EQ(w.headline, 50);
    EXPECT_EQ(idsOf(w.lines()), (std::vector<std::string>{"leftover"}));
}

}  // namespace
}  // namespace corvane
