/*
 * Checks IslandPresentation, three ordered states (hidden, compact, expanded), and the pure rules
 * that choose one. resolve takes Facts about the screen and the reasons to show, a LastShown stamp
 * and the current Date. LastShown::record keeps that stamp current as reasons come and go.
 * lingerDeadline tells when a compact island with no reason left drops to hidden, linger seconds
 * after the stamp. Holds is a bit set of reasons that expand the island.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "Island/IslandPresentation.h"

namespace corvane {
namespace {

using P = IslandPresentation;
using Holds = IslandPresentation::Holds;
using LastShown = IslandPresentation::LastShown;

// A fixed moment so that every case reads the same clock.
const Date kNow = Date::fromSeconds(1'700'000'000);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a stamp with the reason flag off, as record leaves it once the last reason has ended.
LastShown shownAt(std::optional<Date> date) { return LastShown{date, false}; }

TEST(IslandPresentationTest, PresentationsAreOrdered) {
    EXPECT_LT(P(P::hidden), P(P::compact));
    EXPECT_LT(P(P::compact), P(P::expanded));
    EXPECT_LT(P(P::hidden), P(P::expanded));
    EXPECT_EQ(P(), P(P::hidden));
    // linger is the number of seconds the island stays compact after the stamp that follows the
    // last reason.
    EXPECT_EQ(P::linger, 4);
}

TEST(IslandPresentationTest, HoldsAreAnOptionSet) {
    // Each hold occupies its own bit, from 1 up to 64, so sets combine bitwise.
    EXPECT_EQ(Holds::pinned.rawValue(), 1);
    EXPECT_EQ(Holds::peeked.rawValue(), 2);
    EXPECT_EQ(Holds::hotkey.rawValue(), 4);
    EXPECT_EQ(Holds::dictating.rawValue(), 8);
    EXPECT_EQ(Holds::answering.rawValue(), 16);
    EXPECT_EQ(Holds::scrubbing.rawValue(), 32);
    EXPECT_EQ(Holds::onboarding.rawValue(), 64);

    Holds holds{Holds::pinned, Holds::dictating};
    // Pinned (1) and dictating (8) combine to 9.
    EXPECT_EQ(holds.rawValue(), 9);
    EXPECT_TRUE(holds.contains(Holds::pinned));
    EXPECT_FALSE(holds.contains(Holds::peeked));
    // contains asks for every bit of its argument, so a set with pinned but without peeked does
    // not contain the pair.
    EXPECT_FALSE(holds.contains(Holds{Holds::pinned, Holds::peeked}));
    holds.insert(Holds::peeked);
    EXPECT_EQ(holds, (Holds{Holds::pinned, Holds::peeked, Holds::dictating}));
    holds.remove(Holds::pinned);
    EXPECT_EQ(holds, (Holds{Holds::peeked, Holds::dictating}));
    EXPECT_EQ(holds.intersection(Holds{Holds::dictating, Holds::hotkey}), Holds::dictating);
    // Hotkey 4 and scrubbing 32 make 36.
    EXPECT_EQ(Holds::hotkey.unionWith(Holds::scrubbing), Holds(36));
    EXPECT_TRUE(Holds().isEmpty());
    EXPECT_TRUE(Holds{}.isEmpty());
    EXPECT_FALSE(Holds::onboarding.isEmpty());
}

TEST(IslandPresentationTest, ResolveOrder) {
    struct Case {
        const char* name;
        bool hasTargetScreen, canRest;
        Holds holds;
        bool awaitingOwner;
        LastShown lastShown;
        Date now;
        P presentation;
    };
    // The rows follow resolve's precedence. A missing target screen hides whatever else holds, and
    // any hold expands. canRest or a waiting owner gives compact. Otherwise the island stays
    // compact only while the stamp is less than linger seconds old, and hides when either date is
    // NaN. A stamp 10 s ahead of now gives a negative age, which is below the linger, so that row
    // stays compact.
    const Case cases[] = {
        {"holds but no screen", false, true, Holds::pinned, true, shownAt(kNow), kNow, P::hidden},
        {"pinned, cannot rest", true, false, Holds::pinned, false, {}, kNow, P::expanded},
        {"several holds", true, true, Holds{Holds::peeked, Holds::answering}, true, {}, kNow, P::expanded},
        {"can rest", true, true, {}, false, {}, kNow, P::compact},
        {"awaiting owner, nothing recorded", true, false, {}, true, {}, kNow, P::compact},
        {"no reasons, nothing recorded", true, false, {}, false, {}, kNow, P::hidden},
        {"lingering 3.9 s", true, false, {}, false, shownAt(kNow.addingSeconds(-3.9)), kNow, P::compact},
        {"linger over at 4 s", true, false, {}, false, shownAt(kNow.addingSeconds(-4)), kNow, P::hidden},
        {"recorded in the future", true, false, {}, false, shownAt(kNow.addingSeconds(10)), kNow, P::compact},
        {"now is not a time", true, false, {}, false, shownAt(kNow), Date{kNaN}, P::hidden},
        {"recorded date is not a time", true, false, {}, false, shownAt(Date{kNaN}), kNow, P::hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool hasContent : {false, true}) {  // takes no part
            const P::Facts facts{.hasTargetScreen = c.hasTargetScreen,
                                 .canRest = c.canRest,
                                 .holds = c.holds,
                                 .hasContent = hasContent,
                                 .awaitingOwner = c.awaitingOwner};
            EXPECT_EQ(P::resolve(facts, c.lastShown, c.now), c.presentation);
        }
    }
}

TEST(IslandPresentationTest, LingerDeadline) {
    const LastShown shown = shownAt(kNow);
    // With no reason present the deadline is the stamp plus linger, kNow + 4 s. A true first flag,
    // any hold, a true third flag or a stamp without a date each give no deadline.
    EXPECT_EQ(P::lingerDeadline(false, {}, false, shown), kNow.addingSeconds(4));
    EXPECT_EQ(P::lingerDeadline(true, {}, false, shown), std::nullopt);
    EXPECT_EQ(P::lingerDeadline(false, Holds::hotkey, false, shown), std::nullopt);
    EXPECT_EQ(P::lingerDeadline(false, {}, true, shown), std::nullopt);
    EXPECT_EQ(P::lingerDeadline(false, {}, false, LastShown{}), std::nullopt);
}

TEST(IslandPresentationTest, RecordStampsWhileAReasonLastsAndOnceAfter) {
    LastShown shown;
    EXPECT_EQ(shown, (LastShown{std::nullopt, false}));
    const Date t0 = kNow, t1 = kNow.addingSeconds(1), t2 = kNow.addingSeconds(2), t3 = kNow.addingSeconds(3);
    // With no reason and no earlier stamp, record leaves the stamp empty.
    shown.record({}, false, t0);
    EXPECT_EQ(shown, (LastShown{std::nullopt, false}));
    // A reason present stamps the time and sets the flag.
    shown.record(Holds::pinned, false, t1);
    EXPECT_EQ(shown, (LastShown{t1, true}));
    // The first call after the reason ends stamps once more and clears the flag.
    shown.record({}, false, t2);
    EXPECT_EQ(shown, (LastShown{t2, false}));
    // A second call without a reason changes nothing, so the stamp stays at t2.
    shown.record({}, false, t3);
    EXPECT_EQ(shown, (LastShown{t2, false}));
    // A waiting owner is a reason as well.
    shown.record({}, true, t3);
    EXPECT_EQ(shown, (LastShown{t3, true}));

    // The linger counts from the stamp after the last reason.
    const P::Facts noReason{.hasTargetScreen = true, .hasContent = true};
    EXPECT_EQ(P::resolve(noReason, LastShown{t2, false}, t2.addingSeconds(3.9)), P::compact);
    // At exactly 4 s the linger has run out, so the bound is exclusive: 3.9 s stays compact.
    EXPECT_EQ(P::resolve(noReason, LastShown{t2, false}, t2.addingSeconds(4)), P::hidden);
}

}  // namespace
}  // namespace corvane
