/*
 * Checks LivenessTracker, which counts, per session id, the consecutive updates in which a session
 * was observed not alive. A session is reported dead once its count reaches strikesToDeath. run
 * feeds a sequence of observation maps to one copy of the tracker and compares each returned list.
 */
#include <gtest/gtest.h>

#include "Sessions/LivenessTracker.h"

namespace corvane {
namespace {

using Ids = std::vector<std::string>;

// One update per row: the observations given and the sessions reported dead.
struct Check {
    std::map<std::string, bool> observations;
    Ids dead;
};

void run(LivenessTracker tracker, const std::vector<Check>& checks) {
    for (std::size_t i = 0; i < checks.size(); ++i) {
        SCOPED_TRACE("update " + std::to_string(i + 1));
        EXPECT_EQ(tracker.update(checks[i].observations), checks[i].dead);
    }
}

// With 3 strikes, the third miss reports s and its count starts again from zero, so the sixth miss
// reports it again.
TEST(LivenessTracker, ThreeMissesInARowKill) {
    const std::map<std::string, bool> missed{{"s", false}};
    run(LivenessTracker(3), {{missed, {}}, {missed, {}}, {missed, {"s"}}, {missed, {}}, {missed, {}}, {missed, {"s"}}});
}

// An alive observation resets the count. So does an update that leaves the session out, as the
// second run shows with its empty map.
TEST(LivenessTracker, SeenAliveOrUnobservedStartsOver) {
    const std::map<std::string, bool> missed{{"s", false}};
    const std::map<std::string, bool> alive{{"s", true}};
    run(LivenessTracker(3), {{missed, {}}, {missed, {}}, {alive, {}}, {missed, {}}, {missed, {}}, {missed, {"s"}}});
    run(LivenessTracker(2), {{missed, {}}, {{}, {}}, {missed, {}}, {missed, {"s"}}});
}

TEST(LivenessTracker, EmptyUpdateClearsEveryCount) {
    LivenessTracker tracker(2);
    EXPECT_TRUE(tracker.update({{"a", false}, {"b", false}}).empty());
    EXPECT_NE(tracker, LivenessTracker(2));
    EXPECT_TRUE(tracker.update({}).empty());
    EXPECT_EQ(tracker, LivenessTracker(2));
}

// Dead ids come back sorted by byte value, so the upper-case Beta comes before alpha. mid, seen
// alive, is never reported.
TEST(LivenessTracker, DeadSessionsComeBackInOrder) {
    LivenessTracker tracker(1);
    EXPECT_EQ(tracker.update({{"zeta", false}, {"alpha", false}, {"mid", true}, {"Beta", false}}),
              (Ids{"Beta", "alpha", "zeta"}));
}

// Any threshold of 1 or below kills on the first miss and leaves no count behind. INT64_MAX never
// kills within 100 misses.
TEST(LivenessTracker, LowThresholdsKillAtOnce) {
    for (const std::int64_t strikes : {std::int64_t{1}, std::int64_t{0}, std::int64_t{-5}}) {
        SCOPED_TRACE(strikes);
        LivenessTracker tracker(strikes);
        EXPECT_EQ(tracker.update({{"s", false}}), Ids{"s"});
        EXPECT_EQ(tracker, LivenessTracker(strikes)) << "a dead session's count is forgotten";
    }
    LivenessTracker tracker(INT64_MAX);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(tracker.update({{"s", false}}).empty());
}

// The threshold is read at each update: two misses are counted under 5, and the third reaches the
// new threshold of 2.
TEST(LivenessTracker, ThresholdCanChangeBetweenUpdates) {
    LivenessTracker tracker(5);
    tracker.update({{"s", false}});
    tracker.update({{"s", false}});
    tracker.strikesToDeath = 2;
    EXPECT_EQ(tracker.update({{"s", false}}), Ids{"s"});
}

}  // namespace
}  // namespace corvane
