/*
 * Classifies a calendar access request from the authorisation state before and after asking, and
 * from how long the request took.
 */
#include "Calendar/CalendarAccessDiagnosis.h"

namespace corvane {

// True only for the two refusals; a prompt the system suppressed is not among them.
bool isFixableInSystemSettings(CalendarAccessOutcome outcome) {
    return outcome == CalendarAccessOutcome::declined || outcome == CalendarAccessOutcome::standingDenial;
}

namespace CalendarAccessDiagnosis {

CalendarAccessOutcome outcome(CalendarAuthorization before, CalendarAuthorization after, double elapsed) {
    switch (after) {
        case CalendarAuthorization::fullAccess: return CalendarAccessOutcome::granted;
        case CalendarAuthorization::denied:
            // A denial that was already in place before asking is standing, however fast the
            // request returned.
            if (before != CalendarAuthorization::notDetermined) return CalendarAccessOutcome::standingDenial;
            // A time that is not a number proves no haste, so it counts as a person's answer.
            return elapsed < dialogFloor ? CalendarAccessOutcome::promptSuppressed : CalendarAccessOutcome::declined;
        case CalendarAuthorization::restricted: return CalendarAccessOutcome::standingDenial;
        case CalendarAuthorization::notDetermined:
        case CalendarAuthorization::other: return CalendarAccessOutcome::inconclusive;
    }
    // Reached only for a value outside the listed enumerators, which counts as inconclusive.
    return CalendarAccessOutcome::inconclusive;
}

}  // namespace CalendarAccessDiagnosis

}  // namespace corvane
