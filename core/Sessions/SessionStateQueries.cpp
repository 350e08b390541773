// What the island reads from the session list, and the housekeeping the companion runs on it.
#include <algorithm>
#include <compare>

#include "Sessions/SessionState.h"
#include "Sessions/SubmittedPrompt.h"

namespace corvane {

namespace {

// Display order: attention first, then the most recent, then by id. Times are compared with a
// total order so that a date that is not a number cannot break the sort.
bool comesBefore(const AgentSession& a, const AgentSession& b) {
    // A lower sortRank comes first, whatever the times are.
    if (sortRank(a.status) != sortRank(b.status)) return sortRank(a.status) < sortRank(b.status);
    // The arguments are reversed so that the later activity sorts first; weak_order gives a total
    // order even on values that are not numbers.
    const auto byTime = std::weak_order(b.lastActivity.millisecondsSince1970, a.lastActivity.millisecondsSince1970);
    if (byTime != 0) return byTime < 0;
    return a.id < b.id;
}

// Strictly greater: a session exactly `seconds` old is not older.
bool isOlder(const AgentSession& s, Date now, double seconds) { return now.secondsSince(s.lastActivity) > seconds; }

}  // namespace

std::vector<AgentSession> SessionState::ordered() const {
    std::vector<AgentSession> list;
    list.reserve(sessions.size());
    for (const auto& [key, session] : sessions) list.push_back(session);
    // The comparator ends on id, so the order is total and does not depend on map order.
    std::stable_sort(list.begin(), list.end(), comesBefore);
    return list;
}

// The minimum under comesBefore, found by a linear scan, matches the first gated session in
// ordered() without copying or sorting.
std::optional<SessionState::FocusedGate> SessionState::focusedGate() const {
    const AgentSession* first = nullptr;
    for (const auto& [key, session] : sessions) {
        if (!session.pendingPermission) continue;
        if (!first || comesBefore(session, *first)) first = &session;
    }
    if (!first) return std::nullopt;
    return FocusedGate{first->id, first->pendingPermission->id};
}

std::optional<SessionState::FocusedGate> SessionState::promotedGate(
    const std::map<std::string, std::string>& shownBefore) const {
    const AgentSession* first = nullptr;
    for (const auto& [key, session] : sessions) {
        if (!session.pendingPermission) continue;
        const auto shown = shownBefore.find(session.id);
        // Sessions absent from shownBefore have a new card, and sessions whose card id is
        // unchanged were not replaced; both are skipped.
        if (shown == shownBefore.end() || shown->second == session.pendingPermission->id) continue;
        if (!first || comesBefore(session, *first)) first = &session;
    }
    if (!first) return std::nullopt;
    return FocusedGate{first->id, first->pendingPermission->id};
}

std::map<std::string, std::string> SessionState::shownCards() const {
    std::map<std::string, std::string> cards;
    for (const auto& [key, session] : sessions) {
        // Keyed by the session's own id, the same key promotedGate looks up.
        if (session.pendingPermission) cards.insert_or_assign(session.id, session.pendingPermission->id);
    }
    return cards;
}

std::int64_t SessionState::attentionCount() const {
    return std::count_if(sessions.begin(), sessions.end(),
                         [](const auto& entry) { return wantsAttention(entry.second.status); });
}

std::vector<AgentSession> SessionState::ttlEvictionCandidates(Date now, double olderThan) const {
    // Counts sessions per agent pid; a pid shared by two or more sessions cannot tell which of
    // them is alive.
    std::map<std::int32_t, int> sessionsPerAgent;
    for (const auto& [key, session] : sessions) {
        if (session.jumpTarget && session.jumpTarget->agentPID) ++sessionsPerAgent[*session.jumpTarget->agentPID];
    }
    std::vector<AgentSession> candidates;
    for (const auto& [key, session] : sessions) {
        if (wantsAttention(session.status) || session.status == SessionStatus::done) continue;
        if (!isOlder(session, now, olderThan)) continue;
        const auto& target = session.jumpTarget;
        // Example: two quiet sessions with pid 42 both count 2, so both are candidates even when
        // each has a tty.
        const bool watchable = target && target->agentPID && target->tty && sessionsPerAgent[*target->agentPID] < 2;
        if (!watchable) candidates.push_back(session);
    }
    return candidates;
}

std::vector<AgentSession> SessionState::idleDemotionCandidates(Date now, double olderThan) const {
    std::vector<AgentSession> candidates;
    for (const auto& [key, session] : sessions) {
        // Only busy states are demoted; idle, waiting and done sessions are never returned.
        const bool busy = session.status == SessionStatus::starting || session.status == SessionStatus::running;
        if (busy && isOlder(session, now, olderThan)) candidates.push_back(session);
    }
    return candidates;
}

SessionState SessionState::preparedForRestore(Date now, double retention) const {
    SessionState restored;
    for (const auto& [key, stored] : sessions) {
        // Finished sessions past retention are dropped; finished ones within it are kept as done.
        if (stored.status == SessionStatus::done && isOlder(stored, now, retention)) continue;
        AgentSession session = stored;
        session.pendingPermission.reset();
        session.queuedPermissions.reset();
        session.pendingQuestion.reset();
        session.questionReceipt.reset();
        // With every gate cleared above, a waiting status would have nothing to show, so it
        // becomes idle, as does starting.
        if (session.status == SessionStatus::starting || wantsAttention(session.status)) {
            session.status = SessionStatus::idle;
        }
        // A stored prompt line beginning with a host tag is reclassified. A typed prompt keeps its
        // display line, while a notification or injected text loses the line.
        if (session.lastPrompt && SubmittedPrompt::startsWithHostTag(*session.lastPrompt)) {
            const SubmittedPrompt prompt = SubmittedPrompt::classify(*session.lastPrompt);
            if (const auto* typed = std::get_if<SubmittedPrompt::Typed>(&prompt.value)) {
                session.lastPrompt = displayLine(typed->text, lineLimit);
            } else {
                session.lastPrompt.reset();
            }
        }
        // Titles set by a TitleChanged event are kept; derived ones that start with a host tag are
        // dropped.
        if (session.titleExplicit != true && session.title && SubmittedPrompt::startsWithHostTag(*session.title)) {
            session.title.reset();
        }
        restored.sessions.emplace(key, std::move(session));
    }
    return restored;
}

std::int64_t SessionState::prune(Date now, double olderThan) {
    // std::erase_if on a map returns the number of entries erased.
    return static_cast<std::int64_t>(std::erase_if(sessions, [&](const auto& entry) {
        return entry.second.status == SessionStatus::done && isOlder(entry.second, now, olderThan);
    }));
}

}  // namespace corvane
