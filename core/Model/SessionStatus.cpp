#include "Model/SessionStatus.h"

#include <array>

namespace corvane {

std::string_view toString(SessionStatus status) {
    switch (status) {
        case SessionStatus::starting: return "starting";
        case SessionStatus::running: return "running";
        case SessionStatus::needsAttention: return "needsAttention";
        case SessionStatus::waitingQuestion: return "waitingQuestion";
        case SessionStatus::idle: return "idle";
        case SessionStatus::done: return "done";
        case SessionStatus::error: return "error";
    }
    return "error";
}

template <>
std::optional<SessionStatus> fromString<SessionStatus>(std::string_view rawValue) {
    constexpr std::array<SessionStatus, 7> all = {
        SessionStatus::starting, SessionStatus::running, SessionStatus::needsAttention, SessionStatus::waitingQuestion,
        SessionStatus::idle,     SessionStatus::done,    SessionStatus::error,
    };
    for (SessionStatus status : all) {
        if (toString(status) == rawValue) return status;
    }
    return std::nullopt;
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
    return 4;
}

bool wantsAttention(SessionStatus status) {
    return status == SessionStatus::needsAttention || status == SessionStatus::waitingQuestion;
}

}  // namespace corvane
