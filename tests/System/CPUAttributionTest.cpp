#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "SweepSupport.h"
#include "System/CPUAttribution.h"

namespace corvane {
namespace {

using namespace corvane::testsupport;
using Reading = ProcessRecord::Reading;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

const ProcessGroup kShell = tool("zsh");
const ProcessGroup kTerminal = app("Terminal");
const ProcessGroup kBuild = tool("make");

PerGroup secondsOf(const ProcessSweep& from, const ProcessSweep& to) {
    return CPUAttribution::attribute(from, to).seconds;
}

TEST(CPUAttributionTest, AWindowThatIsNotPositiveGivesNothing) {
    const ProcessSweep busy{10, {record(1, 0, kShell, read(50))}};
    for (double later : {10.0, 9.0, kNaN, -kInfinity}) {
        SCOPED_TRACE(later);
        const ProcessSweep after{later, {record(1, 0, kShell, read(90))}};
        const CPUAttribution::Result result = CPUAttribution::attribute(busy, after);
        EXPECT_TRUE(result.seconds.empty());
        EXPECT_EQ(result.window, 0);
    }
    const ProcessSweep nanEarlier{kNaN, {}};
    EXPECT_EQ(CPUAttribution::attribute(nanEarlier, busy).window, 0);
    EXPECT_EQ(CPUAttribution::attribute(ProcessSweep{2, {}}, ProcessSweep{5, {}}), (CPUAttribution::Result{{}, 3}));
}

TEST(CPUAttributionTest, ALivingProcessAddsItsGrowth) {
    const ProcessSweep before{0, {record(7, 1, kShell, read(10, 3))}};
    const ProcessSweep after{2, {record(7, 1, kShell, read(12.5, 3))}};
    EXPECT_EQ(secondsOf(before, after), (PerGroup{{kShell, 2.5}}));
}

// A parent (own 20, reaped 10) whose child used 4 seconds by the earlier sweep (own 3, reaped at
// the sweep's end 1) and then ended, its whole time reaped by the parent.
struct EndedChild {
    Reading childReading = read(3, 0.5, 1.0);
    bool folded = false;
};

PerGroup parentAfterChildEnded(const EndedChild& child, Reading parentLater = read(21, 16)) {
    const ProcessSweep before{
        0, {record(100, 1, kTerminal, read(20, 10)), record(200, 100, kBuild, child.childReading, 1, child.folded)}};
    const ProcessSweep after{3, {record(100, 1, kTerminal, std::move(parentLater))}};
    return secondsOf(before, after);
}

TEST(CPUAttributionTest, AnEndedChildsTimeGoesToItsParentLessWhatWasCounted) {
    EXPECT_EQ(parentAfterChildEnded({}), (PerGroup{{kTerminal, 1 + 2}}));
    EXPECT_EQ(parentAfterChildEnded({read(3, 0.5, 1.0), true}), (PerGroup{{kTerminal, 1 + 6}}));
    EXPECT_EQ(parentAfterChildEnded({Reading::Unreadable{}}), (PerGroup{{kTerminal, 1}}));
    EXPECT_EQ(parentAfterChildEnded({Reading::Vanished{}}), (PerGroup{{kTerminal, 1 + 6}}));
    // A credit larger than the growth leaves nothing negative behind.
    EXPECT_EQ(parentAfterChildEnded({read(30, 0)}), (PerGroup{{kTerminal, 1}}));
}

TEST(CPUAttributionTest, AChildThatVanishedInTheLaterSweepIsGoneToo) {
    const ProcessSweep before{0, {record(100, 1, kTerminal, read(20, 10)), record(200, 100, kBuild, read(3, 0, 1))}};
    const ProcessSweep after{3,
                             {record(100, 1, kTerminal, read(20, 16)), record(200, 100, kBuild, Reading::Vanished{})}};
    EXPECT_EQ(secondsOf(before, after), (PerGroup{{kTerminal, 2}}));
}

TEST(CPUAttributionTest, AnUnreadableLaterRecordIsNotGoneAndStillInherits) {
    // The child is unreadable now: not gone, so no credit; the parent still counts its growth.
    const ProcessSweep before{0, {record(100, 1, kTerminal, read(20, 10)), record(200, 100, kBuild, read(3, 0, 1))}};
    const ProcessSweep unreadableChild{
        3, {record(100, 1, kTerminal, read(20, 16)), record(200, 100, kBuild, Reading::Unreadable{})}};
    EXPECT_EQ(secondsOf(before, unreadableChild), (PerGroup{{kTerminal, 6}}));

    // An unreadable (or group-less) parent is an heir that counts nothing.
    const ProcessSweep unreadableParent{3, {record(100, 1, kTerminal, Reading::Unreadable{})}};
    EXPECT_TRUE(secondsOf(before, unreadableParent).empty());
    const ProcessSweep grouplessParent{3, {record(100, 1, std::nullopt, read(25, 16))}};
    EXPECT_TRUE(secondsOf(before, grouplessParent).empty());

    // The grandparent is no heir while the unreadable parent lives.
    const ProcessSweep chain{0,
                             {record(1, 0, kShell, read(1, 0)), record(100, 1, kTerminal, read(20, 10)),
                              record(200, 100, kBuild, read(3, 0, 1))}};
    const ProcessSweep chainAfter{3,
                                  {record(1, 0, kShell, read(1, 6)), record(100, 1, kTerminal, Reading::Unreadable{})}};
    EXPECT_EQ(secondsOf(chain, chainAfter), (PerGroup{{kShell, 6}}));
}

TEST(CPUAttributionTest, AnEndedChildOfAnEndedParentCreditsTheGrandparent) {
    const ProcessSweep before{0,
                              {record(1, 0, kShell, read(5, 0)), record(100, 1, kTerminal, read(2, 0)),
                               record(200, 100, kBuild, read(3, 0, 1))}};
    // The child ended (reaped by its parent: 4 + 2 more), then the parent (own 2 + 1 more).
    const ProcessSweep after{4, {record(1, 0, kShell, read(5, 3 + 6))}};
    EXPECT_EQ(secondsOf(before, after), (PerGroup{{kShell, 1 + 2}}));
}

TEST(CPUAttributionTest, TheHeirIsAtMostTheSixtyFourthAncestor) {
    // A root that lives on above a chain of processes that all ended; the deepest one has
    // `gone` ended ancestors above it.
    for (int gone : {62, 63, 64, 65}) {
        SCOPED_TRACE(gone);
        ProcessSweep before{0, {record(1, 0, kShell, read(0, 0))}};
        for (std::int32_t pid = 2; pid <= gone + 2; ++pid)
            before.records.push_back(record(pid, pid - 1, kBuild, read(0)));
        before.records.back().reading = read(5, 0, 5);  // only the deepest had used time: 10 seconds
        // Everything reaped into the root: the deepest one's 10 and 1 more.
        const ProcessSweep after{1, {record(1, 0, kShell, read(0, 11))}};
        // Within reach, the root is credited the 10 seconds already counted; beyond, it is not.
        EXPECT_EQ(secondsOf(before, after), (PerGroup{{kShell, gone < 64 ? 1.0 : 11.0}}));
    }
}

TEST(CPUAttributionTest, AReusedPidIsAnEndedProcessAndANewOne) {
    const ProcessSweep before{10, {record(1, 0, kShell, read(0, 0)), record(50, 1, kBuild, read(4, 0), 111)}};
    struct Case {
        double startedAt;
        double expectedBuild;
    };
    for (const Case& c : {Case{10, 7}, Case{12, 7}, Case{9.5, 0}}) {
        SCOPED_TRACE(c.startedAt);
        const ProcessSweep after{
            20,
            {record(1, 0, kShell, read(0, 4 + 2)), record(50, 1, kBuild, read(5, 2, std::nullopt, c.startedAt), 222)}};
        PerGroup expected{{kShell, 2}};
        if (c.expectedBuild > 0) expected[kBuild] = c.expectedBuild;
        EXPECT_EQ(secondsOf(before, after), expected);
    }
}

TEST(CPUAttributionTest, EarlierReadingsThatCannotBeComparedCountNothing) {
    const ProcessSweep before{
        0, {record(10, 1, kShell, Reading::Unreadable{}), record(11, 1, kBuild, Reading::Vanished{})}};
    const ProcessSweep after{5, {record(10, 1, kShell, read(9, 9)), record(11, 1, kBuild, read(9, 9))}};
    EXPECT_TRUE(secondsOf(before, after).empty());
}

TEST(CPUAttributionTest, NegativeAndNaNDifferencesCountAsZero) {
    const ProcessSweep before{0,
                              {record(10, 1, kShell, read(10, 10)), record(11, 1, kBuild, read(kNaN, 0)),
                               record(12, 1, kTerminal, read(1, 0))}};
    const ProcessSweep after{
        5,
        {record(10, 1, kShell, read(8, 4)), record(11, 1, kBuild, read(3, kNaN)),
         record(12, 1, kTerminal, read(kInfinity, 0)), record(13, 1, tool("new"), read(kNaN, -4, std::nullopt, 1))}};
    // Only the infinite reading is positive; it is left for the shares to drop.
    EXPECT_EQ(secondsOf(before, after), (PerGroup{{kTerminal, kInfinity}}));
}

TEST(CPUAttributionTest, TheFirstRecordOfAnIdentityDecides) {
    const ProcessSweep before{
        0,
        {record(10, 1, kShell, read(1, 0)), record(10, 1, kShell, read(100, 0)), record(1, 0, kTerminal, read(0, 0)),
         record(20, 1, kBuild, read(2, 0)), record(20, 1, kBuild, read(2, 0))}};
    // Identity 10: counted once, against its first earlier record; identity 20 ended and credits
    // its parent once; the later duplicate of 1 (with a huge growth) is ignored.
    const ProcessSweep after{5,
                             {record(10, 1, kShell, Reading::Unreadable{}), record(10, 1, kShell, read(3, 0)),
                              record(1, 0, kTerminal, read(0, 2 + 1)), record(1, 0, kTerminal, read(0, 500))}};
    EXPECT_EQ(secondsOf(before, after), (PerGroup{{kTerminal, 1}}));

    const ProcessSweep readFirst{5, {record(10, 1, kShell, read(3, 0)), record(10, 1, kShell, Reading::Unreadable{})}};
    EXPECT_EQ(secondsOf(before, readFirst), (PerGroup{{kShell, 2}}));
}

TEST(CPUAttributionTest, ADuplicateListedRightAfterAMatchIsNeverTakenForTheFirst) {
    // Both sweeps mostly list processes in one order; the earlier record that follows a match
    // here is a later duplicate of the identity looked up next.
    const ProcessSweep before{
        0, {record(10, 1, kShell, read(1, 0)), record(20, 1, kBuild, read(5, 0)), record(10, 1, kShell, read(100, 0))}};
    const ProcessSweep after{5, {record(20, 1, kBuild, read(6, 0)), record(10, 1, kShell, read(3, 0))}};
    EXPECT_EQ(secondsOf(before, after), (PerGroup{{kBuild, 1}, {kShell, 2}}));
}

TEST(CPUAttributionTest, ParentCyclesAndSelfParentsFindNoHeir) {
    const ProcessSweep before{0,
                              {record(10, 11, kShell, read(1, 0)), record(11, 10, kShell, read(1, 0)),
                               record(12, 12, kBuild, read(1, 0)), record(13, 12, kBuild, read(1, 0))}};
    const ProcessSweep after{5, {record(12, 12, kBuild, read(2, 1))}};
    // 13 ended under 12 (credit 1); 10 and 11 end in a cycle with no living member.
    EXPECT_EQ(secondsOf(before, after), (PerGroup{{kBuild, 1}}));
}

TEST(CPUAttributionTest, ProcessesOfOneGroupAddUpKeepingTheFirstBundlePath) {
    const ProcessGroup first{ProcessGroup::Kind::app, "Editor", "/Applications/Editor.app"};
    const ProcessGroup second{ProcessGroup::Kind::app, "Editor", "/Users/me/Editor.app"};
    const ProcessSweep before{0, {}};
    const ProcessSweep after{
        2, {record(10, 1, first, read(1, 0, std::nullopt, 0)), record(11, 1, second, read(2, 0.5, std::nullopt, 1))}};
    const PerGroup seconds = secondsOf(before, after);
    ASSERT_EQ(seconds.size(), 1u);
    EXPECT_EQ(seconds.begin()->second, 3.5);
    EXPECT_EQ(seconds.begin()->first.bundlePath, "/Applications/Editor.app");
}

}  // namespace
}  // namespace corvane
