// What happened when the application asked the system for calendar access: granted, a prompt
// the system never showed, a refusal in the dialog, a standing refusal, or nothing conclusive.
#pragma once

namespace corvane {

// The system's authorisation state for calendars, as the application maps it.
enum class CalendarAuthorization {
    notDetermined,  // never asked
    denied,
    restricted,  // the system restricts access
    fullAccess,
    other,  // any other state the system reports
};

enum class CalendarAccessOutcome {
    granted,           // access is now full
    promptSuppressed,  // the system refused without showing its dialog
    declined,          // the user refused in the dialog
    standingDenial,    // access was already refused or is restricted; no dialog can change it
    inconclusive,      // the state after asking tells nothing
};

// Whether the user can change the outcome in the system's settings (a refusal of either kind).
bool isFixableInSystemSettings(CalendarAccessOutcome outcome);

namespace CalendarAccessDiagnosis {

// Seconds: a refusal that arrives sooner cannot have come from a person reading the dialog.
inline constexpr double dialogFloor = 0.5;

// The outcome from the state before asking, the state after the request returned and the
// seconds the request took.
CalendarAccessOutcome outcome(CalendarAuthorization before, CalendarAuthorization after, double elapsed);

}  // namespace CalendarAccessDiagnosis

}  // namespace corvane
