/*
 * Checks how CalendarAccessDiagnosis::outcome classifies an access request from the authorization
 * before and after it and the seconds it took, and which outcomes isFixableInSystemSettings
 * accepts. Going from notDetermined to denied in under dialogFloor seconds, negative times
 * included, is promptSuppressed; 0.5 or more, or NaN, is declined. Any other arrival at denied,
 * and every arrival at restricted, is standingDenial. Ending at fullAccess is granted; ending at
 * notDetermined or other is inconclusive.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Calendar/CalendarAccessDiagnosis.h"

namespace corvane {
namespace {

using A = CalendarAuthorization;
using O = CalendarAccessOutcome;

// Every before-state, so the loop below shows that the after-state alone decides the outcome for
// fullAccess, restricted and other.
constexpr A kAllStates[] = {A::notDetermined, A::denied, A::restricted, A::fullAccess, A::other};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CalendarAccessDiagnosisTest, OutcomeByTheStateAfterAsking) {
    struct Case {
        A before, after;
        double elapsed;
        O outcome;
    };
    // The 0.4999 and 0.5 rows fit a strict elapsed < dialogFloor test, and NaN, which fails any
    // comparison, lands on declined.
    const Case cases[] = {
        {A::notDetermined, A::denied, 0.2, O::promptSuppressed},
        {A::notDetermined, A::denied, 0.0, O::promptSuppressed},
        {A::notDetermined, A::denied, -1, O::promptSuppressed},
        {A::notDetermined, A::denied, 0.4999, O::promptSuppressed},
        {A::notDetermined, A::denied, 0.5, O::declined},
        {A::notDetermined, A::denied, 12, O::declined},
        {A::notDetermined, A::denied, kNaN, O::declined},
        {A::denied, A::denied, 3, O::standingDenial},
        {A::denied, A::denied, 0.1, O::standingDenial},
        {A::restricted, A::denied, 0.1, O::standingDenial},
        {A::other, A::denied, 0.1, O::standingDenial},
        {A::fullAccess, A::denied, 9, O::standingDenial},
        {A::notDetermined, A::notDetermined, 9, O::inconclusive},
        {A::denied, A::other, 0.1, O::inconclusive},
    };
    for (const Case& c : cases) {
        // States print as their integer values so that a failing row can be told apart.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.before) << " -> " << static_cast<int>(c.after) << " in "
                                        << c.elapsed);
        EXPECT_EQ(CalendarAccessDiagnosis::outcome(c.before, c.after, c.elapsed), c.outcome);
    }
    for (const A before : kAllStates) {
        for (const double elapsed : {0.0, 0.5, kNaN}) {
            EXPECT_EQ(CalendarAccessDiagnosis::outcome(before, A::fullAccess, elapsed), O::granted);
            EXPECT_EQ(CalendarAccessDiagnosis::outcome(before, A::restricted, elapsed), O::standingDenial);
            EXPECT_EQ(CalendarAccessDiagnosis::outcome(before, A::other, elapsed), O::inconclusive);
        }
    }
    EXPECT_EQ(CalendarAccessDiagnosis::dialogFloor, 0.5);
}

TEST(CalendarAccessDiagnosisTest, OnlyRefusalsAreFixableInSystemSettings) {
    EXPECT_FALSE(isFixableInSystemSettings(O::granted));
    EXPECT_FALSE(isFixableInSystemSettings(O::promptSuppressed));
    EXPECT_TRUE(isFixableInSystemSettings(O::declined));
    EXPECT_TRUE(isFixableInSystemSettings(O::standingDenial));
    EXPECT_FALSE(isFixableInSystemSettings(O::inconclusive));
}

}  // namespace
}  // namespace corvane
