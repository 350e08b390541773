// The status of an agent session, carried by status-change events and stored with the session.
#pragma once

#include <optional>
#include <string_view>

#include "Foundation/RawValue.h"

namespace corvane {

enum class SessionStatus { starting, running, needsAttention, waitingQuestion, idle, done, error };

std::string_view toString(SessionStatus status);
template <>
std::optional<SessionStatus> fromString<SessionStatus>(std::string_view rawValue);

// Ascending rank orders sessions for display: the two attention states share rank 0 and come
// first; ties are left to the caller.
int sortRank(SessionStatus status);
// True for the states in which the session waits on the user.
bool wantsAttention(SessionStatus status);

}  // namespace corvane
