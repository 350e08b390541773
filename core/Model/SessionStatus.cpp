/*
 * Maps each session status to its raw string and back, ranks statuses for display order, and tells
 * which statuses mean the session waits on the user.
 */
#include "Model/SessionStatus.h"

#include <array>

namespace corvane {

// One entry per enumerator; these are the strings that events and stored sessions carry, so
// changing one changes what older data parses to.
constexpr RawValueTable<SessionStatus, 7> kSessionStatusRawValues({
    {SessionStatus::starting, "starting"},
    {SessionStatus::running, "running"},
    {SessionStatus::needsAttention, "needsAttention"},
    {SessionStatus::waitingQuestion, "waitingQuestion"},
    {SessionStatus::idle, "idle"},
    {SessionStatus::done, "done"},
    {SessionStatus::error, "error"},
});

std::string_view toString(SessionStatus status) { return kSessionStatusRawValues.toString(status); }

template <>
std::optional<SessionStatus> fromString<SessionStatus>(std::string_view rawValue) {
    return kSessionStatusRawValues.fromString(rawValue);
}

int sortRank(SessionStatus status) {
    switch (status) {
        case SessionStatus::needsAttention:
        case SessionStatus::waitingQuestion: return 0;
        case SessionStatus::starting:
        case SessionStatus::running: return 1;
        case SessionStatus::idle: return 2;
        case SessionStatus::done: return 3;
        case SessionStatus::error: return 4;
    }
    // Reached only for a value outside the enum; it sorts last, together with error.
    return 4;
}

bool wantsAttention(SessionStatus status) {
    return status == SessionStatus::needsAttention || status == SessionStatus::waitingQuestion;
}

}  // namespace corvane
