/*
 * Checks MediaSeek, which decides whether a reported playback position shows that a seek to a
 * target took effect. A seek holds a target position and the time it was requested. The expected
 * position is the target plus the time since the request while playing, or the target alone while
 * paused, and never below zero. A report within 1.5 s of that is confirmed. One further off is
 * held until the deadline four seconds after the request, then abandoned. A report from another
 * track is abandoned at once.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Audio/MediaSeek.h"

namespace corvane {
namespace {

using Verdict = MediaSeek::Verdict;

// Every date in these tests is an exact offset from this instant, so a deadline can be compared
// for equality.
const Date kRequest = Date::fromSeconds(1'700'000'000);

Date at(double seconds) { return kRequest.addingSeconds(seconds); }

TEST(MediaSeek, VerdictTable) {
    // Target 60 s. A playing report 2 s after the request is expected at 62, so 63.5 is 1.5 off
    // and confirmed, while 63.6 is held.
    const MediaSeek seek{60, kRequest};
    const struct {
        const char* name;
        double reported, after;
        bool playing, sameTrack;
        Verdict verdict;
    } cases[] = {
        {"playing, on time", 62.0, 2, true, true, Verdict::confirmed},
        {"playing, 1.6 s off", 63.6, 2, true, true, Verdict::hold},
        {"playing, 1.5 s off", 63.5, 2, true, true, Verdict::confirmed},
        {"playing, off at the deadline", 65.6, 4, true, true, Verdict::abandoned},
        {"playing, on time at the deadline", 64.0, 4, true, true, Verdict::confirmed},
        {"paused, at the bound", 61.5, 3.9, false, true, Verdict::confirmed},
        {"paused, below the bound", 58.5, 1, false, true, Verdict::confirmed},
        {"paused, past the bound", 61.6, 1, false, true, Verdict::hold},
        {"paused, past the bound after the deadline", 61.6, 10, false, true, Verdict::abandoned},
        {"report older than the request", 0, -5, true, true, Verdict::hold},
        {"report older than the request, far off", 1e9, -0.001, false, true, Verdict::hold},
        {"another track", 62.0, 2, true, false, Verdict::abandoned},
        {"another track, old report", 62.0, -2, true, false, Verdict::abandoned},
        {"report at the very request time", 60.4, 0, true, true, Verdict::confirmed},
        {"position not a number", std::numeric_limits<double>::quiet_NaN(), 1, true, true, Verdict::hold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows dated before the request are held whatever they report, unless the track changed.
        EXPECT_EQ(seek.verdict(c.reported, at(c.after), c.playing, c.sameTrack), c.verdict);
    }
}

TEST(MediaSeek, ExpectedPositionNeverBelowZero) {
    const MediaSeek seek{1, kRequest};
    EXPECT_EQ(seek.expectedPosition(at(2), true), 3.0);
    EXPECT_EQ(seek.expectedPosition(at(2), false), 1.0);
    // Playing at -5 s gives 1 - 5 = -4, which is raised to 0.
    EXPECT_EQ(seek.expectedPosition(at(-5), true), 0.0);
    const MediaSeek backwards{-10, kRequest};
    EXPECT_EQ(backwards.expectedPosition(at(1), true), 0.0);
}

TEST(MediaSeek, PatienceAndNoReport) {
    const MediaSeek seek{60, kRequest};
    // The deadline is the request plus 4 s. patienceRemaining counts down to it, 4 - 1 = 3 and 4 -
    // (-1) = 5, and stays at 0 once it has passed.
    EXPECT_EQ(seek.deadline(), at(4));
    EXPECT_EQ(seek.verdictWithoutReport(at(3.9)), Verdict::hold);
    EXPECT_EQ(seek.verdictWithoutReport(at(4)), Verdict::abandoned);
    EXPECT_EQ(seek.verdictWithoutReport(at(-100)), Verdict::hold);
    EXPECT_DOUBLE_EQ(seek.patienceRemaining(at(1)), 3.0);
    EXPECT_EQ(seek.patienceRemaining(at(5)), 0.0);
    EXPECT_DOUBLE_EQ(seek.patienceRemaining(at(-1)), 5.0);
}

}  // namespace
}  // namespace corvane
